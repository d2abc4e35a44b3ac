// The stripping manifest: keep-rules that name the records a reduced archive keeps, by kind,
// identifier and namespace, with the presets of the reduced archives the library knows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quarnell/dat/file_type/dat_file_type.hpp"

namespace quarnell::dat {

struct ManifestRule {
  std::optional<std::string> ns;         // absent: any namespace (but see the matchers)
  std::optional<std::uint32_t> file_id;  // absent: any identifier
  DatFileType file_type;                 // or DatFileType::Any
  friend bool operator==(const ManifestRule&, const ManifestRule&) = default;
};

struct StripperManifest {
  std::vector<ManifestRule> rules;

  // The kinds the game logic needs, 22 rules with neither namespace nor identifier.
  static StripperManifest logic_only();
  // The five fixed tables of the portal namespace.
  static StripperManifest micro();
  // The five tables plus the landblocks (and their information) of the 3x3 neighbourhood of
  // `spawn` (0xXXYY), clipped at the map's edges rather than wrapped.
  static StripperManifest boot(std::uint16_t spawn);

  // Kind only: a rule with neither namespace nor identifier whose kind equals `file_type` exactly
  // (Any in a rule is no wildcard here).
  bool should_keep(DatFileType file_type) const;
  // A rule without namespace whose identifier is absent or equal and whose kind is Any or equal.
  bool should_keep_file(std::uint32_t file_id, DatFileType file_type) const;
  // A rule whose namespace is absent or equal, identifier absent or equal, kind Any or equal.
  bool should_keep_entry(std::string_view ns, std::uint32_t file_id, DatFileType file_type) const;
};

}  // namespace quarnell::dat
