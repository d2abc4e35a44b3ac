// The contract and character-creation tables on arbitrary bytes: the first byte picks the decoder,
// the rest is the record. Each must succeed or fail cleanly; a table that decodes must decode alike
// with bytes after it, which neither decoder examines (compared by shape: positions may hold NaN).
#include <cstdint>
#include <cstdlib>
#include <optional>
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

// What the second decode must reproduce. The first table is released before the second decode, so
// the target holds one decoded table at a time and its heap is that of a single decode.
struct Shape {
  std::uint32_t id = 0;
  std::uint64_t end = 0;
  std::size_t first_count = 0;
  std::size_t second_count = 0;
  friend bool operator==(const Shape&, const Shape&) = default;
};

std::optional<Shape> contract_table_shape(std::span<const std::uint8_t> record) {
  auto table = ContractTable::unpack(record);
  if (!table) return std::nullopt;
  check(table->contracts.size() <= 0xFFFF);
  return Shape{table->id, 0, table->contracts.size(), 0};
}

void fuzz_contract_table(std::span<const std::uint8_t> record) {
  const auto shape = contract_table_shape(record);
  if (!shape) return;
  check(contract_table_shape(with_trailing_byte(record)) == shape);
}

std::optional<Shape> char_gen_shape(std::span<const std::uint8_t> record) {
  Reader r(record);
  auto table = CharGen::read(r);
  if (!table) return std::nullopt;
  // The last field is a u32 list, so a decoded table never ends past its bytes.
  check(r.pos() <= record.size());
  for (const auto& [key, group] : table->heritage_groups) {
    for (const auto& [gender_key, gender] : group.genders) {
      check(gender.obj_desc.palette_id.has_value() == !gender.obj_desc.subpalettes.empty());
    }
  }
  return Shape{table->id, r.pos(), table->starter_areas.size(), table->heritage_groups.size()};
}

void fuzz_char_gen(std::span<const std::uint8_t> record) {
  const auto shape = char_gen_shape(record);
  if (!shape) return;
  check(char_gen_shape(with_trailing_byte(record)) == shape);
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
