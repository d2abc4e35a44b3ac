/*
 * Implements the fixture helpers: hex turns annotated text into bytes, and Bytes appends fields to
 * one growing vector, each call returning the builder so that calls chain, until take moves the
 * vector out.
 */
#include "support/bytes.hpp"

#include <bit>
#include <cstring>
#include <stdexcept>

namespace quarnell::dat::test {

namespace {

// The value of one hex digit in either case, or -1 for any other character, which hex treats as a
// separator.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::vector<std::uint8_t> hex(std::string_view text) {
  std::vector<std::uint8_t> out;
  // Holds the first digit of a pair while the pair is open, and -1 otherwise.
  int high = -1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '#') {
      while (i < text.size() && text[i] != '\n') ++i;
      continue;
    }
    const int d = hex_digit(c);
    if (d < 0) {
      // A separator between the two digits of a pair is refused, so "a b" throws while "0a 0b"
      // gives two bytes.
      if (high >= 0) throw std::invalid_argument("hex: odd digit count in fixture");
      continue;
    }
    if (high < 0) {
      high = d;
    } else {
      // "0a" gives 0 * 16 + 10 = 10.
      out.push_back(static_cast<std::uint8_t>(high * 16 + d));
      high = -1;
    }
  }
  if (high >= 0) throw std::invalid_argument("hex: odd digit count in fixture");
  return out;
}

template <class T>
Bytes& Bytes::little_endian(T v) {
  // On a little-endian host the bytes of the value, copied as they lie in memory, are already its
  // little-endian encoding, and this holds for the float and double fields too.
  static_assert(std::endian::native == std::endian::little);
  unsigned char raw[sizeof(T)];
  std::memcpy(raw, &v, sizeof(T));
  bytes_.insert(bytes_.end(), raw, raw + sizeof(T));
  return *this;
}

Bytes& Bytes::u8(std::uint8_t v) { return little_endian(v); }
Bytes& Bytes::u16(std::uint16_t v) { return little_endian(v); }
Bytes& Bytes::u32(std::uint32_t v) { return little_endian(v); }
Bytes& Bytes::u64(std::uint64_t v) { return little_endian(v); }
Bytes& Bytes::f32(float v) { return little_endian(v); }
Bytes& Bytes::f64(double v) { return little_endian(v); }

Bytes& Bytes::raw(std::span<const std::uint8_t> b) {
  bytes_.insert(bytes_.end(), b.begin(), b.end());
  return *this;
}

Bytes& Bytes::hex(std::string_view annotated) { return raw(test::hex(annotated)); }

Bytes& Bytes::ascii(std::string_view text) {
  bytes_.insert(bytes_.end(), text.begin(), text.end());
  return *this;
}

Bytes& Bytes::zeros(std::size_t n) { return fill(n, 0); }

Bytes& Bytes::fill(std::size_t n, std::uint8_t value) {
  bytes_.insert(bytes_.end(), n, value);
  return *this;
}

Bytes& Bytes::align(std::size_t multiple) {
  while (bytes_.size() % multiple != 0) bytes_.push_back(0);
  return *this;
}

Bytes& Bytes::put_u32_at(std::size_t offset, std::uint32_t v) {
  // The patched bytes must already exist; the value is written low byte first, like every other
  // field.
  if (offset + 4 > bytes_.size()) throw std::out_of_range("put_u32_at past the end of the fixture");
  for (int i = 0; i < 4; ++i) bytes_[offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
  return *this;
}

}  // namespace quarnell::dat::test
