#include "quarnell/dat/codec.hpp"

#include <gtest/gtest.h>

#include <string>
#include <unordered_map>

using namespace std::string_literals;

#include "support/bytes.hpp"

namespace quarnell::dat {
namespace {

using test::hex;

std::vector<std::uint8_t> bytes_of(const Writer& w) { return {w.data().begin(), w.data().end()}; }

TEST(CompressedCount, ShortestFormsRoundTrip) {
  const std::pair<std::uint32_t, const char*> cases[] = {
      {0, "00"},          {1, "01"},          {0x7F, "7f"},
      {0x80, "80 80"},    {0x3FFF, "bf ff"},  {0x4000, "c0 00 00 40"},
      {0x12345678, "d2 34 78 56"},            {0x3FFFFFFF, "ff ff ff ff"},
  };
  for (const auto& [value, stored] : cases) {
    SCOPED_TRACE(stored);
    Writer w;
    ASSERT_TRUE(write_compressed_u32(w, value));
    EXPECT_EQ(bytes_of(w), hex(stored));
    const auto b = hex(stored);
    Reader r(b);
    EXPECT_EQ(read_compressed_u32(r).value(), value);
    EXPECT_EQ(r.pos(), b.size());
  }
}

TEST(CompressedCount, LongerFormsReadAndTruncationFails) {
  const auto long_five = hex("80 05");
  Reader r(long_five);
  EXPECT_EQ(read_compressed_u32(r).value(), 5u);

  for (const char* cut : {"80", "c0", "c0 00", "c0 00 00"}) {
    SCOPED_TRACE(cut);
    const auto b = hex(cut);
    Reader cr(b);
    auto result = read_compressed_u32(cr);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().to_string(), "failed to fill whole buffer");
  }
}

TEST(CompressedCount, WriterRefusesThirtyOneBitValues) {
  Writer w;
  w.u8(0xEE);
  auto refused = write_compressed_u32(w, 0x40000000);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), RecordError::Kind::Rejected);
  EXPECT_EQ(refused.error().to_string(), "u32 value too large for compressed format (>30 bits) at 0x1");
  EXPECT_EQ(w.size(), 1u);  // nothing written
}

TEST(AlignedString, ReadsStripsAndAligns) {
  struct Case {
    const char* bytes;
    std::string text;
    std::uint64_t end;
  };
  const Case cases[] = {
      {"00 00 00 00", "", 4},                        // alignment runs for the empty text too
      {"05 00 48 65 6c 6c 6f 00", "Hello", 8},
      {"04 00 41 42 00 00 00 00", "AB", 8},          // trailing zero text bytes dropped
      {"03 00 41 00 42 00", "A\0B"s, 8},            // zeros before the last non-zero byte stay
      {"01 00 41", "A", 4},                          // alignment may pass the end
      {"03 00 ef bb bf 00", "", 8},                   // a bare UTF-8 mark
      {"04 00 ff fe 41 00", "\xEF\xBF\xBD", 8},      // the zero goes before the mark is examined
      {"ff ff 03 00 00 00 e9 80 81 00", "\xC3\xA9\xE2\x82\xAC\xC2\x81", 12},  // escaped length, 1252
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    const auto b = hex(c.bytes);
    Reader r(b);
    EXPECT_EQ(read_pstring_char(r).value(), c.text);
    EXPECT_EQ(r.pos(), c.end);
  }
}

TEST(AlignedString, AlignmentCountsFromTheBufferStart) {
  for (std::size_t letters = 0; letters < 4; ++letters) {
    SCOPED_TRACE(letters);
    Writer w;
    w.u8(0x99);  // the string starts at an odd offset of the record
    ASSERT_TRUE(write_pstring_char(w, std::string(letters, 'A')));
    EXPECT_EQ(w.pos() % 4, 0u);
    w.u32(0xCAFEBABE);
    const auto b = bytes_of(w);
    Reader r(b, 1);
    EXPECT_EQ(read_pstring_char(r).value(), std::string(letters, 'A'));
    EXPECT_EQ(r.pos() % 4, 0u);
    EXPECT_EQ(r.u32().value(), 0xCAFEBABEu);
  }
  const auto after = hex("01 00 58 00 ef be ad de");
  Reader r(after);
  EXPECT_EQ(read_pstring_char(r).value(), "X");
  EXPECT_EQ(r.u32().value(), 0xDEADBEEFu);
}

TEST(AlignedString, EscapedLengthsRoundTrip) {
  const std::string long_text(65536, 'A');
  Writer w;
  ASSERT_TRUE(write_pstring_char(w, long_text));
  EXPECT_EQ(std::vector<std::uint8_t>(w.data().begin(), w.data().begin() + 6), hex("ff ff 00 00 01 00"));
  EXPECT_EQ(w.size(), 6u + 65536u + 2u);
  const auto b = bytes_of(w);
  Reader r(b);
  EXPECT_EQ(read_pstring_char(r).value(), long_text);

  Writer exact;  // a length of exactly 0xFFFF must be escaped too
  ASSERT_TRUE(write_pstring_char(exact, std::string(0xFFFF, 'B')));
  EXPECT_EQ(std::vector<std::uint8_t>(exact.data().begin(), exact.data().begin() + 6),
            hex("ff ff ff ff 00 00"));
}

TEST(AlignedString, ShortBuffersFailAtTheEnd) {
  for (const char* cut : {"", "05", "05 00 48 65", "ff ff 00 00", "ff ff ff ff ff 7f 41"}) {
    SCOPED_TRACE(cut);
    const auto b = hex(cut);
    Reader r(b);
    auto result = read_pstring_char(r);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().to_string(), "failed to fill whole buffer");
  }
  const auto b = hex("05 00 48 65");
  Reader r(b);
  ASSERT_FALSE(read_pstring_char(r));
  EXPECT_EQ(r.pos(), 4u);  // left at the end of the buffer
}

TEST(DotnetString, SevenBitLengths) {
  struct Case {
    const char* bytes;
    std::string text;
  };
  const Case cases[] = {
      {"05 48 65 6c 6c 6f", "Hello"},
      {"00", ""},
      {"02 41 00", "A\0"s},  // nothing stripped
      {"03 ef bb bf", ""},
      {"81 00 41", "A"},     // a longer length form than needed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    const auto b = hex(c.bytes);
    Reader r(b);
    EXPECT_EQ(read_dotnet_string(r).value(), c.text);
    EXPECT_EQ(r.pos(), b.size());  // no alignment
  }
}

TEST(DotnetString, LengthLimitsAndHugeLengths) {
  const auto five_continued = hex("80 80 80 80 80 41");
  Reader bad(five_continued);
  auto invalid = read_dotnet_string(bad);
  ASSERT_FALSE(invalid);
  EXPECT_EQ(invalid.error().kind(), RecordError::Kind::Assertion);
  EXPECT_EQ(invalid.error().to_string(), "invalid .NET BinaryReader string length at 0x5");

  // 2^32 and 2^35 - 1 bytes announced in a short buffer: the unexpected end, nothing reserved.
  for (const char* huge : {"80 80 80 80 10 41 42", "ff ff ff ff 7f 41"}) {
    SCOPED_TRACE(huge);
    const auto b = hex(huge);
    Reader r(b);
    auto result = read_dotnet_string(r);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().to_string(), "failed to fill whole buffer");
    EXPECT_EQ(r.pos(), b.size());
  }
}

TEST(CountedCollections, ListsMapsAndKeyedTables) {
  auto u32 = [](Reader& r) { return r.u32(); };
  const auto list = hex("02 | 44 33 22 11 | 88 77 66 55");
  Reader lr(list);
  EXPECT_EQ(read_smart_vec(lr, u32).value(), (std::vector<std::uint32_t>{0x11223344, 0x55667788}));

  const auto map = hex("02 | 01 00 00 00  aa aa 00 00 | 02 00 00 00  bb bb 00 00");
  Reader mr(map);
  const auto decoded = read_smart_map(mr, u32, u32).value();
  EXPECT_EQ(decoded, (HashMap<std::uint32_t, std::uint32_t>{{1, 0xAAAA}, {2, 0xBBBB}}));

  const auto empty = hex("00 ff");
  Reader er(empty);
  EXPECT_TRUE(read_smart_vec(er, u32).value().empty());
  EXPECT_EQ(er.pos(), 1u);

  // The bucket count is ignored; a repeated key keeps the later value.
  const auto table = hex("02 00 | 08 00 | 07 00 00 00  01 00 00 00 | 07 00 00 00  02 00 00 00");
  Reader tr(table);
  EXPECT_EQ(read_keyed_table(tr, u32, u32).value(),
            (HashMap<std::uint32_t, std::uint32_t>{{7, 2}}));

  const auto string_table = hex("01 00 00 00 | 01 00 61 00 | 01 00 62 00");
  Reader sr(string_table);
  auto pstring = [](Reader& r) { return read_pstring_char(r); };
  EXPECT_EQ(read_keyed_table(sr, pstring, pstring).value().at("a"), "b");
}

TEST(CountedCollections, HugeCountsFailAtTheEndWithoutReserving) {
  auto u32 = [](Reader& r) { return r.u32(); };
  // 2^30 - 1 elements announced, one present.
  const auto list = hex("ff ff ff ff | 01 00 00 00");
  Reader lr(list);
  auto result = read_smart_vec(lr, u32);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().to_string(), "failed to fill whole buffer");

  Reader capacity_probe(list, 4);  // 4 bytes remain
  EXPECT_EQ(bounded_capacity(0x3FFFFFFF, capacity_probe, 4, 4), 1u);
  EXPECT_EQ(bounded_capacity(0x3FFFFFFF, capacity_probe, 0, 0), 4u);
  EXPECT_EQ(bounded_capacity(3, capacity_probe, 1, 1), 3u);
  // One byte on disk but two in memory: the reservation takes no more memory than the bytes left.
  EXPECT_EQ(bounded_capacity(0x3FFFFFFF, capacity_probe, 1, 2), 2u);

  const auto map = hex("ff ff | 00 00 | 01 00 00 00");
  Reader mr(map);
  EXPECT_EQ(read_keyed_table(mr, u32, u32).error().to_string(), "failed to fill whole buffer");

  const auto header_cut = hex("01 00 08");
  Reader hr(header_cut);
  EXPECT_FALSE(read_keyed_table(hr, u32, u32));
}

// Empty strings take one byte each on disk and 32 in memory, so the list starts with a reservation
// of one element per 32 bytes and must grow. It grows at most to what the remaining bytes can still
// fill: a list of minimal elements ends holding exactly its length, whatever follows it, where
// plain doubling could leave nearly twice its length reserved (and held three times its memory
// while moving).
TEST(CountedCollections, AListGrowsNoFurtherThanTheRemainingBytesCanFill) {
  struct Case {
    std::uint32_t count;
    std::size_t trailing_bytes;
  };
  const Case cases[] = {{1, 0}, {33, 0}, {1000, 0}, {4097, 0}, {65535, 3}, {262124, 20}};
  for (const auto& [count, trailing] : cases) {
    SCOPED_TRACE(count);
    const auto stored = test::Bytes().zeros(count).fill(trailing, 0x41).take();
    Reader r(stored);
    const auto list = read_counted(r, count, read_dotnet_string).value();
    EXPECT_EQ(list.size(), count);
    EXPECT_LE(list.capacity(), std::size_t{count} + trailing);
    EXPECT_EQ(r.remaining(), trailing);
  }
  // A list that runs short still fails on its first missing element.
  const auto cut = test::Bytes().zeros(100).take();
  Reader r(cut);
  EXPECT_EQ(read_counted(r, 101, read_dotnet_string).error().to_string(),
            "failed to fill whole buffer");
}

TEST(CountedCollections, ElementErrorsPassThroughUnchanged) {
  auto rejecting = [](Reader& r) -> RecordResult<std::uint8_t> {
    const std::uint8_t v = QN_TRY(r.u8());
    if (v == 0xEE) return std::unexpected(RecordError::rejected(r.pos() - 1, "bad element"));
    return v;
  };
  const auto list = hex("03 01 ee 02");
  Reader r(list);
  auto result = read_smart_vec(r, rejecting);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), RecordError::Kind::Rejected);
  EXPECT_EQ(result.error().to_string(), "bad element at 0x2");
}

TEST(StringHash, WorkedValues) {
  const std::pair<const char*, std::uint32_t> cases[] = {
      {"", 0},
      {"A", 65},
      {"a", 97},
      {"WalkForward", 8734526},
      {"NonCombat", 0x0A59B42C},
      {"\xC3\xA9", 0x0FFFFFE9},  // é, one Windows-1252 byte 0xE9, sign-extended
  };
  for (const auto& [text, hash] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(string_hash(text), hash);
  }
  // A character outside Windows-1252 is hashed as its numeric character reference.
  EXPECT_EQ(string_hash("\xE2\x98\x83"), string_hash("&#9731;"));
}

}  // namespace
}  // namespace quarnell::dat

namespace quarnell::dat {
namespace {

// Keys that are all multiples of the bucket count the map will have fall into one bucket under the
// identity hash, and filling the map becomes quadratic. Decoded maps spread them.
TEST(CountedCollections, KeysChosenToShareABucketStaySpread) {
  constexpr std::uint32_t kCount = 20000;
  std::unordered_map<std::uint32_t, std::uint32_t> identity_hashed;
  identity_hashed.reserve(kCount);
  const auto bucket_count = static_cast<std::uint32_t>(identity_hashed.bucket_count());

  test::Bytes bytes;
  for (std::uint32_t i = 0; i < kCount; ++i) bytes.u32(i * bucket_count).u32(i);
  const auto stored = bytes.take();
  Reader r(stored);
  const auto map = read_counted_map(r, kCount, read_u32, read_u32).value();
  ASSERT_EQ(map.size(), kCount);
  std::size_t largest_bucket = 0;
  for (std::size_t b = 0; b < map.bucket_count(); ++b) largest_bucket = std::max(largest_bucket, map.bucket_size(b));
  EXPECT_LT(largest_bucket, 32u);
}

}  // namespace
}  // namespace quarnell::dat
