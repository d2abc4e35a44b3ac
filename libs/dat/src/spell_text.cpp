/*
 * Reads a length-prefixed string whose bytes have their two nibbles swapped. It also derives small
 * component numbers from eight stored words, using a key built from hashes of a name and a
 * description. The hash shifts four bits per byte and folds any bits that reach the top nibble
 * back down. It hashes the Windows-1252 form of the text, so each non-ASCII character hashes as
 * its single code-page byte.
 */
#include "quarnell/dat/spell_text.hpp"

#include <algorithm>

#include "quarnell/dat/text.hpp"

namespace quarnell::dat {

RecordResult<std::string> read_obfuscated_string(Reader& reader) {
  const std::uint16_t length = QN_TRY(reader.u16());
  const auto stored = QN_TRY(reader.bytes(length));
  std::vector<std::uint8_t> text(stored.begin(), stored.end());
  // Swapping the two nibbles undoes itself: a stored 0x14 becomes 0x41. The result then goes
  // through decode_text's byte-order-mark check.
  for (std::uint8_t& b : text) b = static_cast<std::uint8_t>((b << 4) | (b >> 4));
  return decode_text(text);
}

namespace {

std::uint32_t hash_bytes(std::span<const std::uint8_t> bytes) {
  std::uint32_t h = 0;
  for (std::uint8_t b : bytes) {
    // Bytes 0x80 and above add as negative numbers: 0xE9 is -23, so it adds 0xFFFFFFE9 and the sum
    // wraps modulo 2^32.
    const auto sign_extended =
        static_cast<std::uint32_t>(std::int32_t{static_cast<std::int8_t>(b)});
    h = h * 16 + sign_extended;
    const std::uint32_t top = h & 0xF0000000u;
    // Bits 28-31 move down to bits 4-7 and are cleared at the top, so h is below 2^28 after every
    // byte.
    if (top != 0) h = (h & 0x0FFFFFFFu) ^ (top >> 24);
  }
  return h;
}

}  // namespace

std::uint32_t spellbase_string_hash(std::string_view text) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::span<const std::uint8_t> bytes(data, text.size());
  // ASCII text is already its own Windows-1252 encoding.
  if (std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b < 0x80; })) {
    return hash_bytes(bytes);
  }
  return hash_bytes(encode_windows_1252(text));
}

std::vector<std::uint32_t> decrypt_spell_components(std::string_view name,
                                                    std::string_view description,
                                                    const std::array<std::uint32_t, 8>& words) {
  // The hashes stay below 2^28, under both moduli, so these two steps never change them; they are
  // kept because they are part of how the key is defined.
  const std::uint32_t name_hash = spellbase_string_hash(name) % 0x12107680u;
  std::uint32_t description_hash = spellbase_string_hash(description);
  if (description_hash >= 0xBEADCF45u) description_hash -= 0xBEADCF45u;
  const std::uint32_t key = name_hash + description_hash;

  std::vector<std::uint32_t> components;
  components.reserve(words.size());
  for (std::uint32_t word : words) {
    if (word == 0) continue;
    const std::uint32_t d = word - key;
    // Worked: key 1000 and word 1005 give 5. Word 1300 gives d = 300, which is kept as 300 & 0xFF
    // = 44. A word equal to the key gives 0 and is dropped, as zero words are.
    const std::uint32_t component = d < 199 ? d : (d & 0xFFu);
    if (component != 0) components.push_back(component);
  }
  return components;
}

}  // namespace quarnell::dat
