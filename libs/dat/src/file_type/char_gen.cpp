/*
 * Reads a CharGen record: an id, four skipped bytes, a list of starter areas, one skipped byte,
 * then heritage groups keyed by u32, each holding templates and genders keyed by i32 with their
 * hair, eye, face and gear lists. Lists and maps read through read_list and read_map begin with a
 * compressed count and pass the fewest bytes an element can take, so read_counted can bound the
 * reservation by the bytes that remain. Fields are read strictly in stored order, so moving any
 * step shifts every later field.
 */
#include "quarnell/dat/file_type/char_gen.hpp"

#include "quarnell/dat/codec.hpp"

namespace quarnell::dat {

namespace {

// The fewest bytes each stored element can take (a text or a count takes at least one byte, a
// description four), so that a list reserves no more than the remaining bytes could really hold.
constexpr std::uint64_t kStarterAreaMinSize = 1 + 1;
// Three u32 words with no count.
constexpr std::uint64_t kTripleSize = 12;
// A name, eight words and the counts of two u32 lists.
constexpr std::uint64_t kTemplateMinSize = 1 + 8 * 4 + 1 + 1;
// A word, the flag byte, a word, then an ObjDesc of at least four bytes.
constexpr std::uint64_t kHairStyleMinSize = 4 + 1 + 4 + 4;
constexpr std::uint64_t kEyeStripMinSize = 4 + 4 + 4 + 4;
constexpr std::uint64_t kFaceStripMinSize = 4 + 4;
// A name, then two words.
constexpr std::uint64_t kGearMinSize = 1 + 4 + 4;
// Key, name, nine words, description, then eleven counts.
constexpr std::uint64_t kGenderEntryMinSize = 4 + 1 + 9 * 4 + 4 + 11;
// Key, name, five words, four counts, the skipped byte and the gender count.
constexpr std::uint64_t kHeritageEntryMinSize = 4 + 1 + 5 * 4 + 4 + 1 + 1;

RecordResult<std::int32_t> read_i32(Reader& r) { return r.i32(); }

// A compressed count, then that many elements of at least `min_size` bytes each.
template <class ReadElement>
RecordResult<std::vector<read_value_t<ReadElement>>> read_list(Reader& r, std::uint64_t min_size,
                                                               ReadElement&& read_element) {
  const std::uint32_t count = QN_TRY(read_compressed_u32(r));
  return read_counted(r, count, read_element, min_size);
}

// A compressed count, then that many key and value pairs of at least `min_size` bytes each.
template <class ReadKey, class ReadValue>
RecordResult<HashMap<read_value_t<ReadKey>, read_value_t<ReadValue>>> read_map(
    Reader& r, std::uint64_t min_size, ReadKey&& read_key, ReadValue&& read_value) {
  const std::uint32_t count = QN_TRY(read_compressed_u32(r));
  return read_counted_map(r, count, read_key, read_value, min_size);
}

// These lists use read_smart_vec instead of read_list and pass no minimum element size.
RecordResult<std::vector<std::uint32_t>> read_u32_list(Reader& r) {
  return read_smart_vec(r, read_u32);
}

RecordResult<StarterArea> read_starter_area(Reader& r) {
  StarterArea v;
  v.name = QN_TRY(read_dotnet_string(r));
  // Each location takes exactly WorldPosition::kStoredSize bytes.
  v.locations = QN_TRY(read_list(r, WorldPosition::kStoredSize, WorldPosition::read));
  return v;
}

RecordResult<std::array<std::uint32_t, 3>> read_triple(Reader& r) {
  std::array<std::uint32_t, 3> v{};
  for (std::uint32_t& word : v) word = QN_TRY(r.u32());
  return v;
}

RecordResult<CharacterTemplate> read_template(Reader& r) {
  CharacterTemplate v;
  v.name = QN_TRY(read_dotnet_string(r));
  // Pointers to the fields let one loop read the eight words in stored order.
  for (std::uint32_t* word : {&v.unknown_1, &v.unknown_2, &v.unknown_3, &v.unknown_4, &v.unknown_5,
                              &v.unknown_6, &v.unknown_7, &v.unknown_8}) {
    *word = QN_TRY(r.u32());
  }
  v.u32_list_1 = QN_TRY(read_u32_list(r));
  v.u32_list_2 = QN_TRY(read_u32_list(r));
  return v;
}

RecordResult<HairStyle> read_hair_style(Reader& r) {
  HairStyle v;
  v.unknown_1 = QN_TRY(r.u32());
  // Only a stored 1 sets the flag; any other byte, 2 included, reads as false.
  v.flag = QN_TRY(r.u8()) == 1;
  v.unknown_2 = QN_TRY(r.u32());  // unaligned: straight after the flag byte
  v.obj_desc = QN_TRY(ObjDesc::read(r));
  return v;
}

RecordResult<EyeStrip> read_eye_strip(Reader& r) {
  EyeStrip v;
  v.unknown_1 = QN_TRY(r.u32());
  v.unknown_2 = QN_TRY(r.u32());
  v.obj_desc_1 = QN_TRY(ObjDesc::read(r));
  v.obj_desc_2 = QN_TRY(ObjDesc::read(r));
  return v;
}

RecordResult<FaceStrip> read_face_strip(Reader& r) {
  FaceStrip v;
  v.unknown_1 = QN_TRY(r.u32());
  v.obj_desc = QN_TRY(ObjDesc::read(r));
  return v;
}

RecordResult<Gear> read_gear(Reader& r) {
  Gear v;
  v.name = QN_TRY(read_dotnet_string(r));
  v.unknown_1 = QN_TRY(r.u32());
  v.unknown_2 = QN_TRY(r.u32());
  return v;
}

RecordResult<CharacterGenGender> read_gender(Reader& r) {
  CharacterGenGender v;
  v.name = QN_TRY(read_dotnet_string(r));
  for (std::uint32_t* word : {&v.unknown_1, &v.unknown_2, &v.unknown_3, &v.unknown_4, &v.unknown_5,
                              &v.unknown_6, &v.unknown_7, &v.unknown_8, &v.unknown_9}) {
    *word = QN_TRY(r.u32());
  }
  v.obj_desc = QN_TRY(ObjDesc::read(r));
  v.u32_list_1 = QN_TRY(read_u32_list(r));
  v.hair_style_list = QN_TRY(read_list(r, kHairStyleMinSize, read_hair_style));
  v.u32_list_2 = QN_TRY(read_u32_list(r));
  v.eye_strip_list = QN_TRY(read_list(r, kEyeStripMinSize, read_eye_strip));
  v.face_strip_list_1 = QN_TRY(read_list(r, kFaceStripMinSize, read_face_strip));
  v.face_strip_list_2 = QN_TRY(read_list(r, kFaceStripMinSize, read_face_strip));
  // The four gear lists are stored one after another in this order.
  for (std::vector<Gear>* gear : {&v.gear_list_1, &v.gear_list_2, &v.gear_list_3, &v.gear_list_4}) {
    *gear = QN_TRY(read_list(r, kGearMinSize, read_gear));
  }
  v.u32_list_3 = QN_TRY(read_u32_list(r));
  return v;
}

RecordResult<HeritageGroup> read_heritage_group(Reader& r) {
  HeritageGroup v;
  v.name = QN_TRY(read_dotnet_string(r));
  for (std::uint32_t* word :
       {&v.unknown_1, &v.unknown_2, &v.unknown_3, &v.unknown_4, &v.unknown_5}) {
    *word = QN_TRY(r.u32());
  }
  v.u32_list_1 = QN_TRY(read_u32_list(r));
  v.u32_list_2 = QN_TRY(read_u32_list(r));
  v.triple_list = QN_TRY(read_list(r, kTripleSize, read_triple));
  v.templates = QN_TRY(read_list(r, kTemplateMinSize, read_template));
  // This byte lies between the template list and the gender map and is not kept.
  QN_TRY_VOID(r.skip(1));
  // Each gender entry is at least 4 + 1 + 36 + 4 + 11 = 56 bytes, its eleven counts being the
  // three u32 lists, hair styles, eye strips, two face strip lists and four gear lists.
  v.genders = QN_TRY(read_map(r, kGenderEntryMinSize, read_i32, read_gender));
  return v;
}

}  // namespace

RecordResult<CharGen> CharGen::read(Reader& r) {
  CharGen v;
  v.id = QN_TRY(r.u32());
  // The four bytes after the id are passed over unread.
  QN_TRY_VOID(r.skip(4));
  v.starter_areas = QN_TRY(read_list(r, kStarterAreaMinSize, read_starter_area));
  QN_TRY_VOID(r.skip(1));
  // With the key included, each heritage entry reserves at least 4 + 1 + 20 + 4 + 1 + 1 = 31
  // bytes.
  v.heritage_groups = QN_TRY(read_map(r, kHeritageEntryMinSize, read_u32, read_heritage_group));
  return v;
}

}  // namespace quarnell::dat
