/*
 * Decodes gfx object degrade info: an id, a u32 count, then that many fixed-size GfxObjInfo
 * entries, each a gfx_obj_id, a mode and three distances. unpack wraps a byte span in a Reader and
 * delegates to read, which can also be called on a shared Reader.
 */
#include "quarnell/dat/file_type/degrade_info.hpp"

#include "quarnell/dat/codec.hpp"
#include "quarnell/dat/fields.hpp"

namespace quarnell::dat {

namespace {
// Stored size of one entry: two u32s and three f32s, 5 x 4 = 20.
constexpr std::uint64_t kGfxObjInfoSize = 20;
}  // namespace

RecordResult<GfxObjInfo> GfxObjInfo::read(Reader& r) {
  Fields f(r, "GfxObjInfo");
  GfxObjInfo v;
  v.gfx_obj_id = QN_TRY(f("gfx_obj_id", [&] { return r.u32(); }));
  v.degrade_mode = QN_TRY(f("degrade_mode", [&] { return r.u32(); }));
  v.min_dist = QN_TRY(f("min_dist", [&] { return r.f32(); }));
  v.ideal_dist = QN_TRY(f("ideal_dist", [&] { return r.f32(); }));
  v.max_dist = QN_TRY(f("max_dist", [&] { return r.f32(); }));
  return v;
}

RecordResult<GfxObjDegradeInfo> GfxObjDegradeInfo::read(Reader& r) {
  Fields f(r, "GfxObjDegradeInfo");
  GfxObjDegradeInfo v;
  v.id = QN_TRY(f("id", [&] { return r.u32(); }));
  const std::uint32_t num_degrades = QN_TRY(f("num_degrades", [&] { return r.u32(); }));
  v.degrades = QN_TRY(f("degrades", [&] {
    return read_counted(r, num_degrades, GfxObjInfo::read, kGfxObjInfoSize);
  }));
  return v;
}

RecordResult<GfxObjDegradeInfo> GfxObjDegradeInfo::unpack(std::span<const std::uint8_t> record) {
  Reader reader(record);
  return read(reader);
}

}  // namespace quarnell::dat
