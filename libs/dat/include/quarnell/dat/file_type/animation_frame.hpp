// Animation frames and their hooks: one pose of a multi-part model (a Frame per part) with the
// hooks attached to it. A hook's payload is carried, not interpreted: it is read by a size fixed
// per hook type, every byte kept (alignment bytes included) and written back as read.
//
// Stored form of a hook, counted from its first byte: hook_type u32, second_word u32, the type's
// payload, then 0 to 3 alignment bytes (any values) that bring the hook to a multiple of 4 bytes.
// Stored form of an animation frame for n parts: n Frames (28 bytes each), a u32 hook count, the
// hooks back to back. The part count is not stored: the reader is told it.
#pragma once

#include <cstdint>
#include <vector>

#include "quarnell/dat/error.hpp"
#include "quarnell/dat/graphics.hpp"
#include "quarnell/dat/reader.hpp"
#include "quarnell/dat/writer.hpp"

namespace quarnell::dat {

struct AnimationHook {
  std::uint32_t hook_type = 0;
  std::uint32_t second_word = 0;  // kept and written back, interpreted by nothing
  // The type's payload bytes followed by the alignment bytes, exactly as stored; 8 plus its length
  // is a multiple of 4 for every hook read.
  std::vector<std::uint8_t> payload;

  // Types 0 to 26 exist; reading refuses any other.
  static constexpr std::uint32_t kMaxHookType = 26;
  // The replace-object hook, whose payload is 3 or 5 bytes (see read_replace_object_payload).
  static constexpr std::uint32_t kReplaceObject = 5;

  // Reads one hook at the reader's position. A type above 26 is refused with "Unsupported
  // AnimationHook type: 0x{type:08X}" at the position just after second_word.
  static RecordResult<AnimationHook> read(Reader& reader);
  // Writes type, second word and payload. Refuses a hook whose bytes would not read back as it: an
  // unsupported type, or a payload other than the type's payload and alignment bytes.
  RecordResult<void> write(Writer& writer) const;

  friend bool operator==(const AnimationHook&, const AnimationHook&) = default;
};

// Exactly n bytes as a new list; "failed to fill whole buffer" when fewer remain.
RecordResult<std::vector<std::uint8_t>> read_exact_payload(Reader& reader, std::uint64_t n);

// The payload of a replace-object hook without its alignment bytes: one byte, a u16 part word and,
// when bit 15 of the part word is set, a second u16 word; 3 or 5 bytes in stored order.
RecordResult<std::vector<std::uint8_t>> read_replace_object_payload(Reader& reader);

struct AnimationFrame {
  std::vector<Frame> frames;  // one per part of the model
  std::vector<AnimationHook> hooks;

  // Reads `part_count` frames, the hook count and the hooks. The first error is returned
  // unchanged, with no context added.
  static RecordResult<AnimationFrame> read(Reader& reader, std::uint32_t part_count);
  // Writes every frame, the hook count and the hooks; no frame count is written.
  RecordResult<void> write(Writer& writer) const;

  friend bool operator==(const AnimationFrame&, const AnimationFrame&) = default;
};

// A setup model's placement pose: stored exactly as the animation frame it holds.
struct PlacementType {
  AnimationFrame animation_frame;

  static RecordResult<PlacementType> read(Reader& reader, std::uint32_t part_count);
  RecordResult<void> write(Writer& writer) const;

  friend bool operator==(const PlacementType&, const PlacementType&) = default;
};

}  // namespace quarnell::dat
