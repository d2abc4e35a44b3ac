/*
 * Tests decoding of graphics object degrade info: an id and a u32 count, followed by 20-byte
 * entries. Each entry holds an object id, a degrade mode, and minimum, ideal and maximum
 * distances. A 48-byte record with two entries under the same object id checks that entries keep
 * their stored order. Truncating at each field checks the reported field path.
 */
#include "quarnell/dat/file_type/degrade_info.hpp"

#include <gtest/gtest.h>

#include "support/bytes.hpp"
#include "support/records.hpp"

namespace quarnell::dat {
namespace {

using test::hex;

const std::vector<std::uint8_t> kDegrades = hex(R"(
  01 00 00 11  02 00 00 00                                  # id 0x11000001, 2 entries
  6A 37 00 01  01 00 00 00  00 00 20 41 00 00 C8 41 00 00 48 42  # 0x0100376A mode 1: 10, 25, 50
  6A 37 00 01  01 00 00 00  00 00 C8 41 00 00 48 42 00 00 C8 42  # 0x0100376A mode 1: 25, 50, 100
)");

TEST(GfxObjDegradeInfo, DecodesItsEntriesInOrder) {
  ASSERT_EQ(kDegrades.size(), 48u);
  Reader r(kDegrades);
  const GfxObjDegradeInfo info = GfxObjDegradeInfo::read(r).value();
  EXPECT_EQ(r.pos(), 48u);
  EXPECT_EQ(info.id, 0x11000001u);
  // Both entries share object id 0x0100376A yet remain two separate list items in stored order.
  EXPECT_EQ(info.degrades, (std::vector<GfxObjInfo>{{0x0100376A, 1, 10.0f, 25.0f, 50.0f},
                                                    {0x0100376A, 1, 25.0f, 50.0f, 100.0f}}));

  const auto empty = GfxObjDegradeInfo::unpack(hex("02 00 00 11  00 00 00 00")).value();
  EXPECT_EQ(empty.id, 0x11000002u);
  EXPECT_TRUE(empty.degrades.empty());
}

TEST(GfxObjDegradeInfo, CutShortRewindsToTheRecordStart) {
  struct Case {
    std::size_t cut;
    std::vector<std::string> context;
  };
  // Entry fields sit at 8, 12, 16, 20 and 24. Cut 28 lands exactly at the second entry, whose
  // missing object id fails with the same path as the first entry's would.
  const Case cases[] = {
      {2, {"id in GfxObjDegradeInfo"}},
      {6, {"num_degrades in GfxObjDegradeInfo"}},
      {10, {"gfx_obj_id in GfxObjInfo", "degrades in GfxObjDegradeInfo"}},
      {14, {"degrade_mode in GfxObjInfo", "degrades in GfxObjDegradeInfo"}},
      {18, {"min_dist in GfxObjInfo", "degrades in GfxObjDegradeInfo"}},
      {22, {"ideal_dist in GfxObjInfo", "degrades in GfxObjDegradeInfo"}},
      {26, {"max_dist in GfxObjInfo", "degrades in GfxObjDegradeInfo"}},
      {28, {"gfx_obj_id in GfxObjInfo", "degrades in GfxObjDegradeInfo"}},  // second entry
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cut);
    test::expect_cut_short(
        kDegrades, c.cut, [](Reader& r) { return GfxObjDegradeInfo::read(r); }, c.context, 0);
  }
}

}  // namespace
}  // namespace quarnell::dat
