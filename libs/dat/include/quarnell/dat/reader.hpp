// Reader: a cursor over one record's bytes held in memory.
//
// The position is a 64-bit byte offset from the first byte of the buffer. It may stand past the end
// (after skip() or align()); every read there fails. A failing read leaves the position unchanged.
// All fixed-width numbers are little-endian; alignment counts from the start of the buffer.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "quarnell/dat/error.hpp"

namespace quarnell::dat {

// The byte order a caller asks of decoders that take one. The stored forms are little-endian; the
// decoders that take an order refuse Big with an assertion of their own.
enum class Endian : std::uint8_t { Little, Big };

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> data, std::uint64_t pos = 0) : data_(data), pos_(pos) {}
  // A reader borrows its bytes: a temporary buffer would be gone before the first read.
  explicit Reader(std::vector<std::uint8_t>&&, std::uint64_t = 0) = delete;

  std::span<const std::uint8_t> data() const { return data_; }
  std::uint64_t size() const { return data_.size(); }
  std::uint64_t pos() const { return pos_; }
  // Bytes between the position and the end; 0 when the position stands past the end.
  std::uint64_t remaining() const { return pos_ < data_.size() ? data_.size() - pos_ : 0; }
  bool at_end() const { return pos_ >= data_.size(); }

  RecordResult<std::uint8_t> u8() { return fixed<std::uint8_t>(); }
  RecordResult<std::uint16_t> u16() { return fixed<std::uint16_t>(); }
  RecordResult<std::uint32_t> u32() { return fixed<std::uint32_t>(); }
  RecordResult<std::uint64_t> u64() { return fixed<std::uint64_t>(); }
  RecordResult<std::int8_t> i8() { return fixed<std::int8_t>(); }
  RecordResult<std::int16_t> i16() { return fixed<std::int16_t>(); }
  RecordResult<std::int32_t> i32() { return fixed<std::int32_t>(); }
  RecordResult<std::int64_t> i64() { return fixed<std::int64_t>(); }
  // Floats move their 32 or 64 bits unchanged: NaN payloads and negative zero survive.
  RecordResult<float> f32() { return fixed<float>(); }
  RecordResult<double> f64() { return fixed<double>(); }

  // n bytes of a fixed-size field: fails with "failed to fill whole buffer".
  RecordResult<std::span<const std::uint8_t>> bytes(std::uint64_t n);
  // n bytes of a run whose length the record stores: fails with "not enough bytes in reader".
  RecordResult<std::span<const std::uint8_t>> counted_bytes(std::uint64_t n);

  // Moves forward without reading; may pass the end. Fails only when the position would overflow.
  RecordResult<void> skip(std::uint64_t n);
  // Moves forward to the next multiple of `multiple` (a power of two) counted from the buffer start.
  RecordResult<void> align(std::uint64_t multiple);
  // Any position, past the end included.
  void seek(std::uint64_t pos) { pos_ = pos; }

 private:
  template <class T>
  RecordResult<T> fixed() {
    if (remaining() < sizeof(T)) return std::unexpected(RecordError::unexpected_eof());
    unsigned char raw[sizeof(T)];
    std::memcpy(raw, data_.data() + pos_, sizeof(T));
    pos_ += sizeof(T);
    if constexpr (std::endian::native == std::endian::big && sizeof(T) > 1) {
      for (std::size_t i = 0; i < sizeof(T) / 2; ++i) std::swap(raw[i], raw[sizeof(T) - 1 - i]);
    }
    T value;
    std::memcpy(&value, raw, sizeof(T));
    return value;
  }

  RecordResult<std::span<const std::uint8_t>> take(std::uint64_t n, std::string_view eof_message);

  std::span<const std::uint8_t> data_;
  std::uint64_t pos_;
};

// Refuses any byte order but Little for a record that is stored little-endian only: the assertion
// "{record} is little-endian only" at the reader's position; nothing is read.
RecordResult<void> require_little_endian(Endian order, const Reader& reader, std::string_view record);

// A count stored as a signed number: a negative one fails with the assertion
// "count {count} out of range of usize" at `position`.
RecordResult<std::uint64_t> count_from_signed(std::int64_t count, std::uint64_t position);

}  // namespace quarnell::dat
