// The region record (kind 0x13; the retail region is 0x13000000): the game world as a whole. Its
// name, a block of fixed values and the calendar, then the optional sky, ambient sound and scene
// descriptions that its parts mask announces, the terrain description (always present) and an
// optional miscellany.
//
// Every reader of the record and of its parts is hand-written over one reader positioned over the
// whole record: errors carry no field context, and every alignment step counts from the record's
// first byte. The decoder follows no reference out of the record.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "quarnell/dat/error.hpp"
#include "quarnell/dat/file_type/game_time.hpp"
#include "quarnell/dat/file_type/scene_desc.hpp"
#include "quarnell/dat/file_type/sky_desc.hpp"
#include "quarnell/dat/file_type/sound_desc.hpp"
#include "quarnell/dat/file_type/terrain_desc.hpp"
#include "quarnell/dat/reader.hpp"

namespace quarnell::dat {

// Six u32, 24 bytes. The library gives them no meaning beyond their names.
struct RegionMisc {
  std::uint32_t version = 0;
  std::uint32_t game_map_id = 0;
  std::uint32_t autotest_map_id = 0;
  std::uint32_t autotest_map_size = 0;
  std::uint32_t clear_cell_id = 0;
  std::uint32_t clear_monster_id = 0;

  static RecordResult<RegionMisc> unpack(Reader& reader);
  friend bool operator==(const RegionMisc&, const RegionMisc&) = default;
};

// The eight words after the region's name, stored as read; the third and the sixth are floats
// (their bits reinterpreted, not converted). Their meaning is unknown and nothing uses them.
struct RegionFixedWords {
  std::uint32_t word_0 = 0;
  std::uint32_t word_1 = 0;
  float float_2 = 0;
  std::uint32_t word_3 = 0;
  std::uint32_t word_4 = 0;
  float float_5 = 0;
  std::uint32_t word_6 = 0;
  std::uint32_t word_7 = 0;

  friend bool operator==(const RegionFixedWords&, const RegionFixedWords&) = default;
};

struct Region {
  // Bits of `parts_mask`. Every other bit is ignored. The parts stand on the wire in the order of
  // the fields below (sky, then sound, then scene), not in the order of their bits.
  static constexpr std::uint32_t HasSoundInfo = 0x01;
  static constexpr std::uint32_t HasSceneInfo = 0x02;
  static constexpr std::uint32_t HasSkyInfo = 0x10;
  static constexpr std::uint32_t HasRegionMisc = 0x200;

  std::uint32_t id = 0;             // the record identifier, not validated
  std::uint32_t region_number = 0;  // not validated
  std::uint32_t unknown_int = 0;
  std::string name;
  RegionFixedWords fixed_words;
  std::array<std::uint32_t, 256> fixed_table{};  // exactly 256 values, no count on the wire
  GameTime game_time;
  std::uint32_t parts_mask = 0;  // stored whole, unknown bits included
  std::optional<SkyDesc> sky_info;
  std::optional<SoundDesc> sound_info;
  std::optional<SceneDesc> scene_info;
  TerrainDesc terrain_info;
  std::optional<RegionMisc> region_misc;

  // Reads a region at the reader's position, which must be the record's first byte (alignment
  // counts from the buffer start). On success the reader stands just after the last part read;
  // bytes after it are not examined.
  static RecordResult<Region> unpack(Reader& reader);
  // The whole record's bytes.
  static RecordResult<Region> unpack(std::span<const std::uint8_t> record);

  friend bool operator==(const Region&, const Region&) = default;
};

}  // namespace quarnell::dat
