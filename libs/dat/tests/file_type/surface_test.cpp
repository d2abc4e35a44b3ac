/*
 * Checks Surface and SurfaceTexture decoding on hand-built little-endian bytes. A Surface's type
 * word decides whether a colour or a pair of texture references follows, and three floats come
 * after either. A SurfaceTexture is an id, two unknown fields and a counted list of texture ids.
 * The failure tests cut records short at each field. They compare the root error and the chain of
 * field names the decoder wraps around it.
 */
#include "quarnell/dat/file_type/surface.hpp"

#include <gtest/gtest.h>

#include "quarnell/dat/file_type/surface_texture.hpp"
#include "support/bytes.hpp"
#include "support/field_path.hpp"

namespace quarnell::dat {
namespace {

using test::Bytes;
using Lines = std::vector<std::string>;

TEST(Surface, SolidAndTexturedBranches) {
  const Surface solid =
      Surface::unpack(Bytes().u32(1).u32(0xFF8B6442).f32(0.0f).f32(0.25f).f32(0.75f).take()).value();
  EXPECT_EQ(solid.surface_type, 1u);
  EXPECT_EQ(solid.color_value, 0xFF8B6442u);
  EXPECT_EQ(solid.texture_refs, std::nullopt);
  EXPECT_EQ(solid.translucency, 0.0f);
  EXPECT_EQ(solid.luminosity, 0.25f);
  EXPECT_EQ(solid.diffuse, 0.75f);

  // The trailing 0xEE after diffuse is left unread: unpack succeeds without consuming the whole
  // buffer.
  const Surface textured = Surface::unpack(
      Bytes().u32(2).u32(0x06001000).u32(0x04001000).f32(0.1f).f32(0.2f).f32(0.3f).u8(0xEE).take())
                               .value();
  EXPECT_EQ(textured.texture_refs, (TextureRefs{0x06001000, 0x04001000}));
  EXPECT_EQ(textured.color_value, std::nullopt);
  EXPECT_EQ(textured.diffuse, 0.3f);

  // Only bits 0x2 and 0x4 choose the branch.
  for (std::uint32_t type : {0x0u, 0x1u, 0x10u, 0x11u, 0x2u, 0x3u, 0x4u, 0x40000006u}) {
    SCOPED_TRACE(type);
    // Twenty-four bytes fit either branch. A textured type reads both identifiers and three zero
    // floats. A solid type takes 0x06002222 as the colour and reads its floats from the next
    // twelve bytes, leaving four unread.
    const auto bytes = Bytes().u32(type).u32(0x06002222).u32(0x04003333).zeros(12).take();
    const Surface s = Surface::unpack(bytes).value();
    // 0x3 has only bit 0x2 and 0x40000006 has both bits, yet each takes the textured branch, while
    // 0x10 and 0x11 stay solid.
    if (type & 0x6) {
      EXPECT_EQ(s.texture_refs, (TextureRefs{0x06002222, 0x04003333}));
    } else {
      EXPECT_EQ(s.color_value, 0x06002222u);
    }
  }
}

TEST(Surface, FailuresNameTheFieldThatDidNotFit) {
  const auto solid = Bytes().u32(1).u32(0x80FF0000).f32(0).f32(0).f32(0).take();
  const auto textured = Bytes().u32(2).u32(0x05000001).u32(0).f32(0).f32(0).f32(0).take();
  auto cut = [](const std::vector<std::uint8_t>& b, std::size_t n) {
    return std::vector<std::uint8_t>(b.begin(), b.begin() + n);
  };
  // Each cut stops one byte short of the field named: 3 of surface_type's 4 bytes, 7 of the first
  // eight, and so on up to 19 of the solid record's 20.
  const std::pair<std::vector<std::uint8_t>, Lines> cases[] = {
      {cut(solid, 3), {"surface_type in Surface"}},
      {cut(solid, 7), {"color_value in Surface"}},
      {cut(solid, 11), {"translucency in Surface"}},
      {cut(solid, 15), {"luminosity in Surface"}},
      {cut(solid, 19), {"diffuse in Surface"}},
      {cut(textured, 7),
       {"orig_texture_id in TextureRefs",
        "texture_refs in Surface"}},
      {cut(textured, 8),
       {"orig_palette_id in TextureRefs",
        "texture_refs in Surface"}},
      {cut(textured, 23), {"diffuse in Surface"}},
  };
  for (const auto& [bytes, lines] : cases) {
    SCOPED_TRACE(bytes.size());
    auto result = Surface::unpack(bytes);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().root().to_string(), "failed to fill whole buffer");
    EXPECT_EQ(test::field_path(result.error()), lines);
  }
}

TEST(Surface, TypeBitNames) {
  EXPECT_EQ(surface_type_names(0), "");
  EXPECT_EQ(surface_type_names(0x08000008), "");  // unnamed bits only
  // Named bits are joined with " | ". Bits with no name are left out, so a word holding only such
  // bits gives an empty string.
  EXPECT_EQ(surface_type_names(0x80010112), "Base1Image | Translucent | Alpha | Additive | Perspective");
}

TEST(SurfaceTexture, Unpacks) {
  const auto bytes = Bytes()
                         .u32(0x05001234)  // id
                         .i32(-5)          // unknown_int
                         .u8(7)            // unknown_byte
                         .i32(3)           // count, at byte 9
                         .u32(0x06001000).u32(0x06001001).u32(0x06001002)
                         .take();
  const SurfaceTexture st = SurfaceTexture::unpack(bytes).value();
  EXPECT_EQ(st.id, 0x05001234u);
  EXPECT_EQ(st.unknown_int, -5);
  EXPECT_EQ(st.unknown_byte, 7);
  EXPECT_EQ(st.textures, (std::vector<std::uint32_t>{0x06001000, 0x06001001, 0x06001002}));
  // A count of zero gives an empty list, with nothing read after the count.
  EXPECT_TRUE(SurfaceTexture::unpack(Bytes().u32(1).i32(0).u8(0).i32(0).take()).value().textures.empty());
}

TEST(SurfaceTexture, Failures) {
  const auto header = Bytes().u32(0x05000001).i32(0).u8(0).i32(2).u32(0x06000001).take();
  auto cut = [&](std::size_t n) { return std::vector<std::uint8_t>(header.begin(), header.begin() + n); };
  struct Case {
    std::vector<std::uint8_t> bytes;
    std::string message;
    std::string field;
  };
  // Cuts at 9 and 12 both fail on the count, which sits at bytes 9 to 12, and the full header
  // declares two ids but holds one. All three report the textures field with no inner field name
  // added.
  const Case cases[] = {
      {cut(3), "failed to fill whole buffer", "id"},
      {cut(7), "failed to fill whole buffer", "unknown_int"},
      {cut(8), "failed to fill whole buffer", "unknown_byte"},
      {cut(9), "failed to fill whole buffer", "textures"},
      {cut(12), "failed to fill whole buffer", "textures"},
      {header, "failed to fill whole buffer", "textures"},  // one of two identifiers
      {Bytes().u32(1).i32(0).u8(0).i32(-1).take(), "count -1 out of range of usize at 0x9", "textures"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes.size());
    auto result = SurfaceTexture::unpack(c.bytes);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().root().to_string(), c.message);
    EXPECT_EQ(test::field_path(result.error()),
              Lines{c.field + " in SurfaceTexture"});
  }
}

}  // namespace
}  // namespace quarnell::dat
