/*
 * Locates the retail archives for the data checks: the portal archive through get_portal_dat_path
 * and then under $HOME/dats, the cell archive under $HOME/dats only. When an archive is not found,
 * a SKIP line is printed.
 */
#include "support/data_locator.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>

#include "quarnell/dat/archive/dat_database.hpp"

namespace quarnell::dat::test {

std::filesystem::path package_dir() { return QUARNELL_DAT_PACKAGE_DIR; }

void print_skip(std::string_view check, std::string_view reason) {
  fmt::print(stderr, "[{}] SKIP: {}\n", check, reason);
}

namespace {

// A developer's copy of a retail archive: $HOME/dats/{name}, when something exists there.
std::optional<std::filesystem::path> developer_dat(std::string_view name) {
  const char* home = std::getenv("HOME");
  // An empty HOME counts as unset, so no path is built from the root.
  if (home == nullptr || *home == '\0') return std::nullopt;
  std::filesystem::path path = std::filesystem::path(home) / "dats" / name;
  std::error_code ignored;
  // A filesystem error during the check is treated as absence.
  if (!std::filesystem::exists(path, ignored)) return std::nullopt;
  return path;
}

}  // namespace

std::optional<std::filesystem::path> find_portal_dat(std::string_view check) {
  auto path = get_portal_dat_path();
  // The developer's copy is consulted only when get_portal_dat_path gives nothing.
  if (!path) path = developer_dat("portal.dat");
  if (!path) {
    print_skip(check,
               "no retail portal archive (set QUARNELL_PORTAL_DAT, or add dats/portal.dat or "
               "$HOME/dats/portal.dat)");
  }
  return path;
}

std::optional<std::filesystem::path> find_cell_dat(std::string_view check) {
  auto path = developer_dat("cell.dat");
  if (!path) print_skip(check, "no retail cell archive at $HOME/dats/cell.dat");
  return path;
}

}  // namespace quarnell::dat::test
