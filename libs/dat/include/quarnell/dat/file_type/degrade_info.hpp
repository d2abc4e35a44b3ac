// Degrade information (portal records 0x11xxxxxx): the levels of detail of a model, each a geometry
// object with a mode number and three distances. Decoded field by field; nothing is interpreted.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "quarnell/dat/error.hpp"
#include "quarnell/dat/reader.hpp"

namespace quarnell::dat {

// One level of detail: 20 bytes. No ordering of the distances is checked.
struct GfxObjInfo {
  std::uint32_t gfx_obj_id = 0;
  std::uint32_t degrade_mode = 0;
  float min_dist = 0.0f;
  float ideal_dist = 0.0f;
  float max_dist = 0.0f;

  static RecordResult<GfxObjInfo> read(Reader& reader);
  friend bool operator==(const GfxObjInfo&, const GfxObjInfo&) = default;
};

// Stored as id, num_degrades (u32) and that many entries: 8 + 20 x num_degrades bytes. The count is
// not kept; it is the length of `degrades`.
struct GfxObjDegradeInfo {
  std::uint32_t id = 0;  // as stored
  std::vector<GfxObjInfo> degrades;

  // On failure the reader returns to where the record began.
  static RecordResult<GfxObjDegradeInfo> read(Reader& reader);
  // The whole record's bytes.
  static RecordResult<GfxObjDegradeInfo> unpack(std::span<const std::uint8_t> record);

  friend bool operator==(const GfxObjDegradeInfo&, const GfxObjDegradeInfo&) = default;
};

}  // namespace quarnell::dat
