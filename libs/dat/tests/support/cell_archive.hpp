// Landblocks of the retail cell archive for the terrain checks.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "quarnell/dat/error.hpp"
#include "quarnell/dat/landblock.hpp"

namespace quarnell::dat::test {

// Landblock `id` (0xXXYYFFFF) of the retail cell archive, decoded. Nothing, after the check's SKIP
// line, when the archive is absent; an error when it is there but the record cannot be read.
DatResult<std::optional<CellLandblock>> retail_cell_landblock(std::string_view check, std::uint32_t id);

}  // namespace quarnell::dat::test
