/*
 * Tests decompress_lrs on hand-written streams. Each stream is a little-endian u32 output size S,
 * followed by groups of eight items led by a flags byte. The flag bits, read from the high bit
 * down, mark two-byte back-references among single literal bytes. The cases check that inputs
 * under four bytes come back unchanged, that decoding stops at S, at the end of the stream, or at
 * a zero distance, and that a distance beyond the output repeats its first byte. Further tests
 * check that capacity stays bounded under a huge S and that the test compressor's output decodes
 * back to its input.
 */
#include "quarnell/dat/archive/lrs.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support/bytes.hpp"
#include "support/lrs_compressor.hpp"

namespace quarnell::dat {
namespace {

using test::hex;

std::vector<std::uint8_t> ascii(std::string_view text) { return {text.begin(), text.end()}; }

TEST(Lrs, DecodesItemStreams) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> input;
    std::vector<std::uint8_t> output;
  };
  // 256 literals "00 01 .. FF" in 32 groups, then a back-reference of distance 256 and length 2.
  test::Bytes far;
  // S is 258: the 256 literals plus the two bytes copied by the reference.
  far.u32(258);
  for (int group = 0; group < 32; ++group) {
    // A zero flags byte marks all eight following items as literals.
    far.u8(0x00);
    for (int i = 0; i < 8; ++i) far.u8(static_cast<std::uint8_t>(group * 8 + i));
  }
  // The first byte and the high nibble of the second give a 12-bit distance, and the low nibble
  // plus 2 gives the length. Here "00 10" means distance 0x100 and length 2, copying the output's
  // first two bytes.
  far.hex("80  00 10");  // flags: a reference; distance 0x100, length 2
  std::vector<std::uint8_t> far_output;
  for (int i = 0; i < 256; ++i) far_output.push_back(static_cast<std::uint8_t>(i));
  far_output.push_back(0x00);
  far_output.push_back(0x01);

  const Case cases[] = {
      {"four literals", hex("04 00 00 00  00  AA BB CC DD"), hex("AA BB CC DD")},
      {"literals then a reference",
       hex("06 00 00 00  10  41 42 43  03 01  # S=6; 'ABC'; distance 3, length 3"), ascii("ABCABC")},
      {"empty input", {}, {}},
      {"one byte", hex("07"), hex("07")},
      {"three bytes", hex("01 02 03"), hex("01 02 03")},
      {"announced size 0", hex("00 00 00 00  00  AA BB"), {}},
      {"distance 256", far.take(), far_output},
      {"overlapping reference repeats the last byte",
       hex("06 00 00 00  40  41  01 03  # 'A', distance 1 length 5"), ascii("AAAAAA")},
      {"distance beyond the output reads its first byte",
       hex("05 00 00 00  40  41  05 02  # 'A', distance 5 length 4"), ascii("AAAAA")},
      {"stops at S inside a reference", hex("04 00 00 00  40  41  01 0F  # length 17"), ascii("AAAA")},
      {"stops at S with stream left", hex("02 00 00 00  00  41 42 43 44"), ascii("AB")},
      {"distance 0 ends decoding", hex("0A 00 00 00  20  41 42  00 05  43"), ascii("AB")},
      {"flags byte as the last byte", hex("0A 00 00 00  00  41 42 43 44 45 46 47 48  FF"),
       ascii("ABCDEFGH")},
      {"only a flags byte", hex("04 00 00 00  00"), {}},
      {"stream ends inside a group", hex("0A 00 00 00  00  41 42"), ascii("AB")},
      {"reference cut after its first byte", hex("0A 00 00 00  40  41  01"), ascii("A")},
      {"reference before any output", hex("04 00 00 00  80  01 00  41"), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decompress_lrs(c.input), c.output);
  }
}

TEST(Lrs, ImplausibleAnnouncedSizeReservesOnlyWhatTheStreamCanProduce) {
  // S claims 0xFFFFFFFF bytes, but only three stream bytes follow it, so just the two literals
  // come out.
  const auto out = decompress_lrs(hex("FF FF FF FF  00  41 42"));
  EXPECT_EQ(out, ascii("AB"));
  // The reserved capacity is limited by what three stream bytes can produce, not by the claimed S.
  EXPECT_LE(out.capacity(), lrs_output_bound(3));
}

TEST(Lrs, CompressorOutputDecodesToItsInput) {
  std::mt19937 rng(7);
  std::vector<std::vector<std::uint8_t>> inputs;
  inputs.emplace_back();
  inputs.push_back(ascii("abababababababababababababab the quick brown fox, the quick brown fox"));
  std::vector<std::uint8_t> noise(10000);
  // The fixed seed of 7 makes the noise the same on every run. Random bytes test the compressor's
  // handling of literals.
  for (auto& b : noise) b = static_cast<std::uint8_t>(rng());
  inputs.push_back(noise);
  std::vector<std::uint8_t> text;  // repeats far apart and near, up to the 4,095-byte window
  // The letters shift by 1 every 4096 bytes, cycling over three variants. This gives text that
  // repeats both within and beyond the 4,095-byte window.
  for (int i = 0; i < 20000; ++i) text.push_back(static_cast<std::uint8_t>("lorem ipsum dolor "[i % 18] + (i / 4096) % 3));
  inputs.push_back(text);
  for (const auto& input : inputs) {
    SCOPED_TRACE(input.size());
    const auto packed = test::compress_lrs(input);
    EXPECT_EQ(decompress_lrs(packed), input);
  }
  // Shrinking below a quarter shows that the compressor actually emits back-references and does
  // not just write literals.
  EXPECT_LT(test::compress_lrs(text).size(), text.size() / 4);
}

}  // namespace
}  // namespace quarnell::dat
