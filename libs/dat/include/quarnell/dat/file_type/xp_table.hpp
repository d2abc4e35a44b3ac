// The experience table (portal record 0x0E000018): the experience thresholds of every rank of
// attributes, vitals and skills, and per character level the experience and skill credits.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "quarnell/dat/error.hpp"
#include "quarnell/dat/reader.hpp"
#include "quarnell/dat/well_known_ids.hpp"

namespace quarnell::dat {

// Every list holds one entry more than its count: entry 0 belongs to rank (or level) 0. Lists are
// kept as stored, neither sorted nor required to increase.
struct XpTable {
  static constexpr std::uint32_t FILE_ID = well_known_ids::XP_TABLE;

  std::uint32_t id = 0;  // as stored, not checked against FILE_ID
  std::int32_t attribute_count = 0;
  std::int32_t vital_count = 0;
  std::int32_t trained_skill_count = 0;
  std::int32_t specialized_skill_count = 0;
  std::uint32_t level_count = 0;
  std::vector<std::uint32_t> attribute_xp_list;
  std::vector<std::uint32_t> vital_xp_list;
  std::vector<std::uint32_t> trained_skill_xp_list;
  std::vector<std::uint32_t> specialized_skill_xp_list;
  std::vector<std::uint64_t> character_level_xp_list;
  std::vector<std::uint32_t> character_level_skill_credit_list;

  // A signed count of -1 gives an empty list; one whose successor is negative in 32 bits (-2 and
  // below, or INT32_MAX) fails with "count {count + 1} out of range of usize". level_count + 1
  // wraps modulo 2^32, so 0xFFFFFFFF gives two empty level lists.
  static RecordResult<XpTable> read(Reader& reader);

  friend bool operator==(const XpTable&, const XpTable&) = default;
};

// The highest rank whose threshold is at most `xp`, searching from the last entry down; 0 when the
// list is empty or every threshold exceeds `xp`. Serves any of the u32 threshold lists.
std::uint32_t level_for_xp(std::span<const std::uint32_t> thresholds, std::uint32_t xp);

}  // namespace quarnell::dat
