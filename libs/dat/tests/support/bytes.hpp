// Test fixtures as bytes: annotated hex and a little-endian byte builder.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quarnell::dat::test {

// "01 00 | 0a0b  # comment" -> {0x01, 0x00, 0x0a, 0x0b}. Pairs of hex digits make bytes; spaces,
// '|', ',' and line breaks separate; '#' starts a comment that runs to the end of the line.
std::vector<std::uint8_t> hex(std::string_view annotated);

// Builds a little-endian byte list field by field:
//   auto bytes = Bytes().u16(5).ascii("Hello").zeros(1).take();
class Bytes {
 public:
  Bytes& u8(std::uint8_t v);
  Bytes& u16(std::uint16_t v);
  Bytes& u32(std::uint32_t v);
  Bytes& u64(std::uint64_t v);
  Bytes& i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
  Bytes& f32(float v);
  Bytes& f64(double v);
  Bytes& raw(std::span<const std::uint8_t> b);
  Bytes& hex(std::string_view annotated);
  Bytes& ascii(std::string_view text);
  Bytes& zeros(std::size_t n);
  Bytes& fill(std::size_t n, std::uint8_t value);
  // Zero bytes up to the next multiple of `multiple` counted from the first byte.
  Bytes& align(std::size_t multiple);
  // Overwrites a u32 at an absolute offset already written (patching a count or an offset).
  Bytes& put_u32_at(std::size_t offset, std::uint32_t v);

  std::size_t size() const { return bytes_.size(); }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  std::vector<std::uint8_t> take() { return std::move(bytes_); }

 private:
  template <class T>
  Bytes& little_endian(T v);
  std::vector<std::uint8_t> bytes_;
};

}  // namespace quarnell::dat::test
