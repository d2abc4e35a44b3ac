// Writer: a cursor over a growable byte buffer. A write stores its bytes at the position,
// overwriting what stands there and extending the buffer as needed; a position past the end is
// reached by filling the gap with zero bytes first. Numbers are stored little-endian.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

namespace quarnell::dat {

class Writer {
 public:
  Writer() = default;
  explicit Writer(std::vector<std::uint8_t> initial) : buf_(std::move(initial)) {}

  std::uint64_t pos() const { return pos_; }
  std::uint64_t size() const { return buf_.size(); }
  std::span<const std::uint8_t> data() const { return buf_; }
  std::vector<std::uint8_t> take() && { return std::move(buf_); }

  void u8(std::uint8_t v) { fixed(v); }
  void u16(std::uint16_t v) { fixed(v); }
  void u32(std::uint32_t v) { fixed(v); }
  void u64(std::uint64_t v) { fixed(v); }
  void i8(std::int8_t v) { fixed(v); }
  void i16(std::int16_t v) { fixed(v); }
  void i32(std::int32_t v) { fixed(v); }
  void i64(std::int64_t v) { fixed(v); }
  void f32(float v) { fixed(v); }
  void f64(double v) { fixed(v); }
  void bytes(std::span<const std::uint8_t> b);
  void zeros(std::uint64_t n);
  // Writes zero bytes up to the next multiple of `multiple` counted from the buffer start.
  void align(std::uint64_t multiple);
  void seek(std::uint64_t pos) { pos_ = pos; }

 private:
  template <class T>
  void fixed(T v) {
    unsigned char raw[sizeof(T)];
    std::memcpy(raw, &v, sizeof(T));
    if constexpr (std::endian::native == std::endian::big && sizeof(T) > 1) {
      for (std::size_t i = 0; i < sizeof(T) / 2; ++i) std::swap(raw[i], raw[sizeof(T) - 1 - i]);
    }
    bytes({raw, sizeof(T)});
  }

  std::vector<std::uint8_t> buf_;
  std::uint64_t pos_ = 0;
};

}  // namespace quarnell::dat
