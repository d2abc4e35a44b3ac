/*
 * Decodes KeyMap records from little-endian bytes. KeyMap::read reads an id, a name and a GUID,
 * then three counted lists and a counted map, handing each element to the smaller record readers
 * here. DeviceKeyMapEntry, ControlSpecification, QualifiedControl and CInputMap read through a
 * Fields helper under their field names, while KeyMap reads its own fields directly. Each count is
 * passed to read_counted or read_counted_map along with the smallest stored size of one element.
 */
#include "quarnell/dat/file_type/keymap.hpp"

#include <algorithm>

#include "quarnell/dat/client_text.hpp"
#include "quarnell/dat/codec.hpp"
#include "quarnell/dat/fields.hpp"

namespace quarnell::dat {

namespace {

// The GUID's bytes are copied in stored order, with no reordering for endianness.
RecordResult<Guid> read_guid(Reader& reader) {
  const auto bytes = QN_TRY(reader.bytes(sizeof(Guid)));
  Guid guid{};
  std::copy(bytes.begin(), bytes.end(), guid.begin());
  return guid;
}

// Smallest stored sizes: a device entry is a type byte plus the GUID, a control specification is
// two u32s (8 bytes), and a qualified control adds activation and action hash to it, for 8 + 8 =
// 16 bytes.
constexpr std::uint64_t kDeviceEntrySize = 1 + sizeof(Guid);
constexpr std::uint64_t kControlSpecificationSize = 8;
constexpr std::uint64_t kQualifiedControlSize = kControlSpecificationSize + 8;

}  // namespace

RecordResult<DeviceKeyMapEntry> DeviceKeyMapEntry::read(Reader& r) {
  Fields f(r, "DeviceKeyMapEntry");
  DeviceKeyMapEntry v;
  v.device_type = QN_TRY(f("device_type", [&] { return r.u8(); }));
  v.guid = QN_TRY(f("guid", [&] { return read_guid(r); }));
  return v;
}

RecordResult<ControlSpecification> ControlSpecification::read(Reader& r) {
  Fields f(r, "ControlSpecification");
  ControlSpecification v;
  v.key = QN_TRY(f("key", [&] { return r.u32(); }));
  v.modifier = QN_TRY(f("modifier", [&] { return r.u32(); }));
  return v;
}

RecordResult<QualifiedControl> QualifiedControl::read(Reader& r) {
  Fields f(r, "QualifiedControl");
  QualifiedControl v;
  v.key = QN_TRY(f("key", [&] { return ControlSpecification::read(r); }));
  v.activation = QN_TRY(f("activation", [&] { return r.u32(); }));
  v.action_hash = QN_TRY(f("action_hash", [&] { return r.u32(); }));
  return v;
}

RecordResult<CInputMap> CInputMap::read(Reader& r) {
  Fields f(r, "CInputMap");
  CInputMap v;
  v.num_mappings = QN_TRY(f("num_mappings", [&] { return r.u32(); }));
  v.mappings = QN_TRY(f("mappings", [&] {
    // num_mappings is kept in the record as well as serving as the count, so it stays equal to the
    // number of mappings read.
    return read_counted(r, v.num_mappings, QualifiedControl::read, kQualifiedControlSize);
  }));
  return v;
}

RecordResult<KeyMap> KeyMap::read(Reader& r, Endian order) {
  // Only little-endian order is accepted, and the check comes before any field is read.
  QN_TRY_VOID(require_little_endian(order, r, "KeyMap"));
  KeyMap v;
  v.id = QN_TRY(r.u32());
  v.name = QN_TRY(read_pstring_byte_compressed(r));
  v.guid = QN_TRY(read_guid(r));
  const std::uint32_t device_count = QN_TRY(r.u32());
  v.devices = QN_TRY(read_counted(r, device_count, DeviceKeyMapEntry::read, kDeviceEntrySize));
  const std::uint32_t meta_key_count = QN_TRY(r.u32());
  v.meta_keys = QN_TRY(
      read_counted(r, meta_key_count, ControlSpecification::read, kControlSpecificationSize));
  const std::uint32_t input_map_count = QN_TRY(r.u32());
  // Each input map is keyed by a u32 and begins with its own u32 mapping count, so an entry takes
  // at least 4 + 4 = 8 bytes.
  v.input_maps = QN_TRY(read_counted_map(
      r, input_map_count, read_u32, CInputMap::read,
      sizeof(std::uint32_t) + sizeof(std::uint32_t)));
  return v;
}

RecordResult<KeyMap> KeyMap::unpack(std::span<const std::uint8_t> bytes) {
  Reader r(bytes);
  return read(r, Endian::Little);
}

}  // namespace quarnell::dat
