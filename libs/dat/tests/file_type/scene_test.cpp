/*
 * Checks the 76-byte placement layout of ObjectDesc field by field, and Scene decoding built on
 * it: an 8-byte header of id and object count followed by that many placements. The scene helper
 * builds records with zeroed placements. Tests patch single words, decode, and compare the reader
 * position with 8 + 76 per object. The truncation cases expect the error at the start of the field
 * being read, with the enclosing field names as context.
 */
#include "quarnell/dat/file_type/scene.hpp"

#include <gtest/gtest.h>

#include "quarnell/dat/file_type/object_desc.hpp"
#include "support/bytes.hpp"
#include "support/records.hpp"

namespace quarnell::dat {
namespace {

using test::Bytes;
using test::hex;

// A scene of placements with the given object ids, each followed by 72 zero bytes.
std::vector<std::uint8_t> scene(std::uint32_t id, std::initializer_list<std::uint32_t> objects) {
  // Each placement is the object id plus 72 zero bytes, 76 in all, so n objects give 8 + 76·n
  // bytes.
  Bytes b;
  b.u32(id).u32(static_cast<std::uint32_t>(objects.size()));
  for (const std::uint32_t object : objects) b.u32(object).zeros(72);
  return b.take();
}

TEST(ObjectDesc, DecodesEveryFieldInItsSlot) {
  const auto bytes = hex(R"(
    34 12 00 01                                         # object_id 0x01001234
    00 00 80 3F  00 00 00 40  00 00 40 40               # origin (1, 2, 3)
    00 00 00 3F  00 00 80 3E  00 00 00 3E  00 00 80 3D  # orientation 0.5, 0.25, 0.125, 0.0625
    00 00 40 3F  00 00 20 41  00 00 30 41  66 66 66 3F  # 0.75, 10, 11, 0.9
    CD CC 8C 3F  DB 0F 49 40  CD CC CC 3D  66 66 66 3F  # 1.1, 3.1415927, 0.1, 0.9
    AA AA AA AA  BB BB BB BB  CC CC CC CC  EE           # the three integers, then the next byte
  )");
  Reader r(bytes);
  const ObjectDesc desc = ObjectDesc::unpack(r).value();
  // The trailing EE byte stays unread, which shows the stored size ends after the three integers:
  // 4 + 12 + 16 + 32 + 12 = 76.
  EXPECT_EQ(r.pos(), ObjectDesc::kStoredSize);
  EXPECT_EQ(desc.object_id, 0x01001234u);
  EXPECT_EQ(desc.frame.origin, (Vector3{1.0f, 2.0f, 3.0f}));
  EXPECT_EQ(desc.frame.orientation, (Quaternion{0.5f, 0.25f, 0.125f, 0.0625f}));
  EXPECT_EQ(desc.float_params,
            (std::array<float, 8>{0.75f, 10.0f, 11.0f, 0.9f, 1.1f, 3.1415927f, 0.1f, 0.9f}));
  EXPECT_EQ(desc.int_params, (std::array<std::uint32_t, 3>{0xAAAAAAAA, 0xBBBBBBBB, 0xCCCCCCCC}));
}

TEST(Scene, DecodesItsPlacementsInOrder) {
  const auto empty = scene(0x120007AB, {});
  Reader r(empty);
  EXPECT_EQ(Scene::unpack(r).value(), (Scene{0x120007AB, {}}));
  EXPECT_EQ(r.pos(), 8u);

  auto one = scene(0x12000042, {0x0100AAAA});
  Bytes patched;
  // Offset 80 is 8 header + 4 id + 28 frame + 32 floats + 8, the last of the three integers, read
  // back below.
  patched.raw(one).put_u32_at(80, 0xDEADBEEF);
  Reader r1(patched.bytes());
  const Scene single = Scene::unpack(r1).value();
  EXPECT_EQ(r1.pos(), 84u);
  ASSERT_EQ(single.objects.size(), 1u);
  EXPECT_EQ(single.objects[0].object_id, 0x0100AAAAu);
  EXPECT_EQ(single.objects[0].frame.origin.x, 0.0f);
  EXPECT_EQ(single.objects[0].float_params[0], 0.0f);
  EXPECT_EQ(single.objects[0].int_params[2], 0xDEADBEEFu);

  const auto three = scene(0x12000500, {0x01000001, 0x01000002, 0x01000003});
  // 8 + 3 × 76 = 236.
  ASSERT_EQ(three.size(), 236u);
  Reader r3(three);
  const Scene many = Scene::unpack(r3).value();
  EXPECT_EQ(r3.pos(), 236u);
  ASSERT_EQ(many.objects.size(), 3u);
  for (std::uint32_t i = 0; i < 3; ++i) EXPECT_EQ(many.objects[i].object_id, 0x01000001u + i);
}

TEST(Scene, CutShortFailsWhereThePlacementEnds) {
  const auto bytes = scene(0x12000500, {0x01000001, 0x01000002, 0x01000003});
  const auto read = [](Reader& r) { return Scene::unpack(r); };
  // The third placement begins after the header and two placements: 8 + 152 = 160.
  const std::uint64_t third = 8 + 2 * 76;
  struct Case {
    std::uint64_t cut;
    std::vector<std::string> context;
    std::uint64_t position;
  };
  // Each case cuts the record after cut bytes and expects the given context and error position. A
  // cut inside the origin's y reports third + 4, where the frame begins; a cut inside a plain
  // field reports that field's first byte.
  const Case cases[] = {
      {2, {}, 0},                                                    // id
      {third + 2, {}, third},                                        // object_id
      {third + 10, {"y in Vector3", "origin in Frame"}, third + 4},  // inside the frame
      {third + 42, {}, third + 40},                                  // third float
      {third + 75, {}, third + 72},                                  // last integer
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cut);
    test::expect_cut_short(bytes, c.cut, read, c.context, c.position);
  }
  // An object count far beyond the bytes fails at the first missing placement.
  const auto huge = Bytes().u32(0x12000001).u32(0xFFFFFFFF).zeros(80).take();
  // The 80 bytes after the header hold one placement and the id of a second, so decoding fails
  // inside the second placement's frame.
  EXPECT_FALSE(Scene::unpack(huge).has_value());
}

}  // namespace
}  // namespace quarnell::dat
