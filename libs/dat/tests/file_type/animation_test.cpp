/*
 * Tests Animation decoding through read() on a Reader and unpack() on a whole byte vector. A
 * 16-byte header of id, flag word, part count and frame count comes first. When bit 0 of the flag
 * word is set, one position frame per animation frame follows. Then, for each animation frame,
 * there is an AnimationFrame of num_parts part frames and its hooks. The tests check truncation
 * context at known offsets, hook errors passed through, and counts far beyond the data.
 */
#include "quarnell/dat/file_type/animation.hpp"

#include <gtest/gtest.h>

#include "support/bytes.hpp"
#include "support/records.hpp"

namespace quarnell::dat {
namespace {

constexpr Quaternion kIdentity{1, 0, 0, 0};

// Writes 28 bytes: origin x, y, z, then orientation w, x, y, z.
void add_frame(test::Bytes& b, Vector3 origin, Quaternion orientation = kIdentity) {
  b.f32(origin.x).f32(origin.y).f32(origin.z);
  b.f32(orientation.w).f32(orientation.x).f32(orientation.y).f32(orientation.z);
}

// The 76-byte animation: one part, one frame, a position frame and no hooks.
std::vector<std::uint8_t> one_frame_animation() {
  // A 16-byte header, a 28-byte position frame, a 28-byte part frame and a 4-byte hook count make
  // 76 bytes.
  test::Bytes b;
  b.u32(0x03001234).u32(1).u32(1).u32(1);  // id, flag word, num_parts, num_frames
  add_frame(b, {1, 2, 3});                 // position frame
  add_frame(b, {0, 0, 0});                 // the part's frame
  b.u32(0);                                // no hooks
  return b.take();
}

TEST(Animation, DecodesTheOneFrameAnimation) {
  const auto bytes = one_frame_animation();
  ASSERT_EQ(bytes.size(), 76u);
  Reader r(bytes);
  auto anim = Animation::read(r);
  ASSERT_TRUE(anim) << anim.error().to_string();
  EXPECT_EQ(r.pos(), 76u);
  EXPECT_EQ(anim->id, 0x03001234u);
  EXPECT_EQ(anim->flags, 1u);
  EXPECT_EQ(anim->num_parts, 1u);
  EXPECT_EQ(anim->num_frames, 1u);
  // There is one position frame per animation frame, so num_frames 1 gives one.
  EXPECT_EQ(anim->pos_frames, (std::vector<Frame>{{{1, 2, 3}, kIdentity}}));
  ASSERT_EQ(anim->part_frames.size(), 1u);
  EXPECT_EQ(anim->part_frames[0].frames, (std::vector<Frame>{{{0, 0, 0}, kIdentity}}));
  EXPECT_TRUE(anim->part_frames[0].hooks.empty());
}

// The decoded flags keep only bit 0, so 0xFFFFFFFE decodes to 0 and 3 decodes to 1.
TEST(Animation, OnlyBitZeroOfTheFlagWordAnnouncesPositionFrames) {
  for (const std::uint32_t word : {0u, 0xFFFFFFFEu, 1u, 3u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(word);
    const bool has_pos_frames = (word & 1) != 0;
    test::Bytes b;
    // Two parts and one frame give a single AnimationFrame holding both part frames. frames[1] is
    // the second one written.
    b.u32(0x03000001).u32(word).u32(2).u32(1);
    if (has_pos_frames) add_frame(b, {9, 9, 9});
    add_frame(b, {1, 0, 0});  // part frames start at 16 without position frames
    add_frame(b, {2, 0, 0});
    b.u32(0);
    auto anim = Animation::unpack(b.take());
    ASSERT_TRUE(anim) << anim.error().to_string();
    EXPECT_EQ(anim->flags, has_pos_frames ? 1u : 0u);
    EXPECT_EQ(anim->pos_frames.size(), has_pos_frames ? 1u : 0u);
    ASSERT_EQ(anim->part_frames.size(), 1u);
    EXPECT_EQ(anim->part_frames[0].frames[1].origin, (Vector3{2, 0, 0}));
  }
}

TEST(Animation, EmptyCountsAndHooksOnlyFrames) {
  // With 0 frames neither position nor part frames are read, even though bit 0 is set, so the
  // 0xAAAA word at 16 is left alone.
  const auto header_only = test::Bytes().u32(0x03000002).u32(1).u32(5).u32(0).u32(0xAAAA).take();
  Reader r(header_only);
  auto empty = Animation::read(r);
  ASSERT_TRUE(empty);
  EXPECT_EQ(r.pos(), 16u);  // the bytes after the record stay unread
  EXPECT_TRUE(empty->pos_frames.empty() && empty->part_frames.empty());

  test::Bytes b;
  // With zero parts, each of the two frames is only a hook count and its hooks.
  b.u32(0x03000003).u32(0).u32(0).u32(2);  // no parts, two frames
  b.u32(1).u32(1).u32(0).u32(0x11);        // one hook: type 1, 4-byte payload
  b.u32(0);                                // no hooks
  auto hooks_only = Animation::unpack(b.take());
  ASSERT_TRUE(hooks_only) << hooks_only.error().to_string();
  ASSERT_EQ(hooks_only->part_frames.size(), 2u);
  EXPECT_TRUE(hooks_only->part_frames[0].frames.empty());
  ASSERT_EQ(hooks_only->part_frames[0].hooks.size(), 1u);
  EXPECT_EQ(hooks_only->part_frames[0].hooks[0].payload, test::hex("11 00 00 00"));
  EXPECT_TRUE(hooks_only->part_frames[1].hooks.empty());
}

TEST(Animation, ShortRecordsAndBadHooksFailWithTheFrameReadersErrors) {
  test::Bytes b;
  b.u32(0x03000004).u32(1).u32(1).u32(1);
  add_frame(b, {1, 2, 3});     // 16: position frame
  add_frame(b, {4, 5, 6});     // 44: part frame
  b.u32(1);                    // 72: one hook
  b.u32(13).u32(0).zeros(40);  // 76: type 13, 40-byte payload
  const auto bytes = b.take();
  ASSERT_TRUE(Animation::unpack(bytes));
  struct Case {
    std::size_t cut;
    std::vector<std::string> context;
  };
  // The cut at 34 lands in the position frame's orientation: its origin fills 16 to 27, w 28 to
  // 31, and x 32 to 35. The cut at 50 lands in the part frame's origin y, at 48 to 51. The cut at
  // 100 falls inside the 40-byte payload at 84 to 123.
  const Case cases[] = {
      {2, {}},
      {14, {}},
      {18, {"x in Vector3", "origin in Frame"}},
      {34, {"x in Quaternion", "orientation in Frame"}},
      {50, {"y in Vector3", "origin in Frame"}},
      {74, {}},   // the hook count
      {80, {}},   // the second word
      {100, {}},  // the payload
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cut);
    test::expect_cut_short(bytes, c.cut, Animation::read, c.context);
  }

  // Byte 76 is the low byte of the hook type word, so the type becomes 27. message() holds the
  // text without the position that to_string() appends.
  auto bad = bytes;
  bad[76] = 27;  // hook type 27
  auto anim = Animation::unpack(bad);
  ASSERT_FALSE(anim);
  EXPECT_EQ(anim.error().kind(), RecordError::Kind::Rejected);
  EXPECT_EQ(anim.error().message(), "Unsupported AnimationHook type: 0x0000001B");
}

// With both counts at 0xFFFFFFFF and only 64 bytes left, the root of the error chain is the
// end-of-input error, whether or not position frames are announced.
TEST(Animation, ImplausibleCountsFailWhenTheBytesRunOut) {
  for (const std::uint32_t flags : {0u, 1u}) {
    const auto bytes =
        test::Bytes().u32(0x03000005).u32(flags).u32(0xFFFFFFFF).u32(0xFFFFFFFF).zeros(64).take();
    auto anim = Animation::unpack(bytes);
    ASSERT_FALSE(anim);
    EXPECT_EQ(anim.error().root().to_string(), "failed to fill whole buffer");
  }
}

}  // namespace
}  // namespace quarnell::dat
