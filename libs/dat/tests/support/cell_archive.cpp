/*
 * Fetches one landblock record from the retail cell archive and decodes it, turning a missing
 * archive into an empty result instead of an error.
 */
#include "support/cell_archive.hpp"

#include "quarnell/dat/archive/dat_database.hpp"
#include "support/data_locator.hpp"

namespace quarnell::dat::test {

DatResult<std::optional<CellLandblock>> retail_cell_landblock(std::string_view check, std::uint32_t id) {
  const auto path = find_cell_dat(check);
  if (!path) return std::nullopt;
  const DatDatabase archive = QN_TRY(DatDatabase::open(*path));
  const std::vector<std::uint8_t> bytes = QN_TRY(archive.get_file(id));
  return QN_TRY(CellLandblock::unpack(bytes));
}

}  // namespace quarnell::dat::test
