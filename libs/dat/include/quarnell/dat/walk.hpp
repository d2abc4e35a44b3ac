// What a model depends on, found without decoding every record in full: the surface list of a
// geometry object read from the record's head alone, and the walk that gathers the records a model
// needs from a root record through a fetch operation the caller supplies.
#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "quarnell/dat/error.hpp"

namespace quarnell::dat {

// The surface identifiers of a geometry object record in stored order, read from its head (id,
// flags, compressed count, the identifiers); nothing when the bytes end before the list does.
// Bytes after the list are not looked at.
std::optional<std::vector<std::uint32_t>> read_gfx_obj_surfaces(
    std::span<const std::uint8_t> record);

// One record a model needs: its namespace label and identifier.
struct ModelDependency {
  std::string ns;
  std::uint32_t file_id = 0;
  friend auto operator<=>(const ModelDependency&, const ModelDependency&) = default;
};

// Yields a record's bytes by identifier, or the error that kept it from doing so.
using RecordFetch = std::function<DatResult<std::vector<std::uint8_t>>(std::uint32_t file_id)>;

// The records a model needs, all in the portal namespace, starting with `root` itself. Records
// are followed by kind: a setup model (0x02) leads to its parts, a geometry object (0x01) to its
// surfaces; records of other kinds are added but not fetched, except the root, which always is.
// A record that fails to fetch or decode adds nothing further, and the error is dropped. Each
// record is fetched at most once, so the walk ends on any input, cycles included.
std::set<ModelDependency> collect_model_dependencies(std::uint32_t root, const RecordFetch& fetch);

}  // namespace quarnell::dat
