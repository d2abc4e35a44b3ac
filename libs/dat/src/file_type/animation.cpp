#include "quarnell/dat/file_type/animation.hpp"

#include "quarnell/dat/codec.hpp"

namespace quarnell::dat {

namespace {

// Smallest stored sizes, for bounding reservations by the bytes that remain.
constexpr std::uint64_t kFrameSize = 28;

// An animation frame of n parts takes at least n Frames and its hook count.
std::uint64_t min_animation_frame_size(std::uint32_t num_parts) {
  return static_cast<std::uint64_t>(num_parts) * kFrameSize + 4;
}

}  // namespace

RecordResult<Animation> Animation::read(Reader& r) {
  Animation v;
  v.id = QN_TRY(r.u32());
  v.flags = QN_TRY(r.u32()) & kHasPosFrames;
  v.num_parts = QN_TRY(r.u32());
  v.num_frames = QN_TRY(r.u32());
  if (v.flags & kHasPosFrames) {
    v.pos_frames = QN_TRY(read_counted(r, v.num_frames, Frame::read, kFrameSize));
  }
  v.part_frames = QN_TRY(read_counted(
      r, v.num_frames, [&](Reader& in) { return AnimationFrame::read(in, v.num_parts); },
      min_animation_frame_size(v.num_parts)));
  return v;
}

RecordResult<Animation> Animation::unpack(std::span<const std::uint8_t> bytes) {
  Reader r(bytes);
  return read(r);
}

}  // namespace quarnell::dat
