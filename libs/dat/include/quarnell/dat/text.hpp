// Text encodings of records, exactly as the WHATWG Encoding Standard defines them, and the rule by
// which 8-bit text bytes become text. Decoding never fails: malformed input becomes U+FFFD. Decoded
// text is UTF-8.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quarnell::dat {

// The rule for 8-bit text: a leading EF BB BF selects UTF-8, FF FE UTF-16LE, FE FF UTF-16BE (the
// mark is dropped); anything else, 0 or 1 byte included, is Windows-1252.
std::string decode_text(std::span<const std::uint8_t> bytes);

std::string decode_windows_1252(std::span<const std::uint8_t> bytes);
std::string decode_utf8(std::span<const std::uint8_t> bytes);
std::string decode_utf16le(std::span<const std::uint8_t> bytes);
std::string decode_utf16be(std::span<const std::uint8_t> bytes);
// UTF-16 code units already assembled; an unpaired surrogate becomes U+FFFD.
std::string decode_utf16_units(std::span<const std::uint16_t> units);

// Windows-1252 encoding in the HTML error mode: a character that Windows-1252 cannot represent is
// written as the decimal numeric character reference "&#N;". Malformed UTF-8 in `text` is encoded
// as U+FFFD would be.
std::vector<std::uint8_t> encode_windows_1252(std::string_view text);

// Appends one code point to UTF-8 text.
void append_utf8(std::string& out, char32_t code_point);

}  // namespace quarnell::dat
