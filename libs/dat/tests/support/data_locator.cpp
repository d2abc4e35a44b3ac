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

std::optional<std::filesystem::path> find_portal_dat(std::string_view check) {
  auto path = get_portal_dat_path();
  if (!path) {
    print_skip(check, "no retail portal archive (set QUARNELL_PORTAL_DAT or add dats/portal.dat)");
  }
  return path;
}

std::optional<std::filesystem::path> find_cell_dat(std::string_view check) {
  const char* home = std::getenv("HOME");
  const std::filesystem::path path =
      std::filesystem::path(home != nullptr ? home : "") / "dats" / "cell.dat";
  std::error_code ignored;
  if (!std::filesystem::exists(path, ignored)) {
    print_skip(check, fmt::format("no retail cell archive at {}", path.string()));
    return std::nullopt;
  }
  return path;
}

}  // namespace quarnell::dat::test
