#include "support/data_locator.hpp"

#include <fmt/format.h>

#include <cstdio>

#include "quarnell/dat/archive/dat_database.hpp"

namespace quarnell::dat::test {

std::optional<std::filesystem::path> find_portal_dat(std::string_view check) {
  auto path = get_portal_dat_path();
  if (!path) {
    fmt::print(stderr, "[{}] SKIP: no retail portal archive (set QUARNELL_PORTAL_DAT or add dats/portal.dat)\n",
               check);
  }
  return path;
}

}  // namespace quarnell::dat::test
