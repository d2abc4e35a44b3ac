/*
 * Decodes a physics script record: a u32 id, then a u32-counted list of timed entries, each an f64
 * start time followed by an animation hook read by AnimationHook::read.
 */
#include "quarnell/dat/file_type/physics_script.hpp"

#include "quarnell/dat/codec.hpp"
#include "quarnell/dat/reader.hpp"

namespace quarnell::dat {

namespace {

constexpr std::uint64_t kEntryMinSize = 8 + 8;  // start time, hook type and second word

RecordResult<PhysicsScriptData> read_entry(Reader& r) {
  PhysicsScriptData v;
  v.start_time = QN_TRY(r.f64());
  v.hook = QN_TRY(AnimationHook::read(r));
  return v;
}

}  // namespace

RecordResult<PhysicsScript> PhysicsScript::unpack(std::span<const std::uint8_t> bytes) {
  Reader r(bytes);
  PhysicsScript v;
  v.id = QN_TRY(r.u32());
  // kEntryMinSize serves as the least bytes per entry, so a count the remaining bytes cannot hold
  // does not lead to an oversized reservation.
  v.script_data = QN_TRY(read_u32_counted(r, read_entry, kEntryMinSize));
  return v;
}

}  // namespace quarnell::dat
