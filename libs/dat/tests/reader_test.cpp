/*
 * Checks the byte Reader, the Writer and the positional sources. For the Reader it covers
 * little-endian scalar reads, failures that keep the position, alignment and seeking past the end
 * or near overflow, and bit-exact float round trips. The signed-count and endianness checks report
 * the reader's offset in their messages. The Writer tests cover overwriting and zero-filled gaps.
 * Positional sources are read from memory and from a temporary file, including reads past the end,
 * offset overflow and a missing file.
 */
#include "quarnell/dat/reader.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "quarnell/dat/positional.hpp"
#include "quarnell/dat/writer.hpp"
#include "support/bytes.hpp"

namespace quarnell::dat {
namespace {

TEST(Reader, ReadsLittleEndianAndFailsWithoutMoving) {
  // The bars only group the bytes. Eleven bytes are read before u16 meets a single remaining byte.
  const auto bytes = test::hex("01 | 02 03 | 04 05 06 07 | 00 00 80 bf | ff");
  Reader r(bytes);
  EXPECT_EQ(r.u8().value(), 0x01);
  EXPECT_EQ(r.u16().value(), 0x0302);
  EXPECT_EQ(r.i32().value(), 0x07060504);
  EXPECT_EQ(r.f32().value(), -1.0f);
  EXPECT_EQ(r.pos(), 11u);
  auto failed = r.u16();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().to_string(), "failed to fill whole buffer");
  EXPECT_EQ(failed.error().io_error().kind, IoErrorKind::UnexpectedEof);
  EXPECT_EQ(r.pos(), 11u);
  // The failed u16 left the position at 11, so the last byte 0xff can still be read, as -1.
  EXPECT_EQ(r.i8().value(), -1);
}

TEST(Reader, FixedAndCountedRunsHaveTheirOwnEndTexts) {
  const auto bytes = test::hex("aa bb cc");
  Reader r(bytes);
  // Both fail on three bytes without moving the position; only their texts differ.
  EXPECT_EQ(r.bytes(4).error().to_string(), "failed to fill whole buffer");
  EXPECT_EQ(r.counted_bytes(4).error().to_string(), "not enough bytes in reader");
  EXPECT_EQ(r.pos(), 0u);
  EXPECT_EQ(r.counted_bytes(3).value().size(), 3u);
}

TEST(Reader, PositionMayPassTheEndAndAlignmentCountsFromTheStart) {
  const auto bytes = test::hex("01 02 03 04 05");
  // The second argument is the start position. align(4) from 1 gives 4 because alignment counts
  // from byte 0 of the buffer.
  Reader r(bytes, 1);
  ASSERT_TRUE(r.align(4));
  EXPECT_EQ(r.pos(), 4u);
  ASSERT_TRUE(r.align(4));  // already aligned: stays
  EXPECT_EQ(r.pos(), 4u);
  ASSERT_TRUE(r.skip(1));
  ASSERT_TRUE(r.align(4));
  // skip reaches 5 and align then moves to 8, three past the end; remaining reports 0 rather than
  // wrapping.
  EXPECT_EQ(r.pos(), 8u);  // past the end of 5 bytes
  EXPECT_EQ(r.remaining(), 0u);
  EXPECT_FALSE(r.u8());

  EXPECT_TRUE(r.bytes(0).value().empty());  // nothing to take, even past the end
  EXPECT_EQ(r.pos(), 8u);

  // Rounding 2^64 - 2 up to a multiple of 4 needs 2^64, which overflows; skip(2) reaches the same
  // sum.
  r.seek(UINT64_MAX - 1);
  auto overflow = r.align(4);
  ASSERT_FALSE(overflow);
  EXPECT_EQ(overflow.error().to_string(), "invalid seek to a negative or overflowing position");
  EXPECT_EQ(overflow.error().io_error().kind, IoErrorKind::InvalidInput);
  EXPECT_FALSE(r.skip(2));
}

TEST(Reader, FloatsKeepEveryBit) {
  const auto bytes = test::hex("01 00 c0 7f  00 00 00 80  01 00 00 00 00 00 f8 7f");
  Reader r(bytes);
  const float nan = r.f32().value();
  const float negative_zero = r.f32().value();
  const double nan64 = r.f64().value();
  EXPECT_TRUE(std::isnan(nan));
  EXPECT_TRUE(std::signbit(negative_zero));
  Writer w;
  w.f32(nan);
  w.f32(negative_zero);
  w.f64(nan64);
  // Bytes are compared because NaN != NaN and -0.0 == 0.0.
  EXPECT_EQ(std::vector<std::uint8_t>(w.data().begin(), w.data().end()), bytes);
}

TEST(Reader, SignedCountsBelowZeroAreAssertions) {
  EXPECT_EQ(count_from_signed(7, 0).value(), 7u);
  // The second argument is the offset in the message: 24 = 0x18.
  auto negative = count_from_signed(-1, 24);
  ASSERT_FALSE(negative);
  EXPECT_EQ(negative.error().kind(), RecordError::Kind::Assertion);
  EXPECT_EQ(negative.error().to_string(), "count -1 out of range of usize at 0x18");
}

TEST(Reader, LittleEndianOnlyRecordsRefuseBigEndianWithoutReading) {
  const auto bytes = test::hex("01 02 03");
  Reader r(bytes, 2);
  // Little passes; Big fails, reporting the reader's offset 0x2 and reading nothing.
  EXPECT_TRUE(require_little_endian(Endian::Little, r, "KeyMap"));
  auto refused = require_little_endian(Endian::Big, r, "KeyMap");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), RecordError::Kind::Assertion);
  EXPECT_EQ(refused.error().to_string(), "KeyMap is little-endian only at 0x2");
  EXPECT_EQ(r.pos(), 2u);
}

TEST(Writer, OverwritesExtendsAndZeroFillsGaps) {
  Writer w;
  // The buffer now holds 44 33 22 11, and the u8 at 2 replaces 22.
  w.u32(0x11223344);
  w.seek(2);
  w.u8(0xAA);  // overwrite inside
  // Seeking past the 4-byte end leaves bytes 4 and 5 as zeros once u16 writes at 6.
  w.seek(6);
  w.u16(0xBBCC);  // gap of two zero bytes first
  w.align(4);      // already aligned: nothing
  w.u8(0x01);
  // 01 sits at offset 8, so three zero bytes pad to 12.
  w.align(4);
  EXPECT_EQ(std::move(w).take(), test::hex("44 33 aa 11 | 00 00 | cc bb | 01 00 00 00"));
}

TEST(PositionalSource, InMemoryReadsAndTheirFailures) {
  MemorySource source(test::hex("00 01 02 03 04"));
  std::uint8_t out[3] = {};
  // out holds three bytes, so offset 2 reads bytes 2..4 exactly, and offset 3 would need a sixth
  // byte.
  ASSERT_TRUE(source.read_exact_at_compat(out, 2));
  EXPECT_EQ(out[0], 2);
  EXPECT_EQ(out[2], 4);

  auto past = source.read_exact_at_compat(out, 3);
  ASSERT_FALSE(past);
  EXPECT_EQ(past.error().kind, IoErrorKind::UnexpectedEof);
  EXPECT_EQ(past.error().message, "positional read past end of in-memory buffer");

  // UINT64_MAX - 1 + 3 wraps, which is reported as InvalidInput rather than end of input.
  auto overflow = source.read_exact_at_compat(out, UINT64_MAX - 1);
  ASSERT_FALSE(overflow);
  EXPECT_EQ(overflow.error().kind, IoErrorKind::InvalidInput);
  EXPECT_EQ(overflow.error().message, "offset+len overflow");
}

TEST(PositionalSource, FileReadsRangesAndReportsTheEnd) {
  // The process id in the name keeps concurrent test processes from sharing one file.
  const auto path = std::filesystem::temp_directory_path() /
                    ("quarnell_positional_" + std::to_string(::getpid()) + ".bin");
  {
    // Closing the stream at the end of the block flushes the 8 bytes before the file is opened.
    std::ofstream out(path, std::ios::binary);
    out << "abcdefgh";
  }
  auto source = FileSource::open(path);
  ASSERT_TRUE(source) << source.error().message;
  EXPECT_EQ((*source)->length(), 8u);
  std::uint8_t out[4] = {};
  ASSERT_TRUE((*source)->read_exact_at_compat(out, 4));
  EXPECT_EQ(std::string(out, out + 4), "efgh");
  // Offset 6 plus 4 bytes passes the 8-byte end; the file source gives the generic end text,
  // unlike the memory source.
  auto past = (*source)->read_exact_at_compat(out, 6);
  ASSERT_FALSE(past);
  EXPECT_EQ(past.error().message, "failed to fill whole buffer");
  std::filesystem::remove(path);

  // Once the file is removed, opening it fails with NotFound.
  auto missing = FileSource::open(path);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, IoErrorKind::NotFound);
}

}  // namespace
}  // namespace quarnell::dat
