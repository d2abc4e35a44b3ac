/*
 * Tests MotionKinematics, an asset holding a magic word, a version, a counted map from setup ids
 * to table ids and a counted map of tables. Each table has an id, a default style and counted
 * cycles with optional velocity and omega vectors. Writing and pack give the same bytes, with
 * setup defaults and cycles in ascending key order, so the output does not depend on hash-map
 * iteration. Reading keys each table by its stored table_id and lets later repeated keys replace
 * earlier ones. cycle_kinematics looks up a cycle from a table id, a style and a motion.
 */
#include "quarnell/dat/file_type/motion_kinematics.hpp"

#include <gtest/gtest.h>

#include "support/bytes.hpp"
#include "support/records.hpp"

namespace quarnell::dat {
namespace {

// A cycle with only a velocity and one with only an omega: the two flag-byte cases in the fixed
// bytes.
const MotionCommandKinematics kWalk{Vector3{1, 0, 0}, std::nullopt};
const MotionCommandKinematics kTurn{std::nullopt, Vector3{0, 0, 1.5f}};

// Two setup defaults and one table with a walking and a turning cycle of style 3.
MotionKinematics two_setup_asset() {
  MotionKinematics v;
  v.setup_defaults = {{0x02000012, 0x09000012}, {0x02000011, 0x09000011}};
  // Cycle keys 0x00030005 and 0x0003000D carry style 3 in their upper half and the motion's low
  // bits in their lower half.
  v.tables[0x09000011] = TableKinematics{
      .table_id = 0x09000011,
      .default_style = 0x80000003,
      .cycles = {{0x0003000D, kTurn}, {0x00030005, kWalk}},
  };
  return v;
}

// 78 bytes: an 8-byte header, 4 plus 16 bytes of setups, a 4-byte table count, a 12-byte table
// header and two 17-byte cycles. Each cycle is a key, a flag byte of 1 or 2 naming the vector
// present, and 12 bytes of floats.
const std::vector<std::uint8_t> kTwoSetupBytes = test::hex(R"(
  4B 54 4F 4D  01 00 00 00                  # magic "KTOM", version 1
  02 00 00 00                               # two setup defaults, ascending
  11 00 00 02  11 00 00 09
  12 00 00 02  12 00 00 09
  01 00 00 00                               # one table
  11 00 00 09  03 00 00 80  02 00 00 00     # table_id, default_style, two cycles
  05 00 03 00  01  00 00 80 3F 00 00 00 00 00 00 00 00   # velocity (1, 0, 0)
  0D 00 03 00  02  00 00 00 00 00 00 00 00 00 00 C0 3F   # omega (0, 0, 1.5)
)");

TEST(MotionKinematics, WritesTheTwoSetupAssetInAscendingOrder) {
  ASSERT_EQ(kTwoSetupBytes.size(), 78u);
  EXPECT_EQ(test::written(two_setup_asset()), kTwoSetupBytes);
  auto packed = two_setup_asset().pack();
  ASSERT_TRUE(packed);
  EXPECT_EQ(*packed, kTwoSetupBytes);
}

TEST(MotionKinematics, ReadsTheTwoSetupAssetAndLooksUpCycles) {
  Reader r(kTwoSetupBytes);
  auto asset = MotionKinematics::read(r);
  ASSERT_TRUE(asset) << asset.error().to_string();
  EXPECT_EQ(r.pos(), 78u);
  EXPECT_EQ(*asset, two_setup_asset());
  EXPECT_EQ(asset->magic, MotionKinematics::MAGIC);
  EXPECT_EQ(asset->version, 1u);
  EXPECT_EQ(asset->setup_defaults.at(0x02000011), 0x09000011u);

  struct Case {
    std::uint32_t table, style, motion;
    const MotionCommandKinematics* expected;
  };
  // Style 3 with motion 0x45000005 reaches the cycle keyed 0x00030005, so the motion's top byte
  // takes no part in the key. Motion 0x44000007 gives key 0x00030007, which is absent, and an
  // unknown table yields null.
  const Case cases[] = {
      {0x09000011, 3, 0x45000005, &kWalk},
      {0x09000011, 0x80000003, 0x45000005, &kWalk},  // the style's upper half is lost
      {0x09000011, 3, 0x6500000D, &kTurn},
      {0x09000011, 3, 0x44000007, nullptr},
      {0x09000011, 0, 0x00030005, &kWalk},  // motion bits 16-19 overlap the style's low bits
      {0x09000099, 3, 0x45000005, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.table << " " << c.style << " " << c.motion);
    const MotionCommandKinematics* found = asset->cycle_kinematics(c.table, c.style, c.motion);
    if (c.expected == nullptr) {
      EXPECT_EQ(found, nullptr);
    } else {
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(*found, *c.expected);
    }
  }
}

TEST(MotionKinematics, EmptyValueIsSixteenBytes) {
  // A default asset still writes the magic and version 1, followed by zero setup and table counts.
  EXPECT_EQ(test::written(MotionKinematics{}),
            test::hex("4B 54 4F 4D  01 00 00 00  00 00 00 00  00 00 00 00"));
}

TEST(MotionKinematics, ForeignMarkerFlagBitsAndRepeatedKeysReadByTheSameLayout) {
  const auto bytes = test::hex(R"(
    00 00 00 00  07 00 00 00                # another marker and version: not refused
    02 00 00 00  01 00 00 02 01 00 00 09  01 00 00 02 02 00 00 09   # setup 1 repeated
    02 00 00 00                             # two tables with the same id
    05 00 00 09  00 00 00 00  01 00 00 00  AA 00 00 00  03  00 00 80 3F 00 00 00 00 00 00 00 00
                                                            00 00 00 00 00 00 00 00 00 00 80 3F
    05 00 00 09  01 00 00 00  02 00 00 00
      01 00 00 00  FC                       # flag byte 0xFC: no vector
      01 00 00 00  00                       # repeated key, flag byte 0
  )");
  // Neither the magic nor the version is checked on reading. The later setup value 0x09000002
  // replaces the earlier one, and the second table with id 0x09000005 replaces the first, keeping
  // only its cycle key 1.
  Reader r(bytes);
  auto asset = MotionKinematics::read(r);
  ASSERT_TRUE(asset) << asset.error().to_string();
  EXPECT_EQ(r.pos(), bytes.size());
  EXPECT_EQ(asset->magic, 0u);
  EXPECT_EQ(asset->version, 7u);
  EXPECT_EQ(asset->setup_defaults.at(0x02000001), 0x09000002u);
  ASSERT_EQ(asset->tables.size(), 1u);
  const TableKinematics& table = asset->tables.at(0x09000005);
  EXPECT_EQ(table.default_style, 1u);
  EXPECT_EQ(table.cycles, (HashMap<std::uint32_t, MotionCommandKinematics>{{1, {}}}));
  // A cycle without vectors is written back as 5 bytes with flag byte 0.
  const auto out = test::written(*asset);
  // 41 bytes: the header, the setup count and one setup, the table count, one table header and one
  // five-byte cycle.
  EXPECT_EQ(out.size(), 4 + 4 + 4 + 8 + 4 + 12 + 5u);
  EXPECT_EQ(std::vector<std::uint8_t>(out.end() - 5, out.end()), test::hex("01 00 00 00 00"));
}

TEST(MotionKinematics, RoundTripsAndWritesTheSameBytesWhateverTheMapOrder) {
  MotionKinematics v;
  v.magic = 0x12345678;
  v.version = 9;
  // Keys are inserted in descending order, and the values -0.0f and 1e-30f must come back with the
  // same bytes.
  for (std::uint32_t i = 40; i > 0; --i) v.setup_defaults[0x02000000 + i * 7919] = 0x09000000 + i;
  for (std::uint32_t t = 5; t > 0; --t) {
    TableKinematics& table = v.tables[0x09000000 + t];
    table.table_id = 0x09000000 + t;
    table.default_style = 0x80000000 + t;
    for (std::uint32_t c = 30; c > 0; --c) {
      MotionCommandKinematics k;
      if (c % 2) k.velocity = Vector3{static_cast<float>(c), -0.0f, 1e-30f};
      if (c % 3) k.omega = Vector3{0, static_cast<float>(t), -2.5f};
      table.cycles[(t << 16) | c] = k;
    }
  }
  const auto once = test::written(v);
  auto back = MotionKinematics::unpack(once);
  ASSERT_TRUE(back) << back.error().to_string();
  EXPECT_EQ(*back, v);
  EXPECT_EQ(test::written(*back), once);

  MotionKinematics rebuilt;  // the same content inserted in another order
  rebuilt.magic = v.magic;
  rebuilt.version = v.version;
  // Reserving changes the bucket count, so iteration order may differ, yet the written bytes must
  // still match.
  rebuilt.setup_defaults.reserve(1000);
  for (const auto& [k, x] : v.setup_defaults) rebuilt.setup_defaults.emplace(k, x);
  for (const auto& [k, x] : v.tables) rebuilt.tables.emplace(k, x);
  EXPECT_EQ(test::written(rebuilt), once);
}

TEST(MotionKinematics, WritesTheTableIdFieldRatherThanItsKey) {
  MotionKinematics v;
  // The map key and table_id differ; the written table carries 0x09000002, and reading keys the
  // table by that value.
  v.tables[0x09000001] = TableKinematics{.table_id = 0x09000002, .default_style = 0, .cycles = {}};
  const auto bytes = test::written(v);
  EXPECT_EQ(bytes, test::hex("4B 54 4F 4D 01 00 00 00 00 00 00 00 01 00 00 00 "
                             "02 00 00 09 00 00 00 00 00 00 00 00"));
  auto back = MotionKinematics::unpack(bytes);
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->tables.contains(0x09000002));
}

TEST(MotionKinematics, TruncatedAssetsFail) {
  struct Case {
    std::size_t cut;
    std::vector<std::string> context;
  };
  // Offsets against the 78 fixed bytes: 0 and 6 in the header, 10 in the setup count, 17 in the
  // first setup value, 30 in the table count, 36 at the default style, 42 in the cycle count, 47
  // and 48 in the first cycle's key and flag, 50 in its x. Cuts 72 and 77 fall in the second
  // cycle's y and z, which start at 70 and 74. Only reads inside a Vector3 add a context frame.
  const Case cases[] = {
      {0, {}},
      {6, {}},
      {10, {}},
      {17, {}},
      {30, {}},
      {36, {}},
      {42, {}},
      {47, {}},  // a cycle key
      {48, {}},  // its flag byte
      {50, {"x in Vector3"}},
      {72, {"y in Vector3"}},
      {77, {"z in Vector3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cut);
    test::expect_cut_short(kTwoSetupBytes, c.cut, MotionKinematics::read, c.context);
  }
}

TEST(MotionKinematics, ImplausibleCountsFailWhenTheBytesRunOut) {
  // Counts of 0xFFFFFFFF are not refused up front; each read fails only when the bytes run out.
  const auto huge_setups = test::hex("4B 54 4F 4D 01 00 00 00 FF FF FF FF 01 00 00 02");
  const auto huge_tables = test::hex("4B 54 4F 4D 01 00 00 00 00 00 00 00 FF FF FF FF");
  const auto huge_cycles = test::hex(
      "4B 54 4F 4D 01 00 00 00 00 00 00 00 01 00 00 00 01 00 00 09 00 00 00 00 FF FF FF FF");
  for (const auto* bytes : {&huge_setups, &huge_tables, &huge_cycles}) {
    auto asset = MotionKinematics::unpack(*bytes);
    ASSERT_FALSE(asset);
    test::expect_unexpected_end(asset.error(), {});
  }
}

}  // namespace
}  // namespace quarnell::dat
