#include "support/cell_archive.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>

#if __has_include("quarnell/dat/archive/dat_database.hpp")
#include "quarnell/dat/archive/dat_database.hpp"
#define QUARNELL_HAVE_RETAIL_READER 1
#endif

namespace quarnell::dat::test {
namespace {

void print_skip(std::string_view check, std::string_view reason) {
  fmt::print(stderr, "[{}] SKIP: {}\n", check, reason);
}

}  // namespace

std::filesystem::path cell_dat_location() {
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home != nullptr ? home : "") / "dats" / "cell.dat";
}

DatResult<std::optional<CellLandblock>> retail_cell_landblock(std::string_view check, std::uint32_t id) {
  const std::filesystem::path path = cell_dat_location();
  std::error_code ignored;
  if (!std::filesystem::exists(path, ignored)) {
    print_skip(check, fmt::format("no retail cell archive at {}", path.string()));
    return std::nullopt;
  }
#ifdef QUARNELL_HAVE_RETAIL_READER
  const DatDatabase archive = QN_TRY(DatDatabase::open(path));
  const std::vector<std::uint8_t> bytes = QN_TRY(archive.get_file(id));
  return QN_TRY(CellLandblock::unpack(bytes));
#else
  print_skip(check, fmt::format("this build has no retail archive reader for {} (record {:08X})", path.string(), id));
  return std::nullopt;
#endif
}

}  // namespace quarnell::dat::test
