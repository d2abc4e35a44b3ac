// Retail-data checks: find the portal archive through get_portal_dat_path, or say why the check is
// skipped. In a check:
//
//   TEST(PortalData, Something) {
//     QN_REQUIRE_PORTAL_DAT(path);
//     auto db = DatDatabase::open(path);
//   }
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace quarnell::dat::test {

// The data library's package directory; repository fixtures live in dats/ two directories above.
std::filesystem::path package_dir();

// Prints "[{check}] SKIP: {reason}" as one line on standard error.
void print_skip(std::string_view check, std::string_view reason);

// The portal archive, or nothing after printing the check's SKIP line.
std::optional<std::filesystem::path> find_portal_dat(std::string_view check);

// The retail cell archive, looked for only at $HOME/dats/cell.dat, or nothing after printing the
// check's SKIP line.
std::optional<std::filesystem::path> find_cell_dat(std::string_view check);

}  // namespace quarnell::dat::test

// Declares `const std::filesystem::path& var` naming the portal archive, or skips the running
// GoogleTest check (the including test file brings gtest).
#define QN_REQUIRE_PORTAL_DAT(var)                                                              \
  const auto var##_located = ::quarnell::dat::test::find_portal_dat(                          \
      std::string(::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name()) + \
      "." + ::testing::UnitTest::GetInstance()->current_test_info()->name());                  \
  if (!var##_located) GTEST_SKIP() << "no retail portal archive";                             \
  const std::filesystem::path& var = *var##_located
