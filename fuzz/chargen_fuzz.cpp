// The contract and character-creation tables on arbitrary bytes: the first byte picks the decoder,
// the rest is the record. Each must succeed or fail cleanly; a table that decodes must decode alike
// with bytes after it, which neither decoder examines (compared by shape: positions may hold NaN).
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "quarnell/dat/file_type/char_gen.hpp"
#include "quarnell/dat/file_type/contract_table.hpp"

#include "fuzz_target.hpp"

using namespace quarnell::dat;

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

std::vector<std::uint8_t> with_trailing_byte(std::span<const std::uint8_t> record) {
  std::vector<std::uint8_t> longer(record.begin(), record.end());
  longer.push_back(0xA5);
  return longer;
}

void fuzz_contract_table(std::span<const std::uint8_t> record) {
  auto table = ContractTable::unpack(record);
  if (!table) return;
  check(table->contracts.size() <= 0xFFFF);
  auto again = ContractTable::unpack(with_trailing_byte(record));
  check(again.has_value() && again->id == table->id &&
        again->contracts.size() == table->contracts.size());
}

void fuzz_char_gen(std::span<const std::uint8_t> record) {
  Reader r(record);
  auto table = CharGen::read(r);
  if (!table) return;
  // The last field is a u32 list, so a decoded table never ends past its bytes.
  check(r.pos() <= record.size());
  for (const auto& [key, group] : table->heritage_groups) {
    for (const auto& [gender_key, gender] : group.genders) {
      check(gender.obj_desc.palette_id.has_value() == !gender.obj_desc.subpalettes.empty());
    }
  }
  const auto longer = with_trailing_byte(record);
  Reader again_reader(longer);
  auto again = CharGen::read(again_reader);
  check(again.has_value() && again_reader.pos() == r.pos() &&
        again->starter_areas.size() == table->starter_areas.size() &&
        again->heritage_groups.size() == table->heritage_groups.size());
}

}  // namespace

int quarnell::dat::fuzz::test_one_input(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> record(data + 1, size - 1);
  if (data[0] % 2 == 0) {
    fuzz_contract_table(record);
  } else {
    fuzz_char_gen(record);
  }
  return 0;
}
