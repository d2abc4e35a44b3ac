/*
 * Decodes motion tables: an id, a default style, a map from style to default, cycles and modifiers
 * maps from u32 keys to MotionData, and links, a map from u32 keys to further such maps. Each
 * MotionData holds a run of animations followed by optional velocity and omega vectors, whose
 * presence a flag byte records. MotionCommandKinematics reads, writes and prints that pair of
 * vectors and is also used by the kinematics tables. default_movement_profile gathers four cycles
 * of the default style into a MovementProfile.
 */
#include "quarnell/dat/file_type/motion_table.hpp"

#include "quarnell/dat/codec.hpp"

namespace quarnell::dat {

namespace {

// Smallest stored sizes, for bounding reservations by the bytes that remain.
constexpr std::uint64_t kAnimDataSize = 16;
// Two u32s: a style key and its default.
constexpr std::uint64_t kStyleDefaultSize = 8;
constexpr std::uint64_t kMotionEntryMinSize = 4 + 3;  // key, anim count, bitfield, flag byte
constexpr std::uint64_t kLinkGroupMinSize = 4 + 4;    // key, empty map's count

// The motion codes of the movement profile, in the order of its slots.
constexpr std::uint32_t kProfileCodes[] = {0x05, 0x07, 0x0E, 0x0D};

// Prints a present vector as Some(...) and an absent one as None.
std::string optional_text(const std::optional<Vector3>& v) {
  return v ? "Some(" + common::debug_string(*v) + ")" : "None";
}

}  // namespace

// ------------------------------------------------------------------------ MotionCommandKinematics

std::uint8_t MotionCommandKinematics::flags() const {
  // One bit is set for each vector that is present, so reading with these flags returns the same
  // vectors.
  return static_cast<std::uint8_t>((velocity ? kHasVelocity : 0) | (omega ? kHasOmega : 0));
}

// Velocity comes before omega, and flag bits other than these two are ignored.
RecordResult<MotionCommandKinematics> MotionCommandKinematics::read(Reader& r, std::uint8_t flags) {
  MotionCommandKinematics v;
  if (flags & kHasVelocity) v.velocity = QN_TRY(read_vector3(r));
  if (flags & kHasOmega) v.omega = QN_TRY(read_vector3(r));
  return v;
}

// No flag byte is written here, so the caller has to write flags() first, as
// MotionKinematics::write does.
RecordResult<void> MotionCommandKinematics::write(Writer& w) const {
  if (velocity) QN_TRY_VOID(write_vector3(w, *velocity));
  if (omega) QN_TRY_VOID(write_vector3(w, *omega));
  return {};
}

std::string debug_string(const MotionCommandKinematics& kinematics) {
  return "MotionCommandKinematics { velocity: " + optional_text(kinematics.velocity) +
         ", omega: " + optional_text(kinematics.omega) + " }";
}

// ----------------------------------------------------------------------------- AnimData,
// MotionData

RecordResult<AnimData> AnimData::read(Reader& r) {
  AnimData v;
  v.anim_id = QN_TRY(r.u32());
  v.unknown_1 = QN_TRY(r.u32());
  v.unknown_2 = QN_TRY(r.u32());
  v.unknown_3 = QN_TRY(r.u32());
  return v;
}

RecordResult<MotionData> MotionData::read(Reader& r) {
  MotionData v;
  // Three header bytes come before the alignment: the animation count, the bitfield, and the flags
  // that select the vectors.
  const std::uint8_t anim_count = QN_TRY(r.u8());
  v.bitfield = QN_TRY(r.u8());
  const std::uint8_t flag_byte = QN_TRY(r.u8());
  // Counted from the start of the buffer, not of the record; the padding bytes need not exist.
  QN_TRY_VOID(r.align(4));
  // The animations come after the padding.
  v.anims = QN_TRY(read_counted(r, anim_count, AnimData::read, kAnimDataSize));
  // After the animations, the stored flag byte selects which vectors follow.
  auto kinematics = QN_TRY(MotionCommandKinematics::read(r, flag_byte));
  // flags is recomputed from the vectors that were read, so any other bits in the stored byte are
  // dropped.
  v.flags = kinematics.flags();
  v.velocity = kinematics.velocity;
  v.omega = kinematics.omega;
  return v;
}

RecordResult<MotionDataMap> parse_motion_data_map(Reader& r) {
  return read_u32_counted_map(r, read_u32, MotionData::read, kMotionEntryMinSize);
}

// ------------------------------------------------------------------------------------ MotionTable

RecordResult<MotionTable> MotionTable::read(Reader& r) {
  MotionTable v;
  v.id = QN_TRY(r.u32());
  v.default_style = QN_TRY(r.u32());
  v.style_defaults = QN_TRY(read_u32_counted_map(r, read_u32, read_u32, kStyleDefaultSize));
  v.cycles = QN_TRY(parse_motion_data_map(r));
  v.modifiers = QN_TRY(parse_motion_data_map(r));
  // Each link group is a u32 key followed by a nested map of the same kind as cycles.
  v.links = QN_TRY(read_u32_counted_map(r, read_u32, parse_motion_data_map, kLinkGroupMinSize));
  return v;
}

MovementProfile MotionTable::default_movement_profile() const {
  // Cycle keys carry the style in their high 16 bits: default_style 0x3D with code 0x07 looks up
  // 0x3D0007.
  const std::uint32_t base = default_style << 16;
  std::optional<MotionCommandKinematics> slots[std::size(kProfileCodes)];
  for (std::size_t i = 0; i < std::size(kProfileCodes); ++i) {
    const auto found = cycles.find(base + kProfileCodes[i]);
    if (found != cycles.end()) {
      // Only velocity and omega are copied; a cycle that is absent leaves its slot empty.
      slots[i] = MotionCommandKinematics{found->second.velocity, found->second.omega};
    }
  }
  return MovementProfile{.cycle_05 = slots[0],
                         .cycle_07 = slots[1],
                         .cycle_0e = slots[2],
                         .cycle_0d = slots[3],
                         .id = id,
                         .default_style = default_style};
}

}  // namespace quarnell::dat
