// The scrambled texts of the spell records and the spell component words keyed by a spell's texts.
// Nothing in the library writes either form.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "quarnell/dat/error.hpp"
#include "quarnell/dat/reader.hpp"

namespace quarnell::dat {

// A u16 byte count, then that many bytes whose two 4-bit halves are exchanged, decoded by the text
// rule of text.hpp after unscrambling. No terminator, no zero stripping, no padding after the
// bytes.
RecordResult<std::string> read_obfuscated_string(Reader& reader);

// The hash behind the component key: over the Windows-1252 bytes of the text (a character outside
// the code page as its "&#N;" reference), each byte sign-extended, h = h * 16 + b with the top
// nibble folded back into bits 4-7. Always below 2^28. Not the same function as string_hash.
std::uint32_t spellbase_string_hash(std::string_view text);

// A spell's eight stored component words unscrambled with the key formed from its name and
// description. Zero words and identifiers that come out as 0 are left out.
std::vector<std::uint32_t> decrypt_spell_components(std::string_view name,
                                                    std::string_view description,
                                                    const std::array<std::uint32_t, 8>& words);

}  // namespace quarnell::dat
