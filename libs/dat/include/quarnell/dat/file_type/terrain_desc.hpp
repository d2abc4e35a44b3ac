// The region's terrain description: the world's named terrain types, two words, three lists of
// value pairs and a list of fixed-size terrain records. Stored as read; nothing in the library uses
// the values (the terrain texture merge works from tables of its own). Apart from the padding
// after the terrain type names, counted from the start of the region record, it has no alignment.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "quarnell/dat/error.hpp"
#include "quarnell/dat/reader.hpp"

namespace quarnell::dat {

// Aligned name, u32, then a u32 count of u32 values.
struct TerrainType {
  std::string name;
  std::uint32_t unknown_int = 0;
  std::vector<std::uint32_t> values;

  static RecordResult<TerrainType> unpack(Reader& reader);
  friend bool operator==(const TerrainType&, const TerrainType&) = default;
};

// 8 bytes.
struct TerrainPair {
  std::uint32_t first = 0;
  std::uint32_t second = 0;

  static RecordResult<TerrainPair> unpack(Reader& reader);
  friend bool operator==(const TerrainPair&, const TerrainPair&) = default;
};

// 44 bytes: a lead word, then ten words.
struct TerrainRecord {
  std::uint32_t lead_word = 0;
  std::array<std::uint32_t, 10> words{};

  static RecordResult<TerrainRecord> unpack(Reader& reader);
  friend bool operator==(const TerrainRecord&, const TerrainRecord&) = default;
};

struct TerrainDesc {
  std::vector<TerrainType> terrain_types;
  std::uint32_t unknown_int_1 = 0;
  std::uint32_t unknown_int_2 = 0;
  std::vector<TerrainPair> pair_list_1;
  std::vector<TerrainPair> pair_list_2;
  std::vector<TerrainPair> pair_list_3;
  std::vector<TerrainRecord> terrain_records;

  static RecordResult<TerrainDesc> unpack(Reader& reader);
  friend bool operator==(const TerrainDesc&, const TerrainDesc&) = default;
};

}  // namespace quarnell::dat
