/*
 * Decodes a terrain description strictly in stream order: a list of named terrain types, two
 * opaque words, three lists of id pairs, and a list of fixed-size records. Each list length is a
 * stored u32 count. The constants below give each element's minimum stored size, so reservations
 * can be bounded.
 */
#include "quarnell/dat/file_type/terrain_desc.hpp"

#include "quarnell/dat/codec.hpp"
#include "region_wire.hpp"

namespace quarnell::dat {

namespace {

// Stored sizes, for reservations.
constexpr std::uint64_t kMinTerrainTypeSize = kMinAlignedStringSize + 4 + 4;
// Two u32 values, 4 + 4 bytes.
constexpr std::uint64_t kTerrainPairSize = 8;
// One lead word plus ten u32 words: 4 + 40 = 44 bytes.
constexpr std::uint64_t kTerrainRecordSize = 44;

}  // namespace

RecordResult<TerrainType> TerrainType::unpack(Reader& reader) {
  TerrainType v;
  v.name = QN_TRY(read_pstring_char(reader));
  v.unknown_int = QN_TRY(reader.u32());
  v.values = QN_TRY(read_u32_counted(reader, read_u32));
  return v;
}

RecordResult<TerrainPair> TerrainPair::unpack(Reader& reader) {
  TerrainPair v;
  v.first = QN_TRY(reader.u32());
  v.second = QN_TRY(reader.u32());
  return v;
}

RecordResult<TerrainRecord> TerrainRecord::unpack(Reader& reader) {
  TerrainRecord v;
  v.lead_word = QN_TRY(reader.u32());
  v.words = QN_TRY(read_u32_words<10>(reader));
  return v;
}

RecordResult<TerrainDesc> TerrainDesc::unpack(Reader& reader) {
  TerrainDesc v;
  v.terrain_types = QN_TRY(read_u32_counted(reader, TerrainType::unpack, kMinTerrainTypeSize));
  v.unknown_int_1 = QN_TRY(reader.u32());
  v.unknown_int_2 = QN_TRY(reader.u32());
  // Pointers let one body read the three pair lists in declaration order. A failure in any of them
  // ends the whole record before terrain_records is read.
  for (auto* pairs : {&v.pair_list_1, &v.pair_list_2, &v.pair_list_3}) {
    *pairs = QN_TRY(read_u32_counted(reader, TerrainPair::unpack, kTerrainPairSize));
  }
  v.terrain_records = QN_TRY(read_u32_counted(reader, TerrainRecord::unpack, kTerrainRecordSize));
  return v;
}

}  // namespace quarnell::dat
