// Id and enum mappers.
#include <gtest/gtest.h>

#include "quarnell/dat/hash_map.hpp"
#include "quarnell/dat/file_type/did_mapper.hpp"
#include "quarnell/dat/file_type/enum_mapper.hpp"
#include "support/bytes.hpp"

namespace quarnell::dat {
namespace {

using test::Bytes;
using test::hex;
using NameMap = HashMap<std::uint32_t, std::string>;
using IdMap = HashMap<std::uint32_t, std::uint32_t>;

TEST(DidMapper, DecodesFourEmptyMaps) {
  // Id 0x25000000 read little-endian, then four maps, each stored as a kind byte of 1 and a
  // one-byte count of zero: 12 bytes in all.
  const auto stored = hex("00 00 00 25  01 00  01 00  01 00  01 00");
  Reader r(stored);
  const DidMapper m = DidMapper::read_le(r).value();
  EXPECT_EQ(m.id, 0x25000000u);
  for (std::uint8_t kind : {m.client_enum_to_id_kind, m.client_enum_to_name_kind,
                            m.server_enum_to_id_kind, m.server_enum_to_name_kind}) {
    EXPECT_EQ(kind, 1);
  }
  EXPECT_TRUE(m.client_enum_to_id.empty());
  EXPECT_TRUE(m.client_enum_to_name.empty());
  EXPECT_TRUE(m.server_enum_to_id.empty());
  EXPECT_TRUE(m.server_enum_to_name.empty());
  EXPECT_EQ(r.pos(), 12u);
}

// Four maps in order, each a kind byte, a count and its entries: 51 bytes in all. Map 2 starts at
// offset 22, map 3 at 33 and map 4 at 44.
Bytes full_did_mapper() {
  return Bytes()
      .u32(0x25000001)
      .u8(1).u8(2).u32(3).u32(0x06000003).u32(3).u32(0x06000004)  // 3 twice: the later stays
      .u8(2).u8(1).u32(9).u8(4).ascii("Nine")
      .u8(3).hex("80 01").u32(1).u32(0x0A000001)                   // count in its two-byte form
      .u8(4).u8(1).u32(0).u8(0);                                   // an empty name
}

TEST(DidMapper, DecodesEveryMapInOrder) {
  const auto stored = full_did_mapper().take();
  Reader r(stored);
  const DidMapper m = DidMapper::read_le(r).value();
  EXPECT_EQ(m.client_enum_to_id_kind, 1);
  // Key 3 was stored twice, and the decoded map keeps only the later value.
  EXPECT_EQ(m.client_enum_to_id, (IdMap{{3, 0x06000004}}));
  EXPECT_EQ(m.client_enum_to_name_kind, 2);
  EXPECT_EQ(m.client_enum_to_name, (NameMap{{9, "Nine"}}));
  EXPECT_EQ(m.server_enum_to_id_kind, 3);
  // The two-byte count form 80 01 yields one entry here.
  EXPECT_EQ(m.server_enum_to_id, (IdMap{{1, 0x0A000001}}));
  EXPECT_EQ(m.server_enum_to_name_kind, 4);
  EXPECT_EQ(m.server_enum_to_name, (NameMap{{0, ""}}));
  EXPECT_EQ(r.pos(), stored.size());
}

TEST(DidMapper, CutRecordsFail) {
  const auto full = full_did_mapper().take();
  // Cut inside the third map's value, inside the second map's name, and inside a map kind byte.
  for (std::size_t length : {std::size_t{42}, std::size_t{31}, std::size_t{4}}) {
    SCOPED_TRACE(length);
    // Offsets 42, 31 and 4 fall in map 3's value (40 to 43), map 2's name (29 to 32) and map 1's
    // kind byte (offset 4).
    Reader r(std::span<const std::uint8_t>(full).first(length));
    auto result = DidMapper::read_le(r);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().to_string(), "failed to fill whole buffer");
  }
}

TEST(EnumMapper, DecodesNamesInEitherCountForm) {
  // The count 2 is given as one byte or in the two-byte form 80 02. The record is 9 header bytes,
  // the count, and 12 plus 7 bytes of entries: 29 bytes, or 30 with the longer form.
  const std::pair<const char*, std::size_t> forms[] = {{"02", 29}, {"80 02", 30}};
  for (const auto& [count, size] : forms) {
    SCOPED_TRACE(count);
    const auto stored = Bytes()
                            .hex("01 00 00 22  00 00 00 00  01").hex(count)
                            .u32(0).u8(7).ascii("Invalid")
                            .u32(1).u8(2).ascii("OK")
                            .take();
    Reader r(stored);
    const EnumMapper m = EnumMapper::read_le(r).value();
    EXPECT_EQ(m.id, 0x22000001u);
    EXPECT_EQ(m.base_enum_mapper_id, 0u);
    EXPECT_EQ(m.map_kind, 1);
    EXPECT_EQ(m.enum_to_name, (NameMap{{0, "Invalid"}, {1, "OK"}}));
    EXPECT_EQ(r.pos(), size);
  }
}

TEST(EnumMapper, RepeatedKeyKeepsTheLaterNameAndCutNamesFail) {
  const auto stored = Bytes().u32(0x22000002).u32(0x22000001).u8(1).u8(2)
                          .u32(5).u8(1).ascii("a").u32(5).u8(1).ascii("b").take();
  // unpack reads a whole buffer, and the entry for key 5 read second replaces the first.
  EXPECT_EQ(EnumMapper::unpack(stored).value().enum_to_name, (NameMap{{5, "b"}}));

  auto cut = stored;
  // Dropping the last byte cuts the second name short, and unpack fails with the read error.
  cut.pop_back();
  auto result = EnumMapper::unpack(cut);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().to_string(), "failed to fill whole buffer");
}

}  // namespace
}  // namespace quarnell::dat
