/*
 * Decodes a hand-written SceneDesc of two scene types, checking that stb_index reads as signed (FF
 * FF FF FF becomes -1) and that the reader stops at the last byte. It then checks that every
 * truncation, and an oversized scene count, end in the unexpected-end error.
 */
#include "quarnell/dat/file_type/scene_desc.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "file_type/region_test_support.hpp"
#include "support/bytes.hpp"

namespace quarnell::dat {
namespace {

using test::expect_unexpected_end;

// Two scene types, bound to table 0 and to none.
const auto kTwoSceneTypes = test::hex(R"(
  02 00 00 00                # scene_types
  00 00 00 00                # stb_index 0
  02 00 00 00                # scenes
  01 00 00 12  02 00 00 12
  ff ff ff ff                # stb_index -1
  00 00 00 00                # no scenes
)");

TEST(SceneDesc, ReadsSignedIndicesAndScenes) {
  Reader r(kTwoSceneTypes);
  const SceneDesc scene = SceneDesc::unpack(r).value();
  EXPECT_EQ(scene.scene_types, (std::vector<SceneType>{{0, {0x12000001, 0x12000002}}, {-1, {}}}));
  EXPECT_EQ(r.pos(), kTwoSceneTypes.size());
}

TEST(SceneDesc, EveryCutShortDescriptionFails) {
  test::expect_every_cut_fails<SceneDesc>(kTwoSceneTypes);
  // One scene type with index -1 and a scene count of 0xFFFFFFFF: reading the second scene id runs
  // past the 16 bytes.
  const auto huge = test::hex("01 00 00 00  ff ff ff ff  ff ff ff ff  01 00 00 00");
  Reader r(huge);
  expect_unexpected_end(SceneDesc::unpack(r));
}

}  // namespace
}  // namespace quarnell::dat
