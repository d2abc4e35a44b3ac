/*
 * Tests CharGen::read on hand-built records and on the table stored in a repository Vxa archive.
 * The helpers write fields in the order the decoder reads them. That order is an id and four
 * skipped bytes, then starter areas with names and 32-byte world positions, a skipped byte, and
 * heritage groups. Groups are keyed by word and hold templates and genders keyed by signed word,
 * and their object descriptions are padded to 4-byte boundaries counted from the buffer start. The
 * tests check every decoded field, later duplicate keys winning, the hair-style flag rule, and
 * truncation at chosen offsets and at every offset inside the groups.
 */
#include "quarnell/dat/file_type/char_gen.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "quarnell/dat/archive/resource.hpp"
#include "quarnell/dat/archive/vxa.hpp"
#include "support/bytes.hpp"
#include "support/data_locator.hpp"
#include "support/field_path.hpp"
#include "support/records.hpp"

namespace quarnell::dat {
namespace {

// A text of fewer than 128 bytes: a one-byte length, then the bytes.
void text(test::Bytes& b, std::string_view s) {
  // The length is a 7-bit encoded integer as in .NET BinaryReader. A value under 128 has its high
  // bit clear and so fits in this one byte.
  b.u8(static_cast<std::uint8_t>(s.size())).ascii(s);
}

// Filler bytes up to the next multiple of 4: a packed description skips them unread.
void pad(test::Bytes& b) { b.fill((4 - b.size() % 4) % 4, 0xEE); }

// A packed description that replaces part `part` with model 0x01000000 + `model`.
void part_change(test::Bytes& b, std::uint8_t part, std::uint16_t model) {
  // Padding before and after keeps the description's start and end on 4-byte boundaries; at size
  // 14, for example, two 0xEE bytes are written.
  pad(b);
  // The model is stored as 16 bits, and the decoded id adds 0x01000000, as part_change_desc shows.
  b.hex("00  00 00 01").u8(part).u16(model);
  pad(b);
}

// After the leading pad its four bytes leave the buffer still aligned, so it needs no trailing
// pad.
void empty_desc(test::Bytes& b) {
  pad(b);
  b.hex("00  00 00 00");
}

ObjDesc part_change_desc(std::uint8_t part, std::uint32_t model) {
  ObjDesc desc;
  desc.anim_part_changes = {{part, 0x01000000 + model}};
  return desc;
}

// A 4-byte cell and a 28-byte frame with origin (x, 2, 3) and identity orientation make 32 bytes.
void add_position(test::Bytes& b, std::uint32_t cell, float x) {
  b.u32(cell).f32(x).f32(2).f32(3).f32(1).f32(0).f32(0).f32(0);
}

// The nine words written below decode as unknown_1 to unknown_9 with values 1 to 9.
void add_gender(test::Bytes& b, std::int32_t key, std::string_view name, std::uint8_t hair_flag) {
  b.i32(key);
  text(b, name);
  for (std::uint32_t i = 1; i <= 9; ++i) b.u32(i);
  part_change(b, 1, 0x10);
  b.u8(1).u32(0xA1);  // u32_list_1
  b.u8(1);            // one hair style: the word after the flag byte is unaligned
  // Only a flag byte of 1 decodes as true; the following word 0x22 becomes unknown_2.
  b.u32(0x11).u8(hair_flag).u32(0x22);
  part_change(b, 2, 0x20);
  b.u8(0);  // u32_list_2
  b.u8(1);  // one eye strip
  b.u32(0x31).u32(0x32);
  part_change(b, 3, 0x30);
  empty_desc(b);
  b.u8(1).u32(0x41);  // face_strip_list_1
  empty_desc(b);
  b.u8(0);  // face_strip_list_2
  b.u8(1);  // gear_list_1
  text(b, "Shirt");
  b.u32(0x51).u32(0x52);
  b.u8(0).u8(0).u8(1);  // gear lists 2 and 3 empty, one in 4
  text(b, "Boots");
  b.u32(0x61).u32(0x62);
  // The count 2 is followed by the two words 7 and 8.
  b.u8(2).u32(7).u32(8);  // u32_list_3
}

// A group with one template and two genders, "Male" under key 1 and "Female" under `female_key`.
void add_heritage_group(test::Bytes& b, std::uint32_t key, std::string_view name,
                        std::uint8_t hair_flag = 2, std::int32_t female_key = -2) {
  b.u32(key);
  text(b, name);
  // These five words decode as the group's unknown_1 to unknown_5.
  b.u32(1).u32(2).u32(3).u32(4).u32(5);
  b.u8(1).u32(0x100);            // u32_list_1
  b.u8(0);                       // u32_list_2
  b.u8(1).u32(1).u32(2).u32(3);  // triple_list
  b.u8(1);                       // one template
  text(b, "Warrior");
  // These are the template's eight words, 11 to 18, and the next line writes its two lists, {5}
  // and an empty one.
  for (std::uint32_t i = 11; i <= 18; ++i) b.u32(i);
  b.u8(1).u32(5).u8(0);  // its two lists
  b.u8(0x77);            // skipped
  b.u8(2);               // two genders
  add_gender(b, 1, "Male", hair_flag);
  add_gender(b, female_key, "Female", hair_flag);
}

// Header, one starter area with two locations, then the heritage groups.
test::Bytes record_head(std::uint32_t group_count) {
  test::Bytes b;
  b.u32(CharGen::FILE_ID).fill(4, 0xAB);  // the four skipped bytes may hold anything
  b.u8(1);
  text(b, "Harbour");
  b.u8(2);
  add_position(b, 0x7D64000D, 1);
  add_position(b, 0x7D64000E, 5);
  b.u8(0xCD);  // skipped
  // The decoder reads the group count as one byte, so the count is narrowed here.
  b.u8(static_cast<std::uint8_t>(group_count));
  return b;
}

std::vector<std::uint8_t> one_group_record(std::uint8_t hair_flag = 2) {
  // The hair_flag given here goes to both genders of the single group.
  auto b = record_head(1);
  add_heritage_group(b, 0x10, "Islander", hair_flag);
  return b.take();
}

RecordResult<CharGen> decode(std::span<const std::uint8_t> bytes) {
  Reader r(bytes);
  return CharGen::read(r);
}

TEST(CharGen, ElevenBytesHoldAnEmptyTable) {
  // The id decodes little-endian to 0x0E000002. Then come four skipped 0xFF bytes, an area count
  // of 0, the skipped byte and a group count of 0, so dropping the last byte must fail.
  const auto bytes = test::hex("02 00 00 0E  FF FF FF FF  00  FF  00");
  auto table = decode(bytes);
  ASSERT_TRUE(table) << table.error().to_string();
  EXPECT_EQ(table->id, 0x0E000002u);
  EXPECT_TRUE(table->starter_areas.empty());
  EXPECT_TRUE(table->heritage_groups.empty());

  auto cut = decode(std::span(bytes).first(10));
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error().to_string(), "failed to fill whole buffer");
}

TEST(CharGen, DecodesStarterAreasAndEveryPartOfAHeritageGroup) {
  auto bytes = one_group_record();
  bytes.push_back(0x99);  // after the last group: not inspected
  Reader r(bytes);
  auto table = CharGen::read(r);
  ASSERT_TRUE(table) << table.error().to_string();
  // The reader stops right before the trailing 0x99.
  EXPECT_EQ(r.pos(), bytes.size() - 1);
  EXPECT_EQ(table->id, CharGen::FILE_ID);

  ASSERT_EQ(table->starter_areas.size(), 1u);
  const StarterArea& area = table->starter_areas[0];
  EXPECT_EQ(area.name, "Harbour");
  // The second location was written with x = 5, so its origin is (5, 2, 3).
  const Frame facing{{5, 2, 3}, {1, 0, 0, 0}};
  ASSERT_EQ(area.locations.size(), 2u);
  EXPECT_EQ(area.locations[0].cell_id, 0x7D64000Du);
  EXPECT_EQ(area.locations[1], (WorldPosition{0x7D64000E, facing}));

  ASSERT_EQ(table->heritage_groups.size(), 1u);
  const HeritageGroup& group = table->heritage_groups.at(0x10);
  EXPECT_EQ(group.name, "Islander");
  EXPECT_EQ(group.unknown_1, 1u);
  EXPECT_EQ(group.unknown_5, 5u);
  EXPECT_EQ(group.u32_list_1, std::vector<std::uint32_t>{0x100});
  EXPECT_TRUE(group.u32_list_2.empty());
  EXPECT_EQ(group.triple_list, (std::vector<std::array<std::uint32_t, 3>>{{1, 2, 3}}));
  const CharacterTemplate warrior{"Warrior", 11, 12, 13, 14, 15, 16, 17, 18, {5}, {}};
  EXPECT_EQ(group.templates, std::vector<CharacterTemplate>{warrior});

  ASSERT_EQ(group.genders.size(), 2u);
  EXPECT_EQ(group.genders.at(1).name, "Male");
  // The key -2 shows that gender keys are read as signed.
  const CharacterGenGender& g = group.genders.at(-2);
  EXPECT_EQ(g.name, "Female");
  EXPECT_EQ(g.unknown_1, 1u);
  EXPECT_EQ(g.unknown_9, 9u);
  EXPECT_EQ(g.obj_desc, part_change_desc(1, 0x10));
  EXPECT_EQ(g.u32_list_1, std::vector<std::uint32_t>{0xA1});
  EXPECT_EQ(g.hair_style_list,
            (std::vector<HairStyle>{{0x11, false, 0x22, part_change_desc(2, 0x20)}}));
  EXPECT_TRUE(g.u32_list_2.empty());
  EXPECT_EQ(g.eye_strip_list,
            (std::vector<EyeStrip>{{0x31, 0x32, part_change_desc(3, 0x30), ObjDesc{}}}));
  EXPECT_EQ(g.face_strip_list_1, (std::vector<FaceStrip>{{0x41, ObjDesc{}}}));
  EXPECT_TRUE(g.face_strip_list_2.empty());
  EXPECT_EQ(g.gear_list_1, (std::vector<Gear>{{"Shirt", 0x51, 0x52}}));
  EXPECT_TRUE(g.gear_list_2.empty());
  EXPECT_TRUE(g.gear_list_3.empty());
  EXPECT_EQ(g.gear_list_4, (std::vector<Gear>{{"Boots", 0x61, 0x62}}));
  EXPECT_EQ(g.u32_list_3, (std::vector<std::uint32_t>{7, 8}));
}

TEST(CharGen, HairStyleFlagIsTrueOnlyForOne) {
  const std::pair<std::uint8_t, bool> cases[] = {{0, false}, {1, true}, {2, false}, {255, false}};
  for (const auto& [stored, flag] : cases) {
    SCOPED_TRACE(static_cast<int>(stored));
    auto table = decode(one_group_record(stored));
    ASSERT_TRUE(table) << table.error().to_string();
    const HairStyle& hair = table->heritage_groups.at(0x10).genders.at(1).hair_style_list.at(0);
    EXPECT_EQ(hair.flag, flag);
    EXPECT_EQ(hair.unknown_2, 0x22u);
    EXPECT_EQ(hair.obj_desc, part_change_desc(2, 0x20));
  }
}

// Groups are kept in a map by key, so the second group under 0x10 replaces the first.
TEST(CharGen, LaterGroupAndGenderUnderTheSameKeyWin) {
  auto b = record_head(2);
  add_heritage_group(b, 0x10, "Islander");
  add_heritage_group(b, 0x10, "Northerner");
  auto table = decode(b.take());
  ASSERT_TRUE(table) << table.error().to_string();
  ASSERT_EQ(table->heritage_groups.size(), 1u);
  EXPECT_EQ(table->heritage_groups.at(0x10).name, "Northerner");

  // Both genders of a group under key 1: the "Female" one, stored second, is kept.
  auto same = record_head(1);
  // A female_key of 1 stores both genders under key 1.
  add_heritage_group(same, 0x10, "Islander", 2, 1);
  auto same_keys = decode(same.take());
  ASSERT_TRUE(same_keys) << same_keys.error().to_string();
  const auto& genders = same_keys->heritage_groups.at(0x10).genders;
  ASSERT_EQ(genders.size(), 1u);
  EXPECT_EQ(genders.at(1).name, "Female");
}

TEST(CharGen, FailuresCarryOnlyTheFrameContext) {
  const auto whole = one_group_record();
  auto cut = [&](std::size_t n) {
    return std::vector<std::uint8_t>(whole.begin(), whole.begin() + n);
  };
  struct Case {
    std::string name;
    std::vector<std::uint8_t> bytes;
    std::string error;
    std::vector<std::string> path;
  };
  // The cut at 12 falls inside the name bytes at 10 to 16. The cut at 28 falls in origin y at 26
  // to 29, and 36 in orientation w at 34 to 37. In the overlong case, all five length bytes from
  // offset 9 have the high bit set, so the error is reported at 0xe = 14, just past them.
  const std::string eof = "failed to fill whole buffer";
  // Offsets: the starter area's name at 9, its location count at 17, the first location's cell at
  // 18, origin at 22, orientation at 34; the skipped byte at 82 and the group count at 83.
  const Case cases[] = {
      {"area name", cut(12), eof, {}},
      {"location cell", cut(20), eof, {}},
      {"location origin", cut(28), eof, {"y in Vector3", "origin in Frame"}},
      {"location orientation", cut(36), eof, {"w in Quaternion", "orientation in Frame"}},
      {"group count", cut(83), eof, {}},
      {"huge area count",
       test::Bytes().u32(CharGen::FILE_ID).zeros(4).hex("FF FF FF FF").zeros(8).take(),
       eof,
       {}},
      {"overlong text length",
       test::Bytes().u32(CharGen::FILE_ID).zeros(4).hex("01  80 80 80 80 80").take(),
       "invalid .NET BinaryReader string length at 0xe",
       {}},
  };
  // field_path must list only Vector3, Quaternion and Frame fields. Areas, locations and groups
  // add no context of their own.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto table = decode(c.bytes);
    ASSERT_FALSE(table);
    EXPECT_EQ(table.error().root().to_string(), c.error);
    EXPECT_EQ(test::field_path(table.error()), c.path);
  }
}

TEST(CharGen, EveryCutInsideTheHeritageGroupsFails) {
  const auto whole = one_group_record();
  // Offset 84 is the group's first byte, right after the group count at 83, so every shorter
  // prefix ends inside the group.
  for (std::size_t n = 84; n < whole.size(); ++n) {
    SCOPED_TRACE(n);
    test::expect_cut_short(whole, n, [](Reader& r) { return CharGen::read(r); }, {});
  }
}

// The repository's small Vxa archive carries the retail table.
TEST(CharGen, DecodesTheFixtureArchiveRecord) {
  // The path is relative to package_dir(). If the file is missing, the test is skipped instead of
  // failing.
  const std::filesystem::path path = test::package_dir() / "../../dats/assets.vxa";
  if (!std::filesystem::exists(path)) {
    fmt::print(stderr, "skipping char gen fixture test; missing repo-local {}\n", path.string());
    GTEST_SKIP();
  }
  auto archive = VxaReader::open(path);
  ASSERT_TRUE(archive) << archive.error().to_string();
  // The record is looked up by CharGen::FILE_ID in EOR_PORTAL_NAMESPACE.
  auto bytes = archive->get_file_in_namespace(EOR_PORTAL_NAMESPACE, CharGen::FILE_ID);
  ASSERT_TRUE(bytes) << bytes.error().to_string();
  auto table = decode(*bytes);
  ASSERT_TRUE(table) << table.error().to_string();
  EXPECT_EQ(table->id, CharGen::FILE_ID);

  // On real data only the shape is checked: at least two starter areas with unique, non-empty
  // names and locations, and at least 11 groups. Each group must have templates and genders, and
  // each gender must have hair styles and eye strips.
  ASSERT_GE(table->starter_areas.size(), 2u);
  std::set<std::string> names;
  for (const StarterArea& area : table->starter_areas) {
    EXPECT_FALSE(area.name.empty());
    EXPECT_TRUE(names.insert(area.name).second) << area.name;
    EXPECT_FALSE(area.locations.empty()) << area.name;
  }
  EXPECT_GE(table->heritage_groups.size(), 11u);
  for (const auto& [key, group] : table->heritage_groups) {
    EXPECT_FALSE(group.templates.empty()) << key;
    EXPECT_FALSE(group.genders.empty()) << key;
    for (const auto& [gender_key, gender] : group.genders) {
      EXPECT_FALSE(gender.hair_style_list.empty()) << key << "/" << gender_key;
      EXPECT_FALSE(gender.eye_strip_list.empty()) << key << "/" << gender_key;
    }
  }
}

}  // namespace
}  // namespace quarnell::dat
