/*
 * Reads a little-endian state description: id, a one-byte flag, a word, a short table of
 * properties decoded against the given master property, and a list of media descriptions counted
 * by a single byte.
 */
#include "quarnell/dat/file_type/state_desc.hpp"

#include "quarnell/dat/codec.hpp"
#include "quarnell/dat/short_table.hpp"

namespace quarnell::dat {

namespace {

// A media description is at least its two type words.
constexpr std::uint64_t kMinMediaDescSize = 8;

}  // namespace

RecordResult<StateDesc> StateDesc::read_le(Reader& r, const MasterProperty& master) {
  StateDesc v;
  v.state_id = QN_TRY(r.u32());
  // Any nonzero byte counts as true.
  v.pass_to_children = QN_TRY(r.u8()) != 0;
  v.unknown_int = QN_TRY(r.u32());
  // Every property is read with the same master, which the caller must keep alive for the call.
  v.properties = QN_TRY(read_short_table(
      r, read_u32, [&](Reader& in) { return BaseProperty::read_with_master(in, master); }));
  // The count is one byte, so there are at most 255 media entries, each bounded below by 8 bytes
  // for reservation.
  const std::uint8_t media_count = QN_TRY(r.u8());
  v.media = QN_TRY(read_counted(r, media_count, MediaDesc::read_le, kMinMediaDescSize));
  return v;
}

}  // namespace quarnell::dat
