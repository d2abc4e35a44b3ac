/*
 * Decodes stored text into UTF-8 and encodes UTF-8 back into Windows-1252. decode_text looks for a
 * UTF-8, UTF-16LE or UTF-16BE byte-order mark, strips it and picks the matching decoder; it treats
 * all other input as Windows-1252. Every decoder builds its output through append_utf8. Malformed
 * input never fails: each bad sequence becomes U+FFFD. encode_windows_1252 runs the same UTF-8
 * decoder over its input and writes any code point the code page lacks as a decimal character
 * reference.
 */
#include "quarnell/dat/text.hpp"

#include <array>

namespace quarnell::dat {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Windows-1252 bytes 0x80-0x9F; 0xA0-0xFF are U+00A0-U+00FF. The five bytes the code page leaves
// undefined map to the C1 control of the same value.
constexpr std::array<char32_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char32_t windows_1252_char(std::uint8_t b) {
  // Only 0x80-0x9F need the table; every other byte is the code point of the same value.
  return (b >= 0x80 && b < 0xA0) ? kWindows1252High[b - 0x80] : char32_t{b};
}

// The WHATWG UTF-8 decoder: each maximal invalid subsequence becomes one U+FFFD.
template <class Emit>
void decode_utf8_with(std::span<const std::uint8_t> bytes, Emit&& emit) {
  char32_t code_point = 0;
  int needed = 0;
  int seen = 0;
  std::uint8_t lower = 0x80;
  std::uint8_t upper = 0xBF;
  for (std::size_t i = 0; i < bytes.size();) {
    const std::uint8_t b = bytes[i];
    if (needed == 0) {
      ++i;
      if (b <= 0x7F) {
        emit(char32_t{b});
      } else if (b >= 0xC2 && b <= 0xDF) {
        needed = 1;
        code_point = b & 0x1F;
      } else if (b >= 0xE0 && b <= 0xEF) {
        // These narrowed bounds apply to the second byte only: E0 needs A0-BF, ED needs 80-9F, F0
        // needs 90-BF and F4 needs 80-8F. This rejects overlong forms, surrogates and values above
        // U+10FFFF.
        if (b == 0xE0) lower = 0xA0;
        if (b == 0xED) upper = 0x9F;
        needed = 2;
        code_point = b & 0x0F;
      } else if (b >= 0xF0 && b <= 0xF4) {
        if (b == 0xF0) lower = 0x90;
        if (b == 0xF4) upper = 0x8F;
        needed = 3;
        code_point = b & 0x07;
      } else {
        // Bytes 80-C1 and F5-FF cannot start a sequence, so each becomes one U+FFFD.
        emit(kReplacement);
      }
      continue;
    }
    // Worked: E2 41 emits U+FFFD, then 41 is read again as 'A'.
    if (b < lower || b > upper) {
      // The byte is not consumed: it starts the next sequence.
      code_point = 0;
      needed = seen = 0;
      lower = 0x80;
      upper = 0xBF;
      emit(kReplacement);
      continue;
    }
    ++i;
    lower = 0x80;
    upper = 0xBF;
    // Worked: E2 82 AC builds 0x2, then 0x82, then 0x20AC.
    code_point = (code_point << 6) | (b & 0x3F);
    if (++seen == needed) {
      emit(code_point);
      code_point = 0;
      needed = seen = 0;
    }
  }
  // A sequence cut off by the end of input yields one U+FFFD.
  if (needed != 0) emit(kReplacement);
}

template <class Unit>
std::string decode_utf16_with(std::size_t count, Unit&& unit_at, bool odd_trailing_byte) {
  std::string out;
  out.reserve(count);
  char32_t lead = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const char32_t u = unit_at(i);
    if (lead != 0) {
      if (u >= 0xDC00 && u <= 0xDFFF) {
        // Worked: D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        append_utf8(out, 0x10000 + ((lead - 0xD800) << 10) + (u - 0xDC00));
        lead = 0;
        continue;
      }
      // A lead surrogate not followed by a trail becomes U+FFFD, and the current unit is then
      // handled on its own.
      append_utf8(out, kReplacement);
      lead = 0;
    }
    if (u >= 0xD800 && u <= 0xDBFF) {
      lead = u;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      append_utf8(out, kReplacement);
    } else {
      append_utf8(out, u);
    }
  }
  // A pending lead and an odd trailing byte together still add only one U+FFFD.
  if (lead != 0 || odd_trailing_byte) append_utf8(out, kReplacement);
  return out;
}

std::string decode_utf16_bytes(std::span<const std::uint8_t> bytes, bool big_endian) {
  // Halving the size drops an odd last byte, and the flag reports that it was there.
  return decode_utf16_with(
      bytes.size() / 2,
      [&](std::size_t i) -> char32_t {
        const std::uint8_t a = bytes[2 * i];
        const std::uint8_t b = bytes[2 * i + 1];
        return big_endian ? char32_t((a << 8) | b) : char32_t((b << 8) | a);
      },
      bytes.size() % 2 != 0);
}

}  // namespace

void append_utf8(std::string& out, char32_t cp) {
  // Picks one to four bytes by range: U+00E9 becomes C3 A9.
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string decode_windows_1252(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size());
  // Each byte maps to exactly one code point, so this decoder cannot fail.
  for (std::uint8_t b : bytes) append_utf8(out, windows_1252_char(b));
  return out;
}

std::string decode_utf8(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size());
  decode_utf8_with(bytes, [&](char32_t cp) { append_utf8(out, cp); });
  return out;
}

std::string decode_utf16le(std::span<const std::uint8_t> bytes) {
  return decode_utf16_bytes(bytes, false);
}

std::string decode_utf16be(std::span<const std::uint8_t> bytes) {
  return decode_utf16_bytes(bytes, true);
}

std::string decode_utf16_units(std::span<const std::uint16_t> units) {
  return decode_utf16_with(units.size(), [&](std::size_t i) { return char32_t{units[i]}; }, false);
}

std::string decode_text(std::span<const std::uint8_t> bytes) {
  if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    return decode_utf8(bytes.subspan(3));
  }
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) return decode_utf16le(bytes.subspan(2));
  if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) return decode_utf16be(bytes.subspan(2));
  // Input with no byte-order mark, including empty input, is read as Windows-1252.
  return decode_windows_1252(bytes);
}

std::vector<std::uint8_t> encode_windows_1252(std::string_view text) {
  std::vector<std::uint8_t> out;
  out.reserve(text.size());
  const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
  decode_utf8_with({data, text.size()}, [&](char32_t cp) {
    // Code points below 0x80 or in A0-FF are their own byte.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
      out.push_back(static_cast<std::uint8_t>(cp));
      return;
    }
    // A linear search of the 32-entry table: U+20AC becomes 0x80 and U+0081 becomes 0x81, but
    // U+0080 is not in the table.
    for (std::size_t i = 0; i < kWindows1252High.size(); ++i) {
      if (kWindows1252High[i] == cp) {
        out.push_back(static_cast<std::uint8_t>(0x80 + i));
        return;
      }
    }
    // Everything else is written as "&#", its decimal value and ";". This includes U+0080 as
    // "&#128;", U+4E2D as "&#20013;", and the U+FFFD that replaces invalid UTF-8 as "&#65533;".
    for (char c : "&#" + std::to_string(static_cast<std::uint32_t>(cp)) + ";") {
      out.push_back(static_cast<std::uint8_t>(c));
    }
  });
  return out;
}

}  // namespace quarnell::dat
