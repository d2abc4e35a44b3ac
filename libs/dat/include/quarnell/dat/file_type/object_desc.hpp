// ObjectDesc: one object placed by a scene (scene.hpp), 76 bytes with no padding. The roles of its
// eight floats and three integers are not interpreted; each is kept as stored in its own slot. Not
// the packed appearance description of character creation (packed_obj_desc.hpp).
#pragma once

#include <array>
#include <cstdint>

#include "quarnell/dat/error.hpp"
#include "quarnell/dat/graphics.hpp"
#include "quarnell/dat/reader.hpp"

namespace quarnell::dat {

struct ObjectDesc {
  static constexpr std::uint64_t kStoredSize = 76;

  std::uint32_t object_id = 0;
  Frame frame;
  std::array<float, 8> float_params{};
  std::array<std::uint32_t, 3> int_params{};

  // Reads exactly 76 bytes. A failure of its own fields adds no context and leaves the reader where
  // the failing field begins; the frame adds its own context and rewinds to the frame's start.
  static RecordResult<ObjectDesc> unpack(Reader& reader);

  friend bool operator==(const ObjectDesc&, const ObjectDesc&) = default;
};

}  // namespace quarnell::dat
