#include "quarnell/dat/file_type/animation_frame.hpp"

#include <fmt/format.h>

#include <array>

#include "quarnell/dat/codec.hpp"

namespace quarnell::dat {

namespace {

constexpr std::uint64_t kFrameSize = 28;
constexpr std::uint64_t kHookHeadSize = 8;  // hook_type and second_word

// Payload bytes by hook type. The replace-object hook (type 5) has no fixed size; its entry is the
// compact form's 3 bytes, and the part word decides.
constexpr std::array<std::uint8_t, AnimationHook::kMaxHookType + 1> kPayloadSize = {
    0, 4, 4, 28, 0, 3, 4, 16, 12, 16, 12, 16, 8, 40, 4, 4, 4, 0, 4, 8, 12, 16, 12, 8, 12, 4, 40,
};

constexpr std::uint16_t kExtendedPartWord = 0x8000;
constexpr std::uint64_t kExtendedReplaceObjectSize = 5;

// Bytes from `length` to the next multiple of 4.
std::uint64_t alignment_after(std::uint64_t length) { return (4 - length % 4) % 4; }

// The payload length, alignment included, that reading a hook of `hook_type` whose payload begins
// with `payload` consumes. The type must be supported.
std::uint64_t stored_payload_length(std::uint32_t hook_type,
                                    std::span<const std::uint8_t> payload) {
  std::uint64_t size = kPayloadSize[hook_type];
  if (hook_type == AnimationHook::kReplaceObject && payload.size() >= 3 &&
      (payload[2] & (kExtendedPartWord >> 8)) != 0) {
    size = kExtendedReplaceObjectSize;
  }
  return size + alignment_after(kHookHeadSize + size);
}

std::string unsupported_type(std::uint32_t hook_type) {
  return fmt::format("Unsupported AnimationHook type: 0x{:08X}", hook_type);
}

}  // namespace

RecordResult<std::vector<std::uint8_t>> read_exact_payload(Reader& r, std::uint64_t n) {
  const auto bytes = QN_TRY(r.bytes(n));
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

RecordResult<std::vector<std::uint8_t>> read_replace_object_payload(Reader& r) {
  const std::uint64_t start = r.pos();
  QN_TRY(r.u8());
  const std::uint16_t part_word = QN_TRY(r.u16());
  if ((part_word & kExtendedPartWord) != 0) QN_TRY(r.u16());
  const auto bytes = r.data().subspan(start, r.pos() - start);
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// -------------------------------------------------------------------------------- AnimationHook

RecordResult<AnimationHook> AnimationHook::read(Reader& r) {
  const std::uint64_t start = r.pos();
  AnimationHook hook;
  hook.hook_type = QN_TRY(r.u32());
  hook.second_word = QN_TRY(r.u32());
  if (hook.hook_type > kMaxHookType) {
    return std::unexpected(RecordError::rejected(r.pos(), unsupported_type(hook.hook_type)));
  }
  if (hook.hook_type == kReplaceObject) {
    hook.payload = QN_TRY(read_replace_object_payload(r));
  } else {
    hook.payload = QN_TRY(read_exact_payload(r, kPayloadSize[hook.hook_type]));
  }
  // Alignment counts from the hook's first byte, not from the buffer's.
  const auto padding = QN_TRY(r.bytes(alignment_after(r.pos() - start)));
  hook.payload.insert(hook.payload.end(), padding.begin(), padding.end());
  return hook;
}

RecordResult<void> AnimationHook::write(Writer& w) const {
  if (hook_type > kMaxHookType) {
    return std::unexpected(RecordError::rejected(w.pos(), unsupported_type(hook_type)));
  }
  const std::uint64_t expected = stored_payload_length(hook_type, payload);
  if (payload.size() != expected) {
    return std::unexpected(RecordError::rejected(
        w.pos(),
        fmt::format("AnimationHook of type {} holds {} payload bytes but its type stores {}",
                    hook_type, payload.size(), expected)));
  }
  w.u32(hook_type);
  w.u32(second_word);
  w.bytes(payload);
  return {};
}

// ------------------------------------------------------------------------------- AnimationFrame

RecordResult<AnimationFrame> AnimationFrame::read(Reader& r, std::uint32_t part_count) {
  AnimationFrame v;
  v.frames = QN_TRY(read_counted(r, part_count, Frame::read, kFrameSize));
  const std::uint32_t hook_count = QN_TRY(r.u32());
  v.hooks = QN_TRY(read_counted(r, hook_count, AnimationHook::read, kHookHeadSize));
  return v;
}

RecordResult<void> AnimationFrame::write(Writer& w) const {
  for (const Frame& frame : frames) QN_TRY_VOID(frame.write(w));
  // A list of hooks read from a record holds fewer than 2^32 entries.
  w.u32(static_cast<std::uint32_t>(hooks.size()));
  for (const AnimationHook& hook : hooks) QN_TRY_VOID(hook.write(w));
  return {};
}

// -------------------------------------------------------------------------------- PlacementType

RecordResult<PlacementType> PlacementType::read(Reader& r, std::uint32_t part_count) {
  return PlacementType{QN_TRY(AnimationFrame::read(r, part_count))};
}

RecordResult<void> PlacementType::write(Writer& w) const { return animation_frame.write(w); }

}  // namespace quarnell::dat
