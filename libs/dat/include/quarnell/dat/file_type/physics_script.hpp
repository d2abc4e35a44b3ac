// The physics script (portal records 0x33xxxxxx): animation hooks with their start times. A hook of
// type 13 names a particle emitter (0x32xxxxxx) in the first four bytes of its 40-byte payload.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "quarnell/dat/error.hpp"
#include "quarnell/dat/file_type/animation_frame.hpp"

namespace quarnell::dat {

struct PhysicsScriptData {
  double start_time = 0;  // as stored
  AnimationHook hook;

  friend bool operator==(const PhysicsScriptData&, const PhysicsScriptData&) = default;
};

// Layout: id, u32 entry count, then the entries, each an f64 start time and a hook. Every entry
// starts 4-aligned from the record's start.
struct PhysicsScript {
  std::uint32_t id = 0;                        // as stored
  std::vector<PhysicsScriptData> script_data;  // in stored order, neither sorted nor checked

  // Hand-written: the hook reader's errors pass through unchanged.
  static RecordResult<PhysicsScript> unpack(std::span<const std::uint8_t> bytes);

  friend bool operator==(const PhysicsScript&, const PhysicsScript&) = default;
};

}  // namespace quarnell::dat
