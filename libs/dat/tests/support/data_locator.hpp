// Retail-data checks: find the retail archives, or say why the check is skipped. In a check:
//
//   TEST(SpellTableRetail, Something) {
//     QN_REQUIRE_PORTAL_ARCHIVE(archive);  // const DatDatabase&, or the check skips
//     const auto table = test::decode_record(archive, SpellTable::FILE_ID, decode_spell_table);
//   }
//
// QN_REQUIRE_PORTAL_DAT gives the path alone, for checks that open the archive themselves.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "quarnell/dat/archive/dat_database.hpp"

namespace quarnell::dat::test {

// The data library's package directory; repository fixtures live in dats/ two directories above.
std::filesystem::path package_dir();

// Prints "[{check}] SKIP: {reason}" as one line on standard error.
void print_skip(std::string_view check, std::string_view reason);

// The portal archive: get_portal_dat_path, else a developer's copy at $HOME/dats/portal.dat; or
// nothing after printing the check's SKIP line.
std::optional<std::filesystem::path> find_portal_dat(std::string_view check);

// The retail cell archive, looked for only at $HOME/dats/cell.dat, or nothing after printing the
// check's SKIP line.
std::optional<std::filesystem::path> find_cell_dat(std::string_view check);

// Record `id` of `archive` decoded by `decode`, which takes the record's bytes and returns a
// RecordResult or a DatResult. A fetch or decode failure is the error.
template <class Decode>
auto decode_record(const DatDatabase& archive, std::uint32_t id, Decode&& decode) -> DatResult<
    typename std::invoke_result_t<Decode&, std::span<const std::uint8_t>>::value_type> {
  const std::vector<std::uint8_t> bytes = QN_TRY(archive.get_file(id));
  return QN_TRY(decode(std::span<const std::uint8_t>(bytes)));
}

}  // namespace quarnell::dat::test

// "Suite.Name" of the running GoogleTest check (the including test file brings gtest).
#define QN_CURRENT_CHECK_NAME()                                                                    \
  (std::string(::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name()) + "." + \
   ::testing::UnitTest::GetInstance()->current_test_info()->name())

// Declares `const std::filesystem::path& var` naming the portal archive, or skips the running
// check.
#define QN_REQUIRE_PORTAL_DAT(var)                                                            \
  const auto var##_located = ::quarnell::dat::test::find_portal_dat(QN_CURRENT_CHECK_NAME()); \
  if (!var##_located) GTEST_SKIP() << "no retail portal archive";                             \
  const std::filesystem::path& var = *var##_located

// Declares `const DatDatabase& var`, the portal archive opened, or skips the running check; an
// archive that is there but does not open fails it.
#define QN_REQUIRE_PORTAL_ARCHIVE(var)                                                      \
  QN_REQUIRE_PORTAL_DAT(var##_path);                                                        \
  const auto var##_opened = ::quarnell::dat::DatDatabase::open(var##_path);                 \
  ASSERT_TRUE(var##_opened) << "open portal archive: " << var##_opened.error().to_string(); \
  const ::quarnell::dat::DatDatabase& var = *var##_opened
