/*
 * Reads and writes MotionKinematics: a magic word, a version word, a map from u32 to u32 of setup
 * defaults, and tables of per-cycle velocity and omega keyed by table id. Reading and writing
 * mirror each other. Each map is a u32 count and then its entries, which are written in ascending
 * key order, and each cycle stores a flag byte that says which vectors follow. cycle_kinematics
 * finds one cycle from a table id, a style and a motion.
 */
#include "quarnell/dat/file_type/motion_kinematics.hpp"

#include <cassert>
#include <limits>

#include "quarnell/dat/codec.hpp"

namespace quarnell::dat {

namespace {

// Smallest stored sizes, for bounding reservations by the bytes that remain.
constexpr std::uint64_t kSetupDefaultSize = 8;
// Three u32s (table id, style and a cycle count) make 12 bytes.
constexpr std::uint64_t kTableMinSize = 12;  // id, style, empty cycle count
// A u32 key plus the flag byte, with no vectors, make 5 bytes.
constexpr std::uint64_t kCycleMinSize = 5;   // key, flag byte

// Only the low 20 bits of a motion are used in a cycle key.
constexpr std::uint32_t kCycleMotionMask = 0x000FFFFF;

RecordResult<MotionCommandKinematics> read_cycle(Reader& r) {
  // The flag byte comes before the vectors and tells MotionCommandKinematics::read which of them
  // to read.
  const std::uint8_t flags = QN_TRY(r.u8());
  return MotionCommandKinematics::read(r, flags);
}

RecordResult<TableKinematics> read_table(Reader& r) {
  TableKinematics v;
  v.table_id = QN_TRY(r.u32());
  v.default_style = QN_TRY(r.u32());
  v.cycles = QN_TRY(read_u32_counted_map(r, read_u32, read_cycle, kCycleMinSize));
  return v;
}

// Map sizes are stored as u32; no map held in memory comes near 2^32 entries.
void write_count(Writer& w, std::size_t count) {
  assert(count <= std::numeric_limits<std::uint32_t>::max());
  w.u32(static_cast<std::uint32_t>(count));
}

}  // namespace

RecordResult<MotionKinematics> MotionKinematics::read(Reader& r) {
  MotionKinematics v;
  v.magic = QN_TRY(r.u32());
  v.version = QN_TRY(r.u32());
  v.setup_defaults = QN_TRY(read_u32_counted_map(r, read_u32, read_u32, kSetupDefaultSize));
  const std::uint32_t table_count = QN_TRY(r.u32());
  // The reservation is bounded by the bytes that remain: with 120 bytes left, a count of 1000
  // can't be followed by more than 10 tables of at least 12 bytes each.
  v.tables.reserve(bounded_capacity(table_count, r, kTableMinSize, kReservedBytesPerMapEntry));
  for (std::uint32_t i = 0; i < table_count; ++i) {
    TableKinematics table = QN_TRY(read_table(r));
    const std::uint32_t key = table.table_id;
    // Tables are keyed by their own stored id, so a later table with a repeated id replaces the
    // earlier one, and the map can end up smaller than the count.
    v.tables.insert_or_assign(key, std::move(table));
  }
  return v;
}

RecordResult<MotionKinematics> MotionKinematics::unpack(std::span<const std::uint8_t> bytes) {
  Reader r(bytes);
  return read(r);
}

RecordResult<void> MotionKinematics::write(Writer& w) const {
  w.u32(magic);
  w.u32(version);
  // The count is written before the entries, in the same order the reader expects.
  write_count(w, setup_defaults.size());
  QN_TRY_VOID(
      write_ascending(w, setup_defaults, [](Writer& out, std::uint32_t setup, std::uint32_t table) {
        out.u32(setup);
        out.u32(table);
        return RecordResult<void>{};
      }));
  write_count(w, tables.size());
  // The map key goes unwritten; the reader keys each table by the table_id written here.
  return write_ascending(w, tables, [](Writer& out, std::uint32_t, const TableKinematics& table) {
    out.u32(table.table_id);
    out.u32(table.default_style);
    write_count(out, table.cycles.size());
    return write_ascending(
        out, table.cycles,
        [](Writer& cycle_out, std::uint32_t key, const MotionCommandKinematics& kinematics) {
          cycle_out.u32(key);
          // The flags come from which vectors are present, so the reader reads back exactly the
          // vectors that write emits.
          cycle_out.u8(kinematics.flags());
          return kinematics.write(cycle_out);
        });
  });
}

// Returns the packed bytes, or the first error that write reports.
RecordResult<std::vector<std::uint8_t>> MotionKinematics::pack() const {
  Writer w;
  QN_TRY_VOID(write(w));
  return std::move(w).take();
}

const MotionCommandKinematics* MotionKinematics::cycle_kinematics(std::uint32_t table_id,
                                                                  std::uint32_t style,
                                                                  std::uint32_t motion) const {
  const auto table = tables.find(table_id);
  if (table == tables.end()) return nullptr;
  // The style fills the high 16 bits and the masked motion is ORed in below it: style 0x3D with
  // motion 0x45000005 gives 0x3D0000 | 0x00005 = 0x3D0005.
  const std::uint32_t key = (style << 16) | (motion & kCycleMotionMask);
  const auto cycle = table->second.cycles.find(key);
  return cycle == table->second.cycles.end() ? nullptr : &cycle->second;
}

}  // namespace quarnell::dat
