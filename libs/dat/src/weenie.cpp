/*
 * Decodes a weenie record in one pass through a Reader. It reads two u32 values and skips four
 * bytes. Then it reads seven property tables in a fixed order: int32, int64, byte-as-bool, double,
 * string, and two u32 tables. Each entry goes into the object's properties through the matching
 * apply_raw_* call. Any failed read returns its error through QN_TRY, and the partly filled Weenie
 * is discarded with it.
 */
#include "quarnell/dat/weenie.hpp"

#include "quarnell/dat/codec.hpp"
#include "quarnell/dat/reader.hpp"

namespace quarnell::dat {

namespace {

// One property table: a u16 count, then (u32 key, value) entries handed to `apply` in stored order.
// Nothing is reserved from the count.
template <class ReadValue, class Apply>
RecordResult<void> read_property_table(Reader& r, ReadValue&& read_value, Apply&& apply) {
  // A count of 0 reads nothing. A stream that ends early fails at whichever key or value runs out
  // first, after the earlier entries have already been applied.
  const std::uint16_t count = QN_TRY(r.u16());
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t key = QN_TRY(r.u32());
    apply(key, QN_TRY(read_value(r)));
  }
  return {};
}

RecordResult<Weenie> read_weenie(Reader& r) {
  Weenie v;
  v.unknown_1 = QN_TRY(r.u32());
  v.unknown_2 = QN_TRY(r.u32());
  QN_TRY(r.bytes(4));  // not used, but must be present
  common::WorldObjectProperties& p = v.properties;
  QN_TRY_VOID(read_property_table(
      r, [](Reader& in) { return in.i32(); },
      [&](std::uint32_t k, std::int32_t x) { p.apply_raw_int(k, x); }));
  QN_TRY_VOID(read_property_table(
      r, [](Reader& in) { return in.i64(); },
      [&](std::uint32_t k, std::int64_t x) { p.apply_raw_int64(k, x); }));
  QN_TRY_VOID(read_property_table(
      r, [](Reader& in) { return in.u8(); },
      [&](std::uint32_t k, std::uint8_t x) { p.apply_raw_bool(k, x != 0); }));
  QN_TRY_VOID(read_property_table(
      r, [](Reader& in) { return in.f64(); },
      [&](std::uint32_t k, double x) { p.apply_raw_float(k, x); }));
  QN_TRY_VOID(read_property_table(r, read_pstring_char, [&](std::uint32_t k, std::string x) {
    p.apply_raw_string(k, std::move(x));
  }));
  QN_TRY_VOID(read_property_table(
      r, read_u32, [&](std::uint32_t k, std::uint32_t x) { p.apply_raw_did(k, x); }));
  QN_TRY_VOID(read_property_table(
      r, read_u32, [&](std::uint32_t k, std::uint32_t x) { p.apply_raw_iid(k, x); }));
  return v;
}

}  // namespace

DatResult<Weenie> Weenie::unpack(std::span<const std::uint8_t> bytes) {
  Reader r(bytes);
  return QN_TRY(read_weenie(r));
}

}  // namespace quarnell::dat
