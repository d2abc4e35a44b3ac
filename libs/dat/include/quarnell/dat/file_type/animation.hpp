// The animation record (portal records 0x03xxxxxx): the frames of one animation of a multi-part
// model, each with a Frame per part and its hooks, and optionally a position frame per frame.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "quarnell/dat/error.hpp"
#include "quarnell/dat/file_type/animation_frame.hpp"
#include "quarnell/dat/graphics.hpp"
#include "quarnell/dat/reader.hpp"

namespace quarnell::dat {

// Layout: id, flag word, num_parts, num_frames; num_frames position frames when flag bit 0 is set;
// then num_frames animation frames of num_parts Frames each. No length and no trailer.
struct Animation {
  static constexpr std::uint32_t kHasPosFrames = 0x1;

  std::uint32_t id = 0;     // as stored
  std::uint32_t flags = 0;  // the stored flag word reduced to bit 0
  std::uint32_t num_parts = 0;
  std::uint32_t num_frames = 0;
  std::vector<Frame> pos_frames;            // num_frames entries when flags is 1, else empty
  std::vector<AnimationFrame> part_frames;  // num_frames entries of num_parts Frames each

  // Hand-written: the errors of the frame and hook readers pass through unchanged.
  static RecordResult<Animation> read(Reader& reader);
  static RecordResult<Animation> unpack(std::span<const std::uint8_t> bytes);

  friend bool operator==(const Animation&, const Animation&) = default;
};

}  // namespace quarnell::dat
