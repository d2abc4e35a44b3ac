// The character-creation table (portal record 0x0E000002): the starter areas with their world
// positions, and the heritage groups with their character templates and, per gender, the
// appearance choices. Fields named unknown_*, the u32 lists and the triple list are carried
// unchanged; the table gives them no meaning. Decode only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include "quarnell/dat/hash_map.hpp"
#include <vector>

#include "quarnell/dat/error.hpp"
#include "quarnell/dat/file_type/packed_obj_desc.hpp"
#include "quarnell/dat/reader.hpp"
#include "quarnell/dat/well_known_ids.hpp"
#include "quarnell/dat/world_position.hpp"

namespace quarnell::dat {

struct StarterArea {
  std::string name;
  std::vector<WorldPosition> locations;

  friend bool operator==(const StarterArea&, const StarterArea&) = default;
};

struct CharacterTemplate {
  std::string name;
  std::uint32_t unknown_1 = 0;
  std::uint32_t unknown_2 = 0;
  std::uint32_t unknown_3 = 0;
  std::uint32_t unknown_4 = 0;
  std::uint32_t unknown_5 = 0;
  std::uint32_t unknown_6 = 0;
  std::uint32_t unknown_7 = 0;
  std::uint32_t unknown_8 = 0;
  std::vector<std::uint32_t> u32_list_1;
  std::vector<std::uint32_t> u32_list_2;

  friend bool operator==(const CharacterTemplate&, const CharacterTemplate&) = default;
};

struct HairStyle {
  std::uint32_t unknown_1 = 0;
  bool flag = false;  // the stored byte is exactly 1
  std::uint32_t unknown_2 = 0;
  ObjDesc obj_desc;

  friend bool operator==(const HairStyle&, const HairStyle&) = default;
};

struct EyeStrip {
  std::uint32_t unknown_1 = 0;
  std::uint32_t unknown_2 = 0;
  ObjDesc obj_desc_1;
  ObjDesc obj_desc_2;

  friend bool operator==(const EyeStrip&, const EyeStrip&) = default;
};

struct FaceStrip {
  std::uint32_t unknown_1 = 0;
  ObjDesc obj_desc;

  friend bool operator==(const FaceStrip&, const FaceStrip&) = default;
};

struct Gear {
  std::string name;
  std::uint32_t unknown_1 = 0;
  std::uint32_t unknown_2 = 0;

  friend bool operator==(const Gear&, const Gear&) = default;
};

struct CharacterGenGender {
  std::string name;
  std::uint32_t unknown_1 = 0;
  std::uint32_t unknown_2 = 0;
  std::uint32_t unknown_3 = 0;
  std::uint32_t unknown_4 = 0;
  std::uint32_t unknown_5 = 0;
  std::uint32_t unknown_6 = 0;
  std::uint32_t unknown_7 = 0;
  std::uint32_t unknown_8 = 0;
  std::uint32_t unknown_9 = 0;
  ObjDesc obj_desc;
  std::vector<std::uint32_t> u32_list_1;
  std::vector<HairStyle> hair_style_list;
  std::vector<std::uint32_t> u32_list_2;
  std::vector<EyeStrip> eye_strip_list;
  std::vector<FaceStrip> face_strip_list_1;
  std::vector<FaceStrip> face_strip_list_2;
  std::vector<Gear> gear_list_1;
  std::vector<Gear> gear_list_2;
  std::vector<Gear> gear_list_3;
  std::vector<Gear> gear_list_4;
  std::vector<std::uint32_t> u32_list_3;

  friend bool operator==(const CharacterGenGender&, const CharacterGenGender&) = default;
};

struct HeritageGroup {
  std::string name;
  std::uint32_t unknown_1 = 0;
  std::uint32_t unknown_2 = 0;
  std::uint32_t unknown_3 = 0;
  std::uint32_t unknown_4 = 0;
  std::uint32_t unknown_5 = 0;
  std::vector<std::uint32_t> u32_list_1;
  std::vector<std::uint32_t> u32_list_2;
  std::vector<std::array<std::uint32_t, 3>> triple_list;
  std::vector<CharacterTemplate> templates;
  HashMap<std::int32_t, CharacterGenGender> genders;

  friend bool operator==(const HeritageGroup&, const HeritageGroup&) = default;
};

struct CharGen {
  static constexpr std::uint32_t FILE_ID = well_known_ids::CHAR_GEN;

  std::uint32_t id = 0;  // as stored, not checked against FILE_ID
  std::vector<StarterArea> starter_areas;
  HashMap<std::uint32_t, HeritageGroup> heritage_groups;

  // Reads the whole table from a reader positioned at the record's first byte, which the packed
  // object descriptions align from. Errors carry no context of their own; a short frame keeps the
  // frame's. Bytes after the last heritage group are not inspected.
  static RecordResult<CharGen> read(Reader& reader);

  friend bool operator==(const CharGen&, const CharGen&) = default;
};

}  // namespace quarnell::dat
