/*
 * Tests the property-key types and WorldObjectProperties: which raw numbers each key kind accepts,
 * and how the raw and tagged update paths store, replace, ignore or remove values. Refused keys
 * are dropped without any report, so each test checks the resulting maps' key lists. The keys
 * helper turns plain or typed map keys into numbers in iteration order, so the expected lists can
 * be compared directly.
 */
#include "quarnell/common/properties.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace quarnell::common {
namespace {

// Plain numbers pass through and typed keys unwrap through value(), so keys() works for ints
// (keyed by plain numbers) and for the maps keyed by typed keys.
std::uint32_t as_number(std::uint32_t key) { return key; }
template <const auto& Members>
std::uint32_t as_number(PropertyKey<Members> key) {
  return key.value();
}

// The keys of a map in its iteration order.
template <class Map>
std::vector<std::uint32_t> keys(const Map& map) {
  std::vector<std::uint32_t> out;
  for (const auto& entry : map) out.push_back(as_number(entry.first));
  return out;
}

// Each kind lists accepted numbers beside neighbours that must be refused. For example, int
// accepts 8030 and 8041 but refuses 8040, which pins both edges of each accepted run.
TEST(PropertyKeys, FromReprAcceptsExactlyTheMembers) {
  struct Case {
    std::string kind;
    std::function<bool(std::uint32_t)> is_member;
    std::vector<std::uint32_t> members;
    std::vector<std::uint32_t> others;
  };
  const Case cases[] = {
      {"int",
       is_property_int,
       {1, 390, 8007, 8030, 8041, 8043, 9008, 9015},
       {0, 391, 8008, 8040, 9016}},
      {"int64", is_property_int64, {1, 8}, {0, 9}},
      {"bool", is_property_bool, {0, 130, 9001, 9010}, {131, 9000, 9011}},
      {"float",
       [](std::uint32_t n) { return PropertyFloat::from_repr(n).has_value(); },
       {0, 171, 8004, 8010, 8018},
       {172, 8005, 8009, 8019}},
      {"string",
       [](std::uint32_t n) { return PropertyString::from_repr(n).has_value(); },
       {1, 52, 8006, 8031, 8032, 9001, 9007},
       {0, 53, 8030, 8033, 9008}},
      {"data id",
       [](std::uint32_t n) { return PropertyDataId::from_repr(n).has_value(); },
       {1, 61, 8001, 8003, 8005, 8009, 8019, 8030, 8044},
       {0, 62, 8004, 8008, 8031, 8045}},
      {"instance id",
       [](std::uint32_t n) { return PropertyInstanceId::from_repr(n).has_value(); },
       {1, 45, 8000, 8008},
       {0, 46, 8001}},
  };
  for (const auto& c : cases) {
    // The trace names the kind on any failure, and the streamed n names the number.
    SCOPED_TRACE(c.kind);
    for (std::uint32_t n : c.members) EXPECT_TRUE(c.is_member(n)) << n;
    for (std::uint32_t n : c.others) EXPECT_FALSE(c.is_member(n)) << n;
  }
  // Checks that from_repr keeps the number unchanged, beyond merely accepting it.
  EXPECT_EQ(PropertyString::from_repr(9001)->value(), 9001u);
}

TEST(WorldObjectProperties, RawMethodsStoreMembersAndIgnoreTheRest) {
  WorldObjectProperties p;
  // Each batch mixes members with refused neighbours from the first test; the expectations below
  // list only the members, in ascending order.
  for (std::uint32_t key : {390u, 8030u, 9015u, 391u, 8008u, 9016u}) p.apply_raw_int(key, 0);
  for (std::uint32_t key : {0u, 1u, 8u, 9u}) p.apply_raw_int64(key, -1);
  for (std::uint32_t key : {0u, 130u, 9010u, 131u, 9011u}) p.apply_raw_bool(key, false);
  for (std::uint32_t key : {0u, 171u, 8004u, 8018u, 172u, 8005u, 8019u})
    p.apply_raw_float(key, 0.0);
  for (std::uint32_t key : {8000u, 46u}) p.apply_raw_iid(key, 0x50000001);
  for (std::uint32_t key : {8044u, 62u, 8004u}) p.apply_raw_did(key, 0x06000001);
  p.apply_raw_string(53, "ignored");

  EXPECT_EQ(keys(p.ints), (std::vector<std::uint32_t>{390, 8030, 9015}));
  EXPECT_EQ(p.ints.at(390), 0);  // zero is a value like any other
  EXPECT_EQ(keys(p.int64s), (std::vector<std::uint32_t>{1, 8}));
  EXPECT_EQ(keys(p.bools), (std::vector<std::uint32_t>{0, 130, 9010}));
  EXPECT_EQ(keys(p.floats), (std::vector<std::uint32_t>{0, 171, 8004, 8018}));
  EXPECT_EQ(keys(p.instance_ids), (std::vector<std::uint32_t>{8000}));
  EXPECT_EQ(keys(p.data_ids), (std::vector<std::uint32_t>{8044}));
  EXPECT_TRUE(p.strings.empty());
}

TEST(WorldObjectProperties, EmptyTextsAndZeroIdsRemove) {
  WorldObjectProperties p;
  const auto name = *PropertyString::from_repr(1);
  // A 65,536-byte text is stored whole.
  const std::string long_name(65536, 'X');
  p.apply_raw_string(1, long_name);
  EXPECT_EQ(p.strings.at(name), long_name);
  // An empty text under a non-member key is refused before any removal, so key 1 keeps its value.
  p.apply_raw_string(53, "");
  EXPECT_EQ(p.strings.at(name), long_name);
  p.apply_raw_string(1, "");
  EXPECT_TRUE(p.strings.empty());
  p.apply_raw_string(1, "");  // removing an absent key is no change
  EXPECT_TRUE(p.strings.empty());

  p.apply_raw_did(1, 0x06001234);
  p.apply_raw_did(1, 0x06005678);  // replaces
  EXPECT_EQ(p.data_ids.at(*PropertyDataId::from_repr(1)), 0x06005678u);
  p.apply_raw_did(1, 0);
  EXPECT_TRUE(p.data_ids.empty());
  p.apply_raw_iid(45, 7);
  p.apply_raw_iid(45, 0);
  EXPECT_TRUE(p.instance_ids.empty());
}

TEST(WorldObjectProperties, ApplyTakesEachTagByItsRules) {
  namespace pu = property_update;
  WorldObjectProperties p;
  p.apply(pu::Int{5000, 1});     // known form: the caller vouches for the key
  p.apply(pu::RawInt{5000, 2});  // raw form: checked, not a member
  p.apply(pu::RawInt{20, 3});    // raw form of a member stores
  p.apply(pu::Int{20, 4});       // and a later update replaces
  p.apply(pu::RawString{5, "five"});
  // 60 is not a string member, so only key 5 is stored and strings holds one entry.
  p.apply(pu::RawString{60, "sixty"});
  p.apply(pu::RawDataId{2, 9});
  p.apply(pu::RawDataId{2, 0});  // the known form of a zero id removes
  p.apply(pu::RawFloat{3, 1.5});
  // 9 is outside the int64 members {1, 8}, so int64s stays empty.
  p.apply(pu::RawInt64{9, 1});
  p.apply(pu::RawBool{1, true});
  p.apply(pu::RawInstanceId{8008, 11});

  // 5000 is stored through the unchecked known form; key 20 holds 4 because the later update
  // replaced the raw 3.
  EXPECT_EQ(p.ints, (std::map<std::uint32_t, std::int32_t>{{20, 4}, {5000, 1}}));
  ASSERT_EQ(p.strings.size(), 1u);
  EXPECT_EQ(p.strings.begin()->second, "five");
  EXPECT_TRUE(p.data_ids.empty());
  EXPECT_EQ(p.floats.at(*PropertyFloat::from_repr(3)), 1.5);
  EXPECT_TRUE(p.int64s.empty());
  EXPECT_TRUE(p.bools.at(1));
  EXPECT_EQ(p.instance_ids.at(*PropertyInstanceId::from_repr(8008)), 11u);
}

}  // namespace
}  // namespace quarnell::common
