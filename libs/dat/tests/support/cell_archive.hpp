// The retail cell archive for the terrain checks. It is looked for only at one fixed place in the
// developer's home directory, $HOME/dats/cell.dat.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "quarnell/dat/error.hpp"
#include "quarnell/dat/landblock.hpp"

namespace quarnell::dat::test {

std::filesystem::path cell_dat_location();

// Landblock `id` (0xXXYYFFFF) of the retail cell archive, decoded. Nothing, after one line
// "[{check}] SKIP: {reason}" on standard error, when the archive is absent or this build has no
// retail archive reader; an error when the archive is there but the record cannot be read.
DatResult<std::optional<CellLandblock>> retail_cell_landblock(std::string_view check, std::uint32_t id);

}  // namespace quarnell::dat::test
