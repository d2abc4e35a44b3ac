/*
 * Tests how a Wave record is read and converted. The record is an id, two signed 32-bit sizes, and
 * then the header and data bytes those sizes announce. pcm_format reads the header as format
 * fields, and to_riff_wav wraps the header and data in a RIFF WAVE byte stream. Fixtures are built
 * with the test Bytes builder and decoded through unpack for whole buffers or read on a Reader.
 * Failures must name the field, carry an Io root message and leave the Reader at 0. The last test
 * needs the portal archive and reads one real record.
 */
#include "quarnell/dat/file_type/wave.hpp"

#include <gtest/gtest.h>

#include <numeric>

#include "quarnell/dat/archive/dat_database.hpp"
#include "support/bytes.hpp"
#include "support/data_locator.hpp"
#include "support/field_path.hpp"
#include "support/records.hpp"

namespace quarnell::dat {
namespace {

// Fills the buffer with 0, 1, 2, … so a shifted or shortened copy shows up. iota counts in uint8_t
// and would wrap past 255, but the lengths used here (at most 200) never reach that.
std::vector<std::uint8_t> counting(std::size_t n) {
  std::vector<std::uint8_t> v(n);
  std::iota(v.begin(), v.end(), std::uint8_t{0});
  return v;
}

// These are eighteen little-endian format bytes. The first test pins the fields pcm_format must
// read from them: avg_bytes_per_sec 88200 equals sample_rate 22050 times block_align 4.
const std::vector<std::uint8_t> kStereoHeader =
    test::hex("01 00 02 00 22 56 00 00 88 58 01 00 04 00 10 00 00 00");

std::vector<std::uint8_t> stereo_record() {
  test::Bytes b;
  b.u32(0x0A00ABCD).i32(18).i32(128);  // id, header_size, data_size
  b.raw(kStereoHeader).raw(counting(128));
  return b.take();
}

TEST(Wave, DecodesHeaderAndDataAndReadsThePcmFormat) {
  const auto bytes = stereo_record();
  // The size is 4 id + 4 header_size + 4 data_size + 18 header bytes + 128 data bytes = 158.
  ASSERT_EQ(bytes.size(), 158u);
  auto wave = Wave::unpack(bytes);
  ASSERT_TRUE(wave) << wave.error().to_string();
  EXPECT_EQ(wave->id, 0x0A00ABCDu);
  EXPECT_EQ(wave->header_size, 18);
  EXPECT_EQ(wave->data_size, 128);
  EXPECT_EQ(wave->header, kStereoHeader);
  EXPECT_EQ(wave->data, counting(128));
  EXPECT_EQ(wave->pcm_format(), (WaveFormatEx{.format_tag = 1,
                                              .num_channels = 2,
                                              .sample_rate = 22050,
                                              .avg_bytes_per_sec = 88200,
                                              .block_align = 4,
                                              .bits_per_sample = 16,
                                              .cb_size = 0}));
}

TEST(Wave, ConvertsToARiffWaveFileByteForByte) {
  Wave wave;
  wave.header = test::hex("01 00 01 00 11 2B 00 00 11 2B 00 00 01 00 08 00 00 00");
  wave.data = counting(200);
  const auto riff = wave.to_riff_wav();
  test::Bytes expected;
  // The RIFF size counts everything after its own 8-byte prefix: 4 for WAVE, 8 + 18 for the fmt
  // chunk and 8 + 200 for the data chunk, giving 238. The whole stream is then 246.
  expected.ascii("RIFF").u32(238).ascii("WAVE");
  expected.ascii("fmt ").u32(18).raw(wave.header);
  expected.ascii("data").u32(200).raw(wave.data);
  ASSERT_EQ(riff.size(), 246u);
  EXPECT_EQ(riff, expected.bytes());
  EXPECT_EQ(wave.pcm_format()->sample_rate, 11025u);
}

TEST(Wave, EmptyAndNegativeSizesStoreNoBytes) {
  // Sizes of 0 store no bytes, so pcm_format has no header to read. The RIFF output still holds
  // both chunk tags with zero lengths, which makes 4 + 8 + 8 = 20 after the RIFF prefix.
  auto empty = Wave::unpack(test::Bytes().u32(1).i32(0).i32(0).take());
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->header.empty() && empty->data.empty());
  EXPECT_EQ(empty->pcm_format(), std::nullopt);
  test::Bytes empty_riff;
  empty_riff.ascii("RIFF").u32(20).ascii("WAVE").ascii("fmt ").u32(0).ascii("data").u32(0);
  EXPECT_EQ(empty->to_riff_wav(), empty_riff.bytes());

  // A header_size of -1 is kept in the field but reads no header bytes, so the next 3 bytes become
  // the data.
  const auto negative = test::Bytes().u32(2).i32(-1).i32(3).hex("AA BB CC").take();
  auto wave = Wave::unpack(negative);
  ASSERT_TRUE(wave);
  EXPECT_EQ(wave->header_size, -1);
  EXPECT_TRUE(wave->header.empty());
  EXPECT_EQ(wave->data, test::hex("AA BB CC"));
  const auto riff = wave->to_riff_wav();
  // Bytes 16 to 20 hold the fmt chunk length. It follows the header actually held (0 bytes), not
  // the stored -1.
  EXPECT_EQ(std::vector<std::uint8_t>(riff.begin() + 16, riff.begin() + 20),
            test::hex("00 00 00 00"));

  // INT32_MIN is kept as stored but, like -1, reads no data and does not fail.
  auto no_data = Wave::unpack(test::Bytes().u32(3).i32(0).i32(INT32_MIN).take());
  ASSERT_TRUE(no_data);
  EXPECT_EQ(no_data->data_size, INT32_MIN);
  EXPECT_TRUE(no_data->data.empty());
}

TEST(Wave, OddHeaderGetsNoPadByteAndNoFormat) {
  Wave wave;
  wave.header = counting(17);
  wave.data = {9};
  // A 17-byte header, like an empty one, gives no format.
  EXPECT_EQ(wave.pcm_format(), std::nullopt);
  const auto riff = wave.to_riff_wav();
  // The layout is 12 bytes of RIFF, size and WAVE, then 8 + 17 for fmt and 8 + 1 for data. No pad
  // byte follows the odd-length fmt chunk, so the data tag starts at 12 + 8 + 17 = 37.
  ASSERT_EQ(riff.size(), 28u + 17 + 1);
  EXPECT_EQ(std::string(riff.begin() + 37, riff.begin() + 41), "data");
}

TEST(Wave, FailuresNameTheFieldAndTheirKindOfEnd) {
  const auto bytes = stereo_record();
  struct Case {
    std::size_t cut;
    std::string_view message;
    std::vector<std::string> context;
  };
  // Each cut ends inside one field: the integers span bytes 0-4, 4-8 and 8-12, the header 12-30
  // and the data 30-158. Integer fields report the fill-whole-buffer message, and the byte blocks
  // report the not-enough-bytes one.
  const Case cases[] = {
      {0, kFailedToFillWholeBuffer, {"id in Wave"}},
      {5, kFailedToFillWholeBuffer, {"header_size in Wave"}},
      {11, kFailedToFillWholeBuffer, {"data_size in Wave"}},
      {12, kNotEnoughBytesInReader, {"header in Wave"}},
      {29, kNotEnoughBytesInReader, {"header in Wave"}},
      {30, kNotEnoughBytesInReader, {"data in Wave"}},
      {157, kNotEnoughBytesInReader, {"data in Wave"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cut);
    const auto cut = std::span(bytes).first(c.cut);
    Reader r(cut);
    auto wave = Wave::read(r);
    ASSERT_FALSE(wave);
    EXPECT_EQ(wave.error().root().kind(), RecordError::Kind::Io);
    EXPECT_EQ(wave.error().root().to_string(), c.message);
    EXPECT_EQ(test::field_path(wave.error()), c.context);
    // A failed read leaves the Reader where it started, whichever field failed.
    EXPECT_EQ(r.pos(), 0u);
  }
}

TEST(Wave, HugeStoredSizesFailWithoutReservingThem) {
  // With header_size INT32_MAX and only 8 bytes left, the header read must fail on the remaining
  // length.
  auto wave = Wave::unpack(test::Bytes().u32(1).i32(INT32_MAX).i32(0).zeros(8).take());
  ASSERT_FALSE(wave);
  EXPECT_EQ(wave.error().root().to_string(), kNotEnoughBytesInReader);
}

TEST(PortalData, WaveConvertsToItsRiffFile) {
  // The macro declares path, which is used below to open the portal archive.
  QN_REQUIRE_PORTAL_DAT(path);
  const auto db = DatDatabase::open(path);
  ASSERT_TRUE(db) << db.error().to_string();
  const auto bytes = db->get_file(0x0A000002);
  ASSERT_TRUE(bytes) << bytes.error().to_string();
  const auto wave = Wave::unpack(*bytes);
  ASSERT_TRUE(wave) << wave.error().to_string();
  EXPECT_EQ(wave->header_size, 18);
  EXPECT_EQ(wave->data_size, 7046);
  const auto format = wave->pcm_format();
  ASSERT_TRUE(format);
  EXPECT_EQ(format->format_tag, 1);
  EXPECT_GE(format->sample_rate, 8000u);
  EXPECT_LE(format->sample_rate, 48000u);
  EXPECT_TRUE(format->num_channels == 1 || format->num_channels == 2);
  EXPECT_TRUE(format->bits_per_sample == 8 || format->bits_per_sample == 16);
  // The 7046 data bytes, the 18-byte header and 28 bytes of RIFF framing (12 + 8 + 8) give 7092.
  EXPECT_EQ(wave->to_riff_wav().size(), 7092u);
}

}  // namespace
}  // namespace quarnell::dat
