// A retail archive from arbitrary bytes: opening must fail cleanly or succeed, and then every record
// of the index must fetch or fail cleanly, without unbounded work or memory.
#include <cstdint>
#include <memory>
#include <vector>

#include "quarnell/dat/archive/dat_database.hpp"

#include "fuzz_target.hpp"

using namespace quarnell::dat;

int quarnell::dat::fuzz::test_one_input(const std::uint8_t* data, std::size_t size) {
  auto db = DatDatabase::open(std::make_unique<MemorySource>(std::vector<std::uint8_t>(data, data + size)));
  if (!db) return 0;
  for (const auto& [id, entry] : db->files()) (void)db->get_file(id);
  return 0;
}
