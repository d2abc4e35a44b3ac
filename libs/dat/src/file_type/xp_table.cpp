/*
 * Reads an experience table record and looks up a rank from a list of thresholds. read_fields
 * reads the id and five counts, then six lists, each one entry longer than its stored count. Four
 * u32 lists follow the signed counts, and a u64 list and then a u32 list share the unsigned level
 * count. XpTable::read puts the reader back at the record's start on any failure, because
 * rank_list_length fails outside the Fields frames.
 */
#include "quarnell/dat/file_type/xp_table.hpp"

#include "quarnell/dat/codec.hpp"
#include "quarnell/dat/fields.hpp"

namespace quarnell::dat {

namespace {

// count + 1 in 32-bit two's complement, refused when negative: the error is reported at the
// position where the list would begin and carries no field line.
RecordResult<std::uint64_t> rank_list_length(std::int32_t count, const Reader& r) {
  // Example: a count of 5 gives 6 entries and -1 gives 0. INT32_MAX wraps to INT32_MIN and is
  // refused as negative, as is any count of -2 or less.
  const auto length = static_cast<std::int32_t>(static_cast<std::uint32_t>(count) + 1u);
  return count_from_signed(length, r.pos());
}

template <class T>
RecordResult<std::vector<T>> read_list(Reader& r, std::uint64_t length) {
  return read_counted(r, length, [](Reader& in) -> RecordResult<T> {
    // Any 8-byte element type is read as u64 and anything else as u32. The record uses only
    // uint64_t and uint32_t.
    if constexpr (sizeof(T) == 8) {
      return in.u64();
    } else {
      return in.u32();
    }
  });
}

RecordResult<XpTable> read_fields(Reader& r) {
  Fields f(r, "XpTable");
  XpTable v;
  v.id = QN_TRY(f("id", [&] { return r.u32(); }));
  v.attribute_count = QN_TRY(f("attribute_count", [&] { return r.i32(); }));
  v.vital_count = QN_TRY(f("vital_count", [&] { return r.i32(); }));
  v.trained_skill_count = QN_TRY(f("trained_skill_count", [&] { return r.i32(); }));
  v.specialized_skill_count = QN_TRY(f("specialized_skill_count", [&] { return r.i32(); }));
  v.level_count = QN_TRY(f("level_count", [&] { return r.u32(); }));

  const std::uint64_t attributes = QN_TRY(rank_list_length(v.attribute_count, r));
  v.attribute_xp_list =
      QN_TRY(f("attribute_xp_list", [&] { return read_list<std::uint32_t>(r, attributes); }));
  const std::uint64_t vitals = QN_TRY(rank_list_length(v.vital_count, r));
  v.vital_xp_list = QN_TRY(f("vital_xp_list", [&] { return read_list<std::uint32_t>(r, vitals); }));
  const std::uint64_t trained = QN_TRY(rank_list_length(v.trained_skill_count, r));
  v.trained_skill_xp_list =
      QN_TRY(f("trained_skill_xp_list", [&] { return read_list<std::uint32_t>(r, trained); }));
  const std::uint64_t specialized = QN_TRY(rank_list_length(v.specialized_skill_count, r));
  v.specialized_skill_xp_list = QN_TRY(
      f("specialized_skill_xp_list", [&] { return read_list<std::uint32_t>(r, specialized); }));

  const std::uint32_t levels = v.level_count + 1u;  // wraps: 0xFFFFFFFF gives no levels
  v.character_level_xp_list =
      QN_TRY(f("character_level_xp_list", [&] { return read_list<std::uint64_t>(r, levels); }));
  // Uses the same levels value as the list above, so the two per-level lists always have equal
  // length.
  v.character_level_skill_credit_list = QN_TRY(
      f("character_level_skill_credit_list", [&] { return read_list<std::uint32_t>(r, levels); }));
  return v;
}

}  // namespace

RecordResult<XpTable> XpTable::read(Reader& r) {
  const std::uint64_t start = r.pos();
  auto table = read_fields(r);
  // The count assertion bypasses the field frames, so the rewind is done here for every failure.
  if (!table.has_value()) r.seek(start);
  return table;
}

std::uint32_t level_for_xp(std::span<const std::uint32_t> thresholds, std::uint32_t xp) {
  // Scans from the highest rank downward and returns the first rank whose threshold is at most xp.
  // For example, thresholds {0, 100, 250} with xp 120 give rank 1.
  for (std::size_t rank = thresholds.size(); rank-- > 0;) {
    if (thresholds[rank] <= xp) return static_cast<std::uint32_t>(rank);
  }
  // Empty thresholds, or an xp below every threshold, give rank 0.
  return 0;
}

}  // namespace quarnell::dat
