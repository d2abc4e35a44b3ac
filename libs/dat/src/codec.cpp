/*
 * Encodes and decodes the layouts that records share: a variable-width count of up to 30 bits,
 * length-prefixed strings in two framings, and a 28-bit string hash. Each reader stops through
 * QN_TRY as soon as the Reader runs short, and write_compressed_u32 and write_pstring_char mirror
 * read_compressed_u32 and read_pstring_char.
 */
#include "quarnell/dat/codec.hpp"

#include <bit>

#include "quarnell/dat/text.hpp"

namespace quarnell::dat {

RecordResult<std::uint32_t> read_compressed_u32(Reader& reader) {
  const std::uint8_t b0 = QN_TRY(reader.u8());
  if (b0 < 0x80) return b0;
  const std::uint8_t b1 = QN_TRY(reader.u8());
  // Lead bytes 0x80 to 0xBF give a 14-bit value from the low six bits and the next byte, e.g. 0x81
  // 0x23 gives 0x123.
  if ((b0 & 0x40) == 0) return (std::uint32_t{b0 & 0x3Fu} << 8) | b1;
  const std::uint16_t low = QN_TRY(reader.u16());
  // Lead bytes from 0xC0 give 30 bits: six from the lead byte, eight from the next byte and
  // sixteen from a u16.
  return (std::uint32_t{b0 & 0x3Fu} << 24) | (std::uint32_t{b1} << 16) | low;
}

RecordResult<void> write_compressed_u32(Writer& writer, std::uint32_t value) {
  // Only 30 bits fit the four-byte form, so 0x40000000 and above fail before anything is written.
  if (value >= 0x40000000u) {
    return std::unexpected(RecordError::rejected(
        writer.pos(), "u32 value too large for compressed format (>30 bits)"));
  }
  if (value < 0x80) {
    writer.u8(static_cast<std::uint8_t>(value));
  } else if (value < 0x4000) {
    writer.u8(static_cast<std::uint8_t>((value >> 8) | 0x80));
    writer.u8(static_cast<std::uint8_t>(value & 0xFF));
  } else {
    writer.u8(static_cast<std::uint8_t>((value >> 24) | 0xC0));
    writer.u8(static_cast<std::uint8_t>((value >> 16) & 0xFF));
    writer.u16(static_cast<std::uint16_t>(value & 0xFFFF));
  }
  return {};
}

namespace {

// Takes `length` bytes of a string; a short buffer fails with the unexpected end and leaves the
// position at the end of the buffer.
RecordResult<std::span<const std::uint8_t>> take_string_bytes(Reader& reader, std::uint64_t length) {
  if (length > reader.remaining()) {
    reader.seek(std::max(reader.pos(), reader.size()));
    return std::unexpected(RecordError::unexpected_eof());
  }
  return reader.bytes(length);
}

}  // namespace

RecordResult<std::string> read_pstring_char(Reader& reader) {
  std::uint32_t length = QN_TRY(reader.u16());
  // A u16 of 0xFFFF is a marker that a u32 length follows.
  if (length == 0xFFFF) length = QN_TRY(reader.u32());
  auto text = QN_TRY(take_string_bytes(reader, length));
  while (!text.empty() && text.back() == 0) text = text.first(text.size() - 1);
  QN_TRY_VOID(reader.align(4));
  return decode_text(text);
}

RecordResult<void> write_pstring_char(Writer& writer, std::string_view text) {
  const std::vector<std::uint8_t> bytes = encode_windows_1252(text);
  if (bytes.size() > UINT32_MAX) {
    return std::unexpected(RecordError::rejected(writer.pos(), "string too long for a u32 length"));
  }
  // A length of exactly 0xFFFF must also take the u32 form, since that u16 alone would be read
  // back as the marker.
  if (bytes.size() >= 0xFFFF) {
    writer.u16(0xFFFF);
    writer.u32(static_cast<std::uint32_t>(bytes.size()));
  } else {
    writer.u16(static_cast<std::uint16_t>(bytes.size()));
  }
  writer.bytes(bytes);
  writer.align(4);
  return {};
}

RecordResult<std::string> read_dotnet_string(Reader& reader) {
  std::uint64_t length = 0;
  // Lengths are 7-bit groups, low group first, each with a continuation bit; 0x96 0x01 gives 0x16
  // | 1 << 7 = 150. A fifth group that still continues fails.
  for (int group = 0;; ++group) {
    const std::uint8_t b = QN_TRY(reader.u8());
    length |= std::uint64_t{b & 0x7Fu} << (7 * group);
    if ((b & 0x80) == 0) break;
    if (group == 4) {
      return std::unexpected(
          RecordError::assertion(reader.pos(), "invalid .NET BinaryReader string length"));
    }
  }
  auto text = QN_TRY(take_string_bytes(reader, length));
  return decode_text(text);
}

std::uint32_t string_hash(std::string_view text) {
  std::uint32_t h = 0;
  for (std::uint8_t b : encode_windows_1252(text)) {
    // Bytes from 0x80 upward are sign-extended, so 0xE9 is mixed in as 0xFFFFFFE9.
    const auto sign_extended = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(b)));
    h = std::rotl(h, 4) ^ sign_extended;
  }
  // Only the low 28 bits are kept; "AB" gives rotl(0x41, 4) ^ 0x42 = 0x452.
  return h & 0x0FFFFFFFu;
}

}  // namespace quarnell::dat
