// The motion kinematics asset, the library's own compact format: per setup model its default motion
// table, and per motion table the velocity and angular velocity of each cycle, so that movement
// rates are known without decoding whole motion tables. Written deterministically: every map in
// ascending key order, so equal values give identical bytes.
//
// Layout (little-endian, no padding): magic, version, setup default count, pairs (setup id, motion
// table id), table count, tables. A table: table_id, default_style, cycle count, cycles. A cycle:
// key, flag byte (bit 0 velocity, bit 1 omega; other bits written 0, ignored when read), then the
// vectors present.
#pragma once

#include <cstdint>
#include <span>
#include "quarnell/dat/hash_map.hpp"
#include <vector>

#include "quarnell/dat/error.hpp"
#include "quarnell/dat/file_type/motion_table.hpp"
#include "quarnell/dat/reader.hpp"
#include "quarnell/dat/writer.hpp"

namespace quarnell::dat {

struct TableKinematics {
  std::uint32_t table_id = 0;  // the reader makes it equal to its key in MotionKinematics::tables
  std::uint32_t default_style = 0;
  HashMap<std::uint32_t, MotionCommandKinematics> cycles;  // by cycle key

  friend bool operator==(const TableKinematics&, const TableKinematics&) = default;
};

struct MotionKinematics {
  static constexpr std::uint32_t MAGIC = 0x4D4F544B;  // stored as the bytes "KTOM"
  static constexpr std::uint32_t VERSION = 1;

  // Neither is checked when reading or writing: another marker or version is read by the same
  // layout.
  std::uint32_t magic = MAGIC;
  std::uint32_t version = VERSION;
  HashMap<std::uint32_t, std::uint32_t> setup_defaults;  // setup id -> motion table id
  HashMap<std::uint32_t, TableKinematics> tables;        // motion table id -> table

  // Repeated setup ids, table ids or cycle keys replace the earlier entry.
  static RecordResult<MotionKinematics> read(Reader& reader);
  static RecordResult<MotionKinematics> unpack(std::span<const std::uint8_t> bytes);
  // Writes each table's `table_id` field, not its map key.
  RecordResult<void> write(Writer& writer) const;
  RecordResult<std::vector<std::uint8_t>> pack() const;

  // The kinematics of the cycle (style << 16) | (motion & 0xFFFFF) of a table, or null. The style's
  // upper 16 bits are lost and the motion keeps 20 bits, so motion bits 16-19 overlap the style's
  // lowest four.
  const MotionCommandKinematics* cycle_kinematics(std::uint32_t table_id, std::uint32_t style,
                                                  std::uint32_t motion) const;

  friend bool operator==(const MotionKinematics&, const MotionKinematics&) = default;
};

}  // namespace quarnell::dat
