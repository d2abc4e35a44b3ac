/*
 * A cursor over a byte span. `take` checks the remaining length before handing out a subspan and
 * advancing. `bytes` and `counted_bytes` differ only in their end-of-data message. `skip` and
 * `align` move the position without a bounds check, only guarding against wraparound, so a later
 * `take` is what reports reading past the end.
 */
#include "quarnell/dat/reader.hpp"

namespace quarnell::dat {

RecordResult<std::span<const std::uint8_t>> Reader::take(std::uint64_t n,
                                                         std::string_view eof_message) {
  // On failure the position is left unchanged.
  if (remaining() < n) return std::unexpected(RecordError(IoError::unexpected_eof(std::string(eof_message))));
  if (n == 0) return std::span<const std::uint8_t>();  // the position may stand past the end
  auto out = data_.subspan(pos_, n);
  pos_ += n;
  return out;
}

RecordResult<std::span<const std::uint8_t>> Reader::bytes(std::uint64_t n) {
  return take(n, kFailedToFillWholeBuffer);
}

RecordResult<std::span<const std::uint8_t>> Reader::counted_bytes(std::uint64_t n) {
  return take(n, kNotEnoughBytesInReader);
}

RecordResult<void> Reader::skip(std::uint64_t n) {
  // Only overflow is checked; skipping past the end of data succeeds.
  if (n > UINT64_MAX - pos_) {
    return std::unexpected(RecordError(IoError::invalid_input(std::string(kInvalidSeek))));
  }
  pos_ += n;
  return {};
}

RecordResult<void> Reader::align(std::uint64_t multiple) {
  // For example, position 5 with multiple 4 gives misalignment 1, so it skips 3 to reach 8.
  const std::uint64_t misalignment = pos_ % multiple;
  return skip(misalignment == 0 ? 0 : multiple - misalignment);
}

RecordResult<void> require_little_endian(Endian order, const Reader& reader, std::string_view record) {
  if (order != Endian::Little) {
    return std::unexpected(
        RecordError::assertion(reader.pos(), fmt::format("{} is little-endian only", record)));
  }
  return {};
}

// Turns a signed on-disk count into an unsigned one; -1, for instance, is rejected as an assertion
// error at `position`.
RecordResult<std::uint64_t> count_from_signed(std::int64_t count, std::uint64_t position) {
  if (count < 0) {
    return std::unexpected(
        RecordError::assertion(position, fmt::format("count {} out of range of usize", count)));
  }
  return static_cast<std::uint64_t>(count);
}

}  // namespace quarnell::dat
