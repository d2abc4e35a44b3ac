/*
 * Builds lists of keep rules and answers whether an archive item should be kept. A rule may name a
 * namespace, a file id and a file type; an unset namespace or id, or the type `Any`, matches
 * anything. An item is kept when at least one rule matches it, so an empty manifest keeps nothing.
 * The presets add whole-type rules, rules for fixed ids in one namespace, and rules for the
 * landblocks around a spawn point.
 */
#include "quarnell/dat/manifest.hpp"

#include <algorithm>

#include "quarnell/dat/archive/resource.hpp"
#include "quarnell/dat/well_known_ids.hpp"

namespace quarnell::dat {

namespace {

bool kind_matches(const ManifestRule& rule, DatFileType file_type) {
  return rule.file_type == DatFileType::Any || rule.file_type == file_type;
}

bool id_matches(const ManifestRule& rule, std::uint32_t file_id) {
  return !rule.file_id || *rule.file_id == file_id;
}

}  // namespace

// Each kind becomes a rule with no namespace and no id, so it matches that type in every
// namespace.
StripperManifest StripperManifest::logic_only() {
  static constexpr std::uint32_t kKinds[] = {0x01, 0x02, 0x0A, 0x0D, 0x0E, 0x13, 0x32, 0x33,
                                             0x34, 0x20, 0xFE, 0xFF, 0xFD, 0x0F, 0x11, 0x14,
                                             0x15, 0x22, 0x25, 0x27, 0x39, 0x78};
  StripperManifest manifest;
  for (std::uint32_t kind : kKinds) {
    manifest.rules.push_back({std::nullopt, std::nullopt, static_cast<DatFileType>(kind)});
  }
  return manifest;
}

StripperManifest StripperManifest::micro() {
  StripperManifest manifest;
  for (std::uint32_t id : {well_known_ids::CHAR_GEN, well_known_ids::CHAT_POSE_TABLE,
                           well_known_ids::SKILL_TABLE, well_known_ids::SPELL_TABLE,
                           well_known_ids::XP_TABLE}) {
    // Type `Any` lets these ids match whatever type the entry carries.
    manifest.rules.push_back({std::string(EOR_PORTAL_NAMESPACE), id, DatFileType::Any});
  }
  return manifest;
}

// Starts from the micro rules and adds the 3 x 3 landblocks around `spawn`, whose high byte is x
// and low byte is y. For spawn 0x1234 the centre adds ids 0x1234FFFF and 0x1234FFFE; for spawn
// 0x0000 the x = -1 and y = -1 neighbours are skipped, leaving 4 landblocks and 8 extra rules.
StripperManifest StripperManifest::boot(std::uint16_t spawn) {
  StripperManifest manifest = micro();
  const int x0 = spawn >> 8;
  const int y0 = spawn & 0xFF;
  for (int dx = -1; dx <= 1; ++dx) {
    const int x = x0 + dx;
    if (x < 0 || x > 255) continue;
    for (int dy = -1; dy <= 1; ++dy) {
      const int y = y0 + dy;
      if (y < 0 || y > 255) continue;
      const std::uint32_t landblock = (static_cast<std::uint32_t>(x) << 24) |
                                      (static_cast<std::uint32_t>(y) << 16);
      manifest.rules.push_back({std::string(EOR_CELL_NAMESPACE), landblock | 0xFFFF, DatFileType::Any});
      manifest.rules.push_back({std::string(EOR_CELL_NAMESPACE), landblock | 0xFFFE, DatFileType::Any});
    }
  }
  return manifest;
}

// Matches only rules with neither namespace nor id, and by exact type, so an `Any` rule counts
// only when `file_type` is itself `Any`.
bool StripperManifest::should_keep(DatFileType file_type) const {
  return std::ranges::any_of(rules, [&](const ManifestRule& rule) {
    return !rule.ns && !rule.file_id && rule.file_type == file_type;
  });
}

// Namespaced rules are ignored here, so ids kept only under a namespace do not count.
bool StripperManifest::should_keep_file(std::uint32_t file_id, DatFileType file_type) const {
  return std::ranges::any_of(rules, [&](const ManifestRule& rule) {
    return !rule.ns && id_matches(rule, file_id) && kind_matches(rule, file_type);
  });
}

// A rule with a namespace matches only that exact namespace; a rule without one matches every
// namespace.
bool StripperManifest::should_keep_entry(std::string_view ns, std::uint32_t file_id,
                                         DatFileType file_type) const {
  return std::ranges::any_of(rules, [&](const ManifestRule& rule) {
    return (!rule.ns || *rule.ns == ns) && id_matches(rule, file_id) && kind_matches(rule, file_type);
  });
}

}  // namespace quarnell::dat
