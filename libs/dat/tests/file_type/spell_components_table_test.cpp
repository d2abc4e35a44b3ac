/*
 * Tests SpellComponentsTable::read. The record is a table id, a u16 count and a u16 bucket count,
 * followed by u32-keyed SpellComponent entries. Each entry's scrambled name and text are aligned
 * to 4 bytes counted from the record's first byte. add_component and table_header build the bytes.
 * The tests check alignment for several name lengths, that a repeated id keeps the later
 * component, and that a failure names its field path and rewinds the reader.
 */
#include "quarnell/dat/file_type/spell_components_table.hpp"

#include <gtest/gtest.h>

#include "support/bytes.hpp"
#include "support/field_path.hpp"
#include "support/scrambled_text.hpp"

namespace quarnell::dat {
namespace {

constexpr std::uint32_t kTableId = 0x0E00000F;

// Appends one component; its texts align to 4 counted from the record's first byte.
void add_component(test::Bytes& b, std::string_view name, std::string_view text, float cdm) {
  // The name goes through test::scrambled, which is expected to produce the on-disk encoding that
  // read decodes back to plain text.
  b.raw(test::scrambled(name)).align(4);
  b.u32(3)              // category
      .u32(0x06002A1B)  // icon_did
      .u32(2)           // ty
      .u32(0x13000001)  // gesture
      .f32(1.25f);      // time
  b.raw(test::scrambled(text)).align(4);
  b.f32(cdm);
}

test::Bytes table_header(std::uint16_t count) {
  // The trailing u16 32 is the bucket count. The chain returns a reference into the temporary, so
  // std::move moves it out.
  return std::move(test::Bytes().u32(kTableId).u16(count).u16(32));
}

TEST(SpellComponentsTable, EmptyTableDecodes) {
  // 8 bytes: the id, then a zero count and a zero bucket count.
  const auto bytes = test::hex("0F 00 00 0E  00 00 00 00");
  Reader r(bytes);
  auto table = SpellComponentsTable::read(r);
  ASSERT_TRUE(table);
  EXPECT_EQ(table->id, kTableId);
  EXPECT_TRUE(table->components.empty());
}

TEST(SpellComponentsTable, DecodesComponentsWithAlignedTexts) {
  // The first name starts at 12: "Lead" ends at 18 and skips 2, "Lead Scarab" ends at 25 and skips
  // 3, "Ab" ends at 16 and skips nothing. The second component starts wherever the first ended.
  for (std::string name : {"Lead", "Lead Scarab", "Ab", ""}) {
    SCOPED_TRACE(name);
    auto b = table_header(2);
    // The key occupies 8..12, so the first name starts at 12.
    b.u32(7);
    add_component(b, name, "Scarab text.", 0.5f);
    b.u32(8);
    // An empty text still has to decode and leave the reader aligned for cdm.
    add_component(b, "Powdered Quartz", "", -1.0f);
    const auto bytes = b.take();
    Reader r(bytes);
    auto table = SpellComponentsTable::read(r);
    ASSERT_TRUE(table) << table.error().to_string();
    // Ending exactly at the buffer size shows that the padding after each text was consumed and
    // nothing more.
    EXPECT_EQ(r.pos(), bytes.size());
    const SpellComponent& first = table->components.at(7);
    EXPECT_EQ(first.name, name);
    EXPECT_EQ(first.category, 3u);
    EXPECT_EQ(first.icon_did, 0x06002A1Bu);
    EXPECT_EQ(first.ty, 2u);
    EXPECT_EQ(first.gesture, 0x13000001u);
    EXPECT_EQ(first.time, 1.25f);
    EXPECT_EQ(first.text, "Scarab text.");
    EXPECT_EQ(first.cdm, 0.5f);
    EXPECT_EQ(table->components.at(8).name, "Powdered Quartz");
    EXPECT_EQ(table->components.at(8).cdm, -1.0f);
  }
}

TEST(SpellComponentsTable, RepeatedIdKeepsTheLaterComponent) {
  auto b = table_header(2);
  b.u32(7);
  add_component(b, "first", "", 1.0f);
  b.u32(7);
  add_component(b, "second", "", 2.0f);
  const auto bytes = b.take();
  Reader r(bytes);
  auto table = SpellComponentsTable::read(r);
  ASSERT_TRUE(table);
  // The second component with key 7 overwrites the first, leaving one map entry.
  ASSERT_EQ(table->components.size(), 1u);
  EXPECT_EQ(table->components.at(7).name, "second");
}

TEST(SpellComponentsTable, FailuresNameTheFieldPathAndRewind) {
  auto one = table_header(1);
  one.u32(7);
  add_component(one, "Lead", "text", 0.5f);
  const std::vector<std::uint8_t> whole = one.take();
  // cut removes that many bytes from the end. The intact record is 52 bytes, with the text at
  // 40..48 (padding included), cdm at 48..52 and time at 36..40.
  auto cut = [&](std::size_t drop) {
    return std::vector<std::uint8_t>(whole.begin(), whole.end() - drop);
  };
  struct Case {
    std::string name;
    std::vector<std::uint8_t> bytes;
    std::vector<std::string> path;
  };
  const Case cases[] = {
      {"no id", test::hex("0F 00"), {"id in SpellComponentsTable"}},
      {"cut inside cdm", cut(1), {"cdm in SpellComponent", "components in SpellComponentsTable"}},
      {"cut inside the text",
       cut(4 + 2 + 2),
       {"text in SpellComponent", "components in SpellComponentsTable"}},
      {"cut inside time",
       cut(4 + 8 + 2),
       {"time in SpellComponent", "components in SpellComponentsTable"}},
      {"cut inside the bucket count",
       test::hex("0F 00 00 0E  01 00 00"),
       {"components in SpellComponentsTable"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reader r(c.bytes);
    auto table = SpellComponentsTable::read(r);
    ASSERT_FALSE(table);
    // Every case is a root I/O error, with the same message.
    EXPECT_EQ(table.error().root().kind(), RecordError::Kind::Io);
    EXPECT_EQ(table.error().root().to_string(), "failed to fill whole buffer");
    EXPECT_EQ(test::field_path(table.error()), c.path);
    EXPECT_EQ(r.pos(), 0u);
  }
}

}  // namespace
}  // namespace quarnell::dat
