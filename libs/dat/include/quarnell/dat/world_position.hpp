// A place in the world: the cell a point lies in and a frame within it. 32 bytes on disk, no
// padding: the u32 cell id, then the frame's origin (x, y, z) and orientation (w, x, y, z).
#pragma once

#include <cstdint>

#include "quarnell/dat/error.hpp"
#include "quarnell/dat/graphics.hpp"
#include "quarnell/dat/reader.hpp"

namespace quarnell::dat {

struct WorldPosition {
  static constexpr std::uint64_t kStoredSize = 4 + 28;

  std::uint32_t cell_id = 0;
  Frame frame;

  // The cell id, then Frame::read: a short frame carries the frame's field context.
  static RecordResult<WorldPosition> read(Reader& reader);
  // The 32 bytes taken as one run of words: a short position fails with the plain unexpected end,
  // without field context, and leaves the position where it was.
  static RecordResult<WorldPosition> read_words(Reader& reader);

  friend bool operator==(const WorldPosition&, const WorldPosition&) = default;
};

}  // namespace quarnell::dat
