// Retail-data checks over every record of one kind: each must fetch, decode, and carry its own
// identifier. Header only, for checks that already link GoogleTest.
#pragma once

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <span>

#include "quarnell/dat/archive/dat_database.hpp"

namespace quarnell::dat::test {

// Decodes every record whose identifier has `high_word` as its upper 16 bits with
// `decode(bytes)` (returning a RecordResult of a value with an `id`), checks that each decodes and
// stores the identifier it is kept under, and returns how many there were.
template <class Decode>
std::size_t expect_every_record_decodes(const DatDatabase& db, std::uint16_t high_word,
                                        Decode&& decode) {
  std::size_t count = 0;
  for (const auto& [id, entry] : db.files()) {
    if ((id >> 16) != high_word) continue;
    const auto bytes = db.get_file(id);
    if (!bytes) {
      ADD_FAILURE() << fmt::format("{:08X}: {}", id, bytes.error().to_string());
      continue;
    }
    const auto value = decode(std::span<const std::uint8_t>(*bytes));
    if (!value) {
      ADD_FAILURE() << fmt::format("{:08X}: {}", id, value.error().to_string());
      continue;
    }
    EXPECT_EQ(value->id, id) << fmt::format("{:08X}", id);
    ++count;
  }
  return count;
}

}  // namespace quarnell::dat::test
