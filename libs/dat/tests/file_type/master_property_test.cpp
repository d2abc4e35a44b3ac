/*
 * Tests the property decoders: the BasePropertyType code table, BaseProperty values, and
 * BasePropertyDesc records that embed such values. BaseProperty values are read either with a
 * known type through read_value_bytes or with a leading key that a MasterProperty maps to a type
 * through read_with_master. Arrays and structures recurse through the master; the one from
 * sample_master maps five keys to Bool, Integer, Array, Struct and String. The tests check exact
 * byte consumption, refusal of types without a layout, the array count cap, the nesting-depth
 * limit and the kind and text of each error.
 */
#include "quarnell/dat/file_type/master_property.hpp"

#include <gtest/gtest.h>

#include "support/bytes.hpp"
#include "support/interface_fixtures.hpp"

namespace quarnell::dat {
namespace {

using test::Bytes;
using test::hex;
using T = BasePropertyType;
using P = BaseProperty;

constexpr std::uint32_t kBoolKey = 1;
constexpr std::uint32_t kIntegerKey = 2;
constexpr std::uint32_t kArrayKey = 3;
constexpr std::uint32_t kStructKey = 4;
constexpr std::uint32_t kStringKey = 5;

// Builds a master that maps the five keys above to their types; a read that meets any other key
// fails with an unknown-key error.
MasterProperty sample_master() {
  return test::master_of({{kBoolKey, T::Bool},
                          {kIntegerKey, T::Integer},
                          {kArrayKey, T::Array},
                          {kStructKey, T::Struct},
                          {kStringKey, T::String}});
}

// A description of `type` with every other field zero and no values or table entries: 45 bytes.
Bytes empty_description(std::uint32_t name_id, std::uint32_t type_code) {
  // Layout by offset: 0 name_id, 4 type, 8 to 23 the four unknowns, 24 to 26 the presence bytes of
  // the default and the two extra values, 27 to 42 unknown_5, three bytes, the flags and one
  // ignored byte, and 43 to 44 the table header.
  Bytes b;
  b.u32(name_id).u32(type_code).zeros(16);  // name_id, type, unknown_1 to unknown_4
  b.zeros(3);                               // no default, no extra values
  b.zeros(4 + 3 + 6 + 1 + 2);               // unknown_5, three bytes, six flags, ignored, two flags
  b.zeros(2);                               // empty available_properties
  return b;
}

TEST(BasePropertyType, CodesConvertBothWaysAndNameTheType) {
  // Codes 0 to 21 each map to a type and back to the same code, while 22 and 0xFFFFFFFF are
  // refused.
  for (std::uint32_t code = 0; code <= 21; ++code) {
    SCOPED_TRACE(code);
    const auto type = base_property_type_from_code(code);
    ASSERT_TRUE(type);
    EXPECT_EQ(to_code(*type), code);
  }
  EXPECT_FALSE(base_property_type_from_code(22));
  EXPECT_FALSE(base_property_type_from_code(0xFFFFFFFF));
  EXPECT_EQ(type_name(T::Invalid), "Invalid");
  EXPECT_EQ(type_name(T::StringInfo), "StringInfo");
  EXPECT_EQ(type_name(T::TriState), "TriState");
}

TEST(BaseProperty, FixedSizeValuesTakeExactlyTheirBytes) {
  struct Case {
    T type;
    const char* stored;
    BaseProperty value;
  };
  // Bool reads one byte, any non-zero value such as 02 being true. The numeric types are
  // little-endian, so fe ff ff ff is -2 and 34 12 00 06 is 0x06001234. StringInfo reads a byte,
  // two 32-bit words and three bytes, 12 in all.
  const Case cases[] = {
      {T::Bool, "02", P{P::Bool{true}}},
      {T::Bool, "00", P{P::Bool{false}}},
      {T::Integer, "fe ff ff ff", P{P::Integer{-2}}},
      {T::Float, "00 00 80 3f", P{P::Float{1.0f}}},
      {T::Vector, "00 00 80 3f  00 00 00 40  00 00 40 40", P{P::Vector{{1.0f, 2.0f, 3.0f}}}},
      {T::Color, "11 22 33 44", P{P::Color{{0x11, 0x22, 0x33, 0x44}}}},
      {T::StringInfo, "01  02 00 00 00  03 00 00 00  04  05  06",
       P{P::StringInfo{1, 2, 3, 4, 5, 6}}},
      {T::Enum, "09 00 00 00", P{P::Enum{9}}},
      {T::DataId, "34 12 00 06", P{P::DataId{0x06001234}}},
      {T::InstanceId, "01 00 00 80", P{P::InstanceId{0x80000001}}},
      {T::Bitfield32, "ff 00 00 00", P{P::Bitfield32{0xFF}}},
      {T::Bitfield64, "01 00 00 00 00 00 00 80", P{P::Bitfield64{0x8000000000000001}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(type_name(c.type));
    const auto exact = hex(c.stored);
    auto stored = exact;
    stored.push_back(0xEE);  // the next field is left unread
    Reader r(stored);
    EXPECT_EQ(BaseProperty::read_value_bytes(r, c.type, nullptr).value(), c.value);
    EXPECT_EQ(r.pos(), exact.size());

    // A value one byte short makes the read fail with the io error.
    Reader cut(std::span<const std::uint8_t>(exact).first(exact.size() - 1));
    auto short_value = BaseProperty::read_value_bytes(cut, c.type, nullptr);
    ASSERT_FALSE(short_value);
    EXPECT_EQ(short_value.error().to_string(), "failed to fill whole buffer");
  }
}

TEST(BaseProperty, TypesWithoutLayoutAreRefusedWithoutReading) {
  const auto stored = hex("01 02 03 04 05 06 07 08");
  for (T type : {T::Invalid, T::LongInteger, T::String, T::Waveform, T::Position, T::TimeStamp,
                 T::StringToken, T::PropertyName, T::TriState}) {
    SCOPED_TRACE(type_name(type));
    // Starting the reader at offset 2 shows that the refusal names the current position and
    // consumes nothing.
    Reader r(stored, 2);
    auto result = BaseProperty::read_value_bytes(r, type, nullptr);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), RecordError::Kind::Rejected);
    EXPECT_EQ(result.error().position(), 2u);
    // Only the start of the message is compared.
    EXPECT_EQ(result.error().message().rfind(
                  fmt::format("BaseProperty variant {} not yet implemented (", type_name(type)), 0),
              0u)
        << result.error().message();
    EXPECT_EQ(r.pos(), 2u);
  }
}

TEST(BaseProperty, ArraysAndStructuresNeedAMaster) {
  const auto stored = hex("00 00 00 00");
  const std::pair<T, const char*> cases[] = {
      {T::Array, "Array BaseProperty inside known-type context requires a MasterProperty at 0x0"},
      {T::Struct, "Struct BaseProperty inside known-type context requires a MasterProperty at 0x0"},
  };
  for (const auto& [type, text] : cases) {
    SCOPED_TRACE(type_name(type));
    // Without a master, Array and Struct are refused at offset 0, before any byte is read.
    Reader r(stored);
    auto result = BaseProperty::read_value_bytes(r, type, nullptr);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), RecordError::Kind::Rejected);
    EXPECT_EQ(result.error().to_string(), text);
  }

  const MasterProperty master = sample_master();
  // An empty structure is a two-byte header whose second byte, the entry count, is zero; the first
  // byte is not checked.
  const auto empty_struct = hex("7f 00");  // any first header byte
  Reader rs(empty_struct);
  EXPECT_EQ(BaseProperty::read_value_bytes(rs, T::Struct, &master).value(), P{P::Struct{}});
  EXPECT_EQ(rs.pos(), 2u);
  Reader ra(stored);
  // An empty array is a four-byte count of zero.
  EXPECT_EQ(BaseProperty::read_value_bytes(ra, T::Array, &master).value(), P{P::Array{}});
  EXPECT_EQ(ra.pos(), 4u);
}

TEST(BaseProperty, NestedValuesGoThroughTheMaster) {
  const MasterProperty master = sample_master();
  // read_with_master reads a four-byte key, takes its type from the master, then reads the value.
  // Array elements and structure entries carry their own keys, and each structure entry is
  // preceded by its own four-byte name.
  const auto stored = Bytes()
                          .u32(kArrayKey).u32(2)            // an array of two values
                          .u32(kStructKey).hex("00 02")     //   a structure of two entries
                          .u32(7).u32(kIntegerKey).i32(5)   //     7 -> 5
                          .u32(7).u32(kBoolKey).u8(1)       //     7 again -> true, replacing it
                          .u32(kIntegerKey).i32(-1)         //   -1
                          .take();
  Reader r(stored);
  // Entry 7 is read twice, and the later Bool replaces the Integer, so only 7 -> true remains.
  P::Struct inner;
  inner.values.emplace(7, P{P::Bool{true}});
  const P expected{P::Array{{P{inner}, P{P::Integer{-1}}}}};
  EXPECT_EQ(BaseProperty::read_with_master(r, master).value(), expected);
  EXPECT_EQ(r.pos(), stored.size());
}

TEST(BaseProperty, ArrayCountCap) {
  const MasterProperty master = sample_master();
  Bytes largest;
  largest.u32(65536);
  // 65536 Bool elements of five bytes each, after the four-byte count.
  for (int i = 0; i < 65536; ++i) largest.u32(kBoolKey).u8(i & 1);
  const auto at_cap = largest.take();
  Reader ok(at_cap);
  auto accepted = BaseProperty::read_value_bytes(ok, T::Array, &master);
  ASSERT_TRUE(accepted) << accepted.error().to_string();
  EXPECT_EQ(std::get<P::Array>(accepted->value).values.size(), 65536u);

  const auto above = Bytes().u32(65537).take();
  Reader refused(above);
  // A count of 65537 is refused right after the count is read, at offset 4, before any element.
  auto result = BaseProperty::read_value_bytes(refused, T::Array, &master);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), RecordError::Kind::Rejected);
  EXPECT_EQ(result.error().to_string(),
            "BaseProperty Array count 65537 exceeds sanity cap (upstream desync) at 0x4");
}

TEST(BaseProperty, ErrorsOfNestedValuesPassThrough) {
  const MasterProperty master = sample_master();
  struct Case {
    const char* name;
    std::vector<std::uint8_t> stored;
    std::string text;
  };
  // Offsets in the texts are where the reader stood: 0x4 is just past the top-level key, and 0xc
  // is past the array's key, its count and the element key at 8. Texts are compared as prefixes,
  // so only the start of the String message has to match.
  const Case cases[] = {
      {"unknown key", Bytes().u32(42).take(),
       "BaseProperty references unknown MasterProperty key 0x0000002A at 0x4"},
      {"unknown key inside an array", Bytes().u32(kArrayKey).u32(1).u32(0xABCDEF01).take(),
       "BaseProperty references unknown MasterProperty key 0xABCDEF01 at 0xc"},
      {"string inside a structure",
       Bytes().u32(kStructKey).hex("00 01").u32(9).u32(kStringKey).take(),
       "BaseProperty variant String not yet implemented"},
      {"array element cut short",
       Bytes().u32(kArrayKey).u32(2).u32(kIntegerKey).i32(1).u32(kIntegerKey).u16(0).take(),
       "failed to fill whole buffer"},
      {"structure cut inside its header", Bytes().u32(kStructKey).u8(0).take(),
       "failed to fill whole buffer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reader r(c.stored);
    auto result = BaseProperty::read_with_master(r, master);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().to_string().rfind(c.text, 0), 0u) << result.error().to_string();
  }
}

// Arrays of one array each, `levels` deep, the innermost empty.
std::vector<std::uint8_t> nested_arrays(int levels) {
  // Each level is 8 bytes, a key and a count of 1, with the last count 0; level i starts at offset
  // 8 * i.
  Bytes b;
  for (int i = 0; i < levels; ++i) b.u32(kArrayKey).u32(i + 1 < levels ? 1 : 0);
  return b.take();
}

TEST(BaseProperty, NestingDepthIsBounded) {
  const MasterProperty master = sample_master();
  // An array nested exactly to the limit is accepted and fully consumed.
  const auto deepest = nested_arrays(kMaxBasePropertyNesting);
  Reader ok(deepest);
  EXPECT_TRUE(BaseProperty::read_with_master(ok, master));
  EXPECT_EQ(ok.pos(), deepest.size());

  // One level more is refused after the extra level's key is read, at 8 * kMaxBasePropertyNesting
  // + 4; the expected text puts the limit at 64 levels.
  const auto too_deep = nested_arrays(kMaxBasePropertyNesting + 1);
  Reader r(too_deep);
  auto result = BaseProperty::read_with_master(r, master);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), RecordError::Kind::Rejected);
  EXPECT_EQ(result.error().to_string(),
            fmt::format("BaseProperty nesting deeper than 64 levels at 0x{:x}",
                        8 * kMaxBasePropertyNesting + 4));
}

TEST(BasePropertyDesc, ReadsTheEmptyDescription) {
  // Type code 2 decodes to Integer, and the three zero presence bytes leave every optional value
  // empty.
  const auto stored = empty_description(0xCAFEBABE, 2).take();
  ASSERT_EQ(stored.size(), 45u);
  Reader r(stored);
  const auto d = BasePropertyDesc::read_le(r).value();
  EXPECT_EQ(d.name_id, 0xCAFEBABE);
  EXPECT_EQ(d.property_type, T::Integer);
  EXPECT_FALSE(d.default_value);
  EXPECT_FALSE(d.extra_value_1);
  EXPECT_FALSE(d.extra_value_2);
  EXPECT_TRUE(d.available_properties.empty());
  EXPECT_EQ(r.pos(), 45u);
}

TEST(BasePropertyDesc, ReadsValuesFlagsAndTable) {
  // Optional values are read with the description's own type, so default 7 and extra 8 come back
  // as Enum values. The flag bytes 01 00 02 00 00 01 and 00 03 show that any non-zero byte is
  // true, and the table header ff 03 gives three key-value entries.
  const auto stored = Bytes()
                          .u32(0x10).u32(9)              // name_id, Enum
                          .u32(1).u32(2).u32(3).u32(4)   // unknown_1 to unknown_4
                          .u8(1).u32(7)                  // default_value 7
                          .u8(0)                         // no extra_value_1
                          .u8(5).u32(8)                  // extra_value_2 8 (any non-zero flag)
                          .u32(5).hex("0a 0b 0c")        // unknown_5, three number bytes
                          .hex("01 00 02 00 00 01")      // flag_1 to flag_6
                          .u8(0xEE)                      // ignored
                          .hex("00 03")                  // flag_7, flag_8
                          .hex("ff 03")                  // table of three entries
                          .u32(1).u32(10).u32(2).u32(20).u32(1).u32(30)
                          .take();
  Reader r(stored);
  const auto d = BasePropertyDesc::read_le(r).value();
  EXPECT_EQ(d.property_type, T::Enum);
  EXPECT_EQ(d.unknown_4, 4u);
  EXPECT_EQ(d.default_value, P{P::Enum{7}});
  EXPECT_FALSE(d.extra_value_1);
  EXPECT_EQ(d.extra_value_2, P{P::Enum{8}});
  EXPECT_EQ(d.unknown_5, 5u);
  EXPECT_EQ(d.unknown_byte_3, 0x0C);
  EXPECT_EQ(
      (std::array{d.flag_1, d.flag_2, d.flag_3, d.flag_4, d.flag_5, d.flag_6, d.flag_7, d.flag_8}),
      (std::array{true, false, true, false, false, true, false, true}));
  // Key 1 appears twice in the table, and the later value 30 replaces 10.
  EXPECT_EQ(d.available_properties,
            (HashMap<std::uint32_t, std::uint32_t>{{1, 30}, {2, 20}}));
  EXPECT_EQ(r.pos(), stored.size());
}

TEST(BasePropertyDesc, Errors) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> stored;
    RecordError::Kind kind;
    std::string text;
  };
  // Type code 17 reads as Array, and offset 24 is the default's presence byte. The default must
  // then be read without a master, so it is refused at 0x19, just past that byte.
  auto array_with_default = empty_description(1, 17).take();
  array_with_default[24] = 1;
  // Keeping 40 of the 45 bytes makes the read run out in the flag area.
  auto cut_in_flag = empty_description(1, 2).take();
  cut_in_flag.resize(40);
  // The unknown type is reported with the description's name_id at 0x8, just past the type code.
  // Code 7 is String, whose default is refused. For the table case, put_u32_at(41, 0x01000000)
  // writes 00 00 00 01 over offsets 41 to 44, so the table header becomes 00 01: one entry, whose
  // key is appended but whose value is missing.
  const Case cases[] = {
      {"type code 22", empty_description(0xCAFEBABE, 22).take(), RecordError::Kind::Rejected,
       "BasePropertyDesc 0xCAFEBABE: unknown BasePropertyType 0x00000016 at 0x8"},
      {"array type with a default", array_with_default, RecordError::Kind::Rejected,
       "Array BaseProperty inside known-type context requires a MasterProperty at 0x19"},
      {"string type with a default", Bytes().u32(1).u32(7).zeros(16).u8(1).take(),
       RecordError::Kind::Rejected, "BaseProperty variant String not yet implemented"},
      {"cut in the table",
       Bytes()
           .raw(empty_description(1, 2).take())
           .put_u32_at(41, 0x01000000)
           .u32(1)
           .take(),  // one entry, its value missing
       RecordError::Kind::Io, "failed to fill whole buffer"},
      {"cut in a flag", cut_in_flag, RecordError::Kind::Io, "failed to fill whole buffer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reader r(c.stored);
    auto result = BasePropertyDesc::read_le(r);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), c.kind);
    // Texts are compared as prefixes, while the kind must match exactly.
    EXPECT_EQ(result.error().to_string().rfind(c.text, 0), 0u) << result.error().to_string();
  }
}

}  // namespace
}  // namespace quarnell::dat
