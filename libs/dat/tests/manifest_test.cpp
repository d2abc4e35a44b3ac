/*
 * Tests StripperManifest, a list of ManifestRule entries, each with an optional namespace, an
 * optional file id and a DatFileType. It answers three questions: should_keep by kind alone,
 * should_keep_file by id and kind, and should_keep_entry by namespace, id and kind. The
 * logic_only, micro and boot presets are checked for their rule counts and for which entries they
 * keep. Hand-built manifests show where the three matchers disagree.
 */
#include "quarnell/dat/manifest.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "quarnell/dat/archive/resource.hpp"
#include "quarnell/dat/well_known_ids.hpp"

namespace quarnell::dat {
namespace {

constexpr std::string_view kPortal = EOR_PORTAL_NAMESPACE;
constexpr std::string_view kCell = EOR_CELL_NAMESPACE;
namespace ids = well_known_ids;

// One should_keep_entry question together with its expected answer.
struct EntryCase {
  std::string_view ns;
  std::uint32_t file_id;
  DatFileType file_type;
  bool kept;
};

void expect_entries(const StripperManifest& manifest, std::initializer_list<EntryCase> cases) {
  for (const auto& c : cases) {
    // The id is printed as 8 hex digits and the kind in hex, so a failing case can be found in the
    // output.
    SCOPED_TRACE(fmt::format("{}:{:08X} kind {:#x}", c.ns, c.file_id, static_cast<std::uint32_t>(c.file_type)));
    EXPECT_EQ(manifest.should_keep_entry(c.ns, c.file_id, c.file_type), c.kept);
  }
}

TEST(StripperManifest, LogicOnlyKeepsKindsEverywhere) {
  const auto manifest = StripperManifest::logic_only();
  EXPECT_EQ(manifest.rules.size(), 22u);
  // 0xFE is kept but 0xFE01 and 0xFE02 are not, so kinds are matched exactly.
  const std::pair<std::uint32_t, bool> kinds[] = {
      {0x01, true}, {0xFE, true}, {0x0E, true}, {0x78, true}, {0xFD, true},
      {0xFE01, false}, {0x10, false}, {0x03, false}, {0x09, false}, {0xFE02, false},
  };
  for (const auto& [kind, kept] : kinds) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(manifest.should_keep(static_cast<DatFileType>(kind)), kept);
  }
  EXPECT_TRUE(manifest.should_keep_file(0x0E00ABCD, DatFileType::Table));
  EXPECT_TRUE(manifest.should_keep_file(0x0A000001, DatFileType::Audio));
  EXPECT_FALSE(manifest.should_keep_file(0x10000001, DatFileType::Clothing));
  // Rules without a namespace apply to any namespace.
  expect_entries(manifest, {{"derived/x", 0x01000001, DatFileType::Model, true},
                            {kPortal, 0x09000001, DatFileType::MotionTable, false}});
}

TEST(StripperManifest, MicroKeepsTheFiveTablesByEntryOnly) {
  const auto manifest = StripperManifest::micro();
  ASSERT_EQ(manifest.rules.size(), 5u);
  // Each micro rule names the portal namespace, one file id and Any, so it matches that id
  // whatever its kind.
  EXPECT_EQ(manifest.rules[0], (ManifestRule{"eor/portal", ids::CHAR_GEN, DatFileType::Any}));
  // Other portal ids, and the same ids in the cell namespace, are dropped.
  expect_entries(manifest, {
                               {kPortal, ids::CHAR_GEN, DatFileType::Table, true},
                               {kPortal, ids::CHAT_POSE_TABLE, DatFileType::Table, true},
                               {kPortal, ids::SKILL_TABLE, DatFileType::Table, true},
                               {kPortal, ids::SPELL_TABLE, DatFileType::Table, true},
                               {kPortal, ids::XP_TABLE, DatFileType::Table, true},
                               {kPortal, 0x01000001, DatFileType::Model, false},
                               {kPortal, 0x0E000099, DatFileType::Table, false},
                               {kPortal, 0x03000003, DatFileType::Animation, false},
                               {kPortal, 0x09000001, DatFileType::MotionTable, false},
                               {kCell, 0x09000001, DatFileType::MotionTable, false},
                               {kCell, ids::CHAR_GEN, DatFileType::Table, false},
                           });
  // The kind-only and per-file tests never consult a rule that names a namespace.
  EXPECT_FALSE(manifest.should_keep(DatFileType::Any));
  EXPECT_FALSE(manifest.should_keep_file(ids::CHAR_GEN, DatFileType::Table));
}

TEST(StripperManifest, BootKeepsTheClippedNeighbourhood) {
  const auto manifest = StripperManifest::boot(0xA9B4);
  // The five micro rules plus one Landblock and one LandblockInfo rule for each of the 3 by 3
  // blocks around 0xA9B4 (x 0xA8-0xAA, y 0xB3-0xB5): 9 * 2 = 18.
  EXPECT_EQ(manifest.rules.size(), 5u + 18u);
  // 0xABB4 is two columns away, and landblocks in the portal namespace do not match the cell
  // rules.
  expect_entries(manifest, {
                               {kPortal, ids::CHAR_GEN, DatFileType::Table, true},
                               {kPortal, ids::SKILL_TABLE, DatFileType::Table, true},
                               {kCell, 0xA9B4FFFF, DatFileType::Landblock, true},
                               {kCell, 0xA9B4FFFE, DatFileType::LandblockInfo, true},
                               {kCell, 0xA8B3FFFF, DatFileType::Landblock, true},
                               {kCell, 0xAAB5FFFE, DatFileType::LandblockInfo, true},
                               {kCell, 0xABB4FFFF, DatFileType::Landblock, false},
                               {kPortal, 0xA9B4FFFF, DatFileType::Landblock, false},
                               {kPortal, 0x01000827, DatFileType::Model, false},
                               {kCell, 0x0000FFFF, DatFileType::Landblock, false},
                           });

  // At 0x0000 the neighbourhood is clipped to 2 by 2 blocks, giving 4 * 2 = 8 rules, and it does
  // not wrap to the 0xFF row or column.
  const auto corner = StripperManifest::boot(0x0000);
  EXPECT_EQ(corner.rules.size(), 5u + 8u);
  expect_entries(corner, {{kCell, 0x0000FFFF, DatFileType::Landblock, true},
                          {kCell, 0x0101FFFF, DatFileType::Landblock, true},
                          {kCell, 0xFFFFFFFF, DatFileType::Landblock, false},
                          {kCell, 0x00FFFFFF, DatFileType::Landblock, false}});

  // At 0xFFFF only 0xFE-0xFF is covered on each axis, and 0x0000 is not reached by wrapping.
  const auto far_corner = StripperManifest::boot(0xFFFF);
  EXPECT_EQ(far_corner.rules.size(), 5u + 8u);
  expect_entries(far_corner, {{kCell, 0xFEFEFFFE, DatFileType::LandblockInfo, true},
                              {kCell, 0x0000FFFF, DatFileType::Landblock, false}});
  // Clipped in x only: 2 columns by 3 rows, so 6 * 2 = 12.
  EXPECT_EQ(StripperManifest::boot(0x00B4).rules.size(), 5u + 12u);  // one edge only
}

TEST(StripperManifest, MatchersDisagreeWhereNamespacesAndWildcardsDiffer) {
  // A namespaced rule with no id matches that namespace for any id and is ignored by the kind-only
  // and per-file matchers.
  StripperManifest custom{{{"derived/test", std::nullopt, DatFileType::Custom}}};
  EXPECT_TRUE(custom.should_keep_entry("derived/test", 0xDEADBEEF, DatFileType::Custom));
  EXPECT_FALSE(custom.should_keep_entry(kPortal, 0xDEADBEEF, DatFileType::Custom));
  EXPECT_FALSE(custom.should_keep(DatFileType::Custom));
  EXPECT_FALSE(custom.should_keep_file(0xDEADBEEF, DatFileType::Custom));

  // Any is a wildcard in a rule, not in a question; the kind-only test compares exactly.
  StripperManifest any{{{std::nullopt, std::nullopt, DatFileType::Any}}};
  // Any in a rule matches every asked kind in should_keep_file and should_keep_entry.
  EXPECT_TRUE(any.should_keep_file(0x01000001, DatFileType::Model));
  EXPECT_TRUE(any.should_keep_entry("x", 1, DatFileType::Texture));
  // should_keep compares kinds exactly, so only a question asking for Any finds the Any rule.
  EXPECT_FALSE(any.should_keep(DatFileType::Model));
  EXPECT_TRUE(any.should_keep(DatFileType::Any));
  StripperManifest models{{{std::nullopt, std::nullopt, DatFileType::Model}}};
  // Asking with Any does not match a rule for Model.
  EXPECT_FALSE(models.should_keep_file(0x01000001, DatFileType::Any));

  // A rule with an identifier is invisible to the kind-only test.
  StripperManifest one_file{{{std::nullopt, 0x01000001, DatFileType::Model}}};
  // A rule with an id is skipped by should_keep, and should_keep_file matches it only for that
  // exact id.
  EXPECT_FALSE(one_file.should_keep(DatFileType::Model));
  EXPECT_TRUE(one_file.should_keep_file(0x01000001, DatFileType::Model));
  EXPECT_FALSE(one_file.should_keep_file(0x01000002, DatFileType::Model));

  // A manifest with no rules keeps nothing, even when the question asks for Any.
  const StripperManifest empty;
  EXPECT_FALSE(empty.should_keep(DatFileType::Model));
  EXPECT_FALSE(empty.should_keep_file(0x01000001, DatFileType::Model));
  EXPECT_FALSE(empty.should_keep_entry(kPortal, 0x01000001, DatFileType::Any));
}

}  // namespace
}  // namespace quarnell::dat
