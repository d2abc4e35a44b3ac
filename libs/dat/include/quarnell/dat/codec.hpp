// Byte-level codecs shared by every record decoder: the compressed count, the aligned string, the
// .NET length-prefixed string, counted lists and maps, the game's keyed table and the text hash.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include "quarnell/dat/hash_map.hpp"
#include <vector>

#include "quarnell/dat/error.hpp"
#include "quarnell/dat/reader.hpp"
#include "quarnell/dat/writer.hpp"

namespace quarnell::dat {

// ------------------------------------------------------------------------------ counts and sizes

// How many elements to reserve for a stored count: never more than the remaining bytes could hold
// at `min_stored_size` bytes each, and never more memory, at `memory_size` bytes an element, than
// the remaining bytes themselves: an element that takes one byte on disk and 32 in memory reserves
// no more than one element per 32 bytes left. A list that ends short still fails on its first
// missing element, exactly as if the reader had tried; a long list grows as its elements arrive.
inline std::size_t bounded_capacity(std::uint64_t count, const Reader& reader,
                                    std::uint64_t min_stored_size, std::uint64_t memory_size) {
  const std::uint64_t fit =
      reader.remaining() / std::max<std::uint64_t>({min_stored_size, memory_size, 1});
  return static_cast<std::size_t>(std::min(count, fit));
}

// The capacity a full list of `held` elements grows to before taking one more: twice what it holds
// (at least one more), but no more than the element being added and those the count and the
// remaining bytes can still provide. Plain doubling could end with nearly twice the list's length
// reserved, and its last step would hold the old and the new buffer: up to three times the memory
// of the elements. Growing to what the bytes can still fill ends a list of minimal elements at its
// own length, and its last step holds at most twice the list.
inline std::size_t grown_capacity(std::size_t held, std::uint64_t count, const Reader& reader,
                                  std::uint64_t min_stored_size) {
  const std::uint64_t after_this = count - std::min<std::uint64_t>(count, held + 1);
  const std::uint64_t can_follow =
      std::min(after_this, reader.remaining() / std::max<std::uint64_t>(min_stored_size, 1));
  // Beside the element being added, room for as many as the list holds less one: twice its length.
  const std::uint64_t room_to_double = std::max<std::size_t>(held, 1) - 1;
  return held + 1 + static_cast<std::size_t>(std::min(can_follow, room_to_double));
}

// A hash map's reservation is its bucket array, a pointer per entry; entries are allocated one by
// one as they arrive.
inline constexpr std::uint64_t kReservedBytesPerMapEntry = sizeof(void*);

// The value type of an element reader: a callable taking Reader& and returning RecordResult<T>.
template <class ReadElement>
using read_value_t = typename std::invoke_result_t<ReadElement&, Reader&>::value_type;

// The least number of bytes an element can occupy, for reservations: a number's own width, else 1.
template <class T>
inline constexpr std::uint64_t min_stored_size = std::is_arithmetic_v<T> ? sizeof(T) : 1;

// Element readers of the plain numbers, for the list and map helpers below.
inline RecordResult<std::uint16_t> read_u16(Reader& reader) { return reader.u16(); }
inline RecordResult<std::uint32_t> read_u32(Reader& reader) { return reader.u32(); }

// Reads `count` elements in order; the first failure is returned unchanged and the partial list is
// dropped.
template <class ReadElement>
RecordResult<std::vector<read_value_t<ReadElement>>> read_counted(
    Reader& reader, std::uint64_t count, ReadElement&& read_element,
    std::uint64_t min_element_size = min_stored_size<read_value_t<ReadElement>>) {
  using Element = read_value_t<ReadElement>;
  std::vector<Element> out;
  out.reserve(bounded_capacity(count, reader, min_element_size, sizeof(Element)));
  for (std::uint64_t i = 0; i < count; ++i) {
    auto element = QN_TRY(read_element(reader));
    if (out.size() == out.capacity()) {
      out.reserve(grown_capacity(out.size(), count, reader, min_element_size));
    }
    out.push_back(std::move(element));
  }
  return out;
}

// Reads `count` key and value pairs into a hash map, a repeated key replacing the earlier value.
template <class ReadKey, class ReadValue>
RecordResult<HashMap<read_value_t<ReadKey>, read_value_t<ReadValue>>> read_counted_map(
    Reader& reader, std::uint64_t count, ReadKey&& read_key, ReadValue&& read_value,
    std::uint64_t min_pair_size = min_stored_size<read_value_t<ReadKey>> +
                                  min_stored_size<read_value_t<ReadValue>>) {
  HashMap<read_value_t<ReadKey>, read_value_t<ReadValue>> out;
  out.reserve(bounded_capacity(count, reader, min_pair_size, kReservedBytesPerMapEntry));
  for (std::uint64_t i = 0; i < count; ++i) {
    auto key = QN_TRY(read_key(reader));
    auto value = QN_TRY(read_value(reader));
    out.insert_or_assign(std::move(key), std::move(value));
  }
  return out;
}

// Writes every entry of a hash map through `write_entry(writer, key, value)` in ascending key order,
// the keys compared in their own type (a signed key of -1 before 0, an unsigned 0x8000 after
// 0x7FFF), so that equal maps always give the same bytes. The caller writes any count itself.
template <class Map, class WriteEntry>
RecordResult<void> write_ascending(Writer& writer, const Map& map, WriteEntry&& write_entry) {
  std::vector<const typename Map::value_type*> entries;
  entries.reserve(map.size());
  for (const auto& entry : map) entries.push_back(&entry);
  std::sort(entries.begin(), entries.end(),
            [](const auto* a, const auto* b) { return a->first < b->first; });
  for (const auto* entry : entries) QN_TRY_VOID(write_entry(writer, entry->first, entry->second));
  return {};
}

// ------------------------------------------------------------------------------ compressed count

// 1, 2 or 4 bytes chosen by the top two bits of the first byte; at most 30 bits. In the 4-byte form
// bits 29-16 come first and the low 16 bits follow as a little-endian u16.
RecordResult<std::uint32_t> read_compressed_u32(Reader& reader);
// Writes the shortest form; refuses values of 0x40000000 and more, writing nothing.
RecordResult<void> write_compressed_u32(Writer& writer, std::uint32_t value);

// ----------------------------------------------------------------------------- counted collections

// A compressed count, then that many elements.
template <class ReadElement>
RecordResult<std::vector<read_value_t<ReadElement>>> read_smart_vec(Reader& reader,
                                                                    ReadElement&& read_element) {
  const std::uint32_t count = QN_TRY(read_compressed_u32(reader));
  return read_counted(reader, count, read_element);
}

// A u32 count, then that many elements.
template <class ReadElement>
RecordResult<std::vector<read_value_t<ReadElement>>> read_u32_counted(
    Reader& reader, ReadElement&& read_element,
    std::uint64_t min_element_size = min_stored_size<read_value_t<ReadElement>>) {
  const std::uint32_t count = QN_TRY(reader.u32());
  return read_counted(reader, count, read_element, min_element_size);
}

// A u32 count, then that many key and value pairs, a repeated key replacing the earlier value.
template <class ReadKey, class ReadValue>
RecordResult<HashMap<read_value_t<ReadKey>, read_value_t<ReadValue>>>
read_u32_counted_map(Reader& reader, ReadKey&& read_key, ReadValue&& read_value,
                     std::uint64_t min_pair_size = min_stored_size<read_value_t<ReadKey>> +
                                                   min_stored_size<read_value_t<ReadValue>>) {
  const std::uint32_t count = QN_TRY(reader.u32());
  return read_counted_map(reader, count, read_key, read_value, min_pair_size);
}

// A signed i32 count, then that many elements; a negative count fails with the count assertion at
// the count's position.
template <class ReadElement>
RecordResult<std::vector<read_value_t<ReadElement>>> read_i32_counted(
    Reader& reader, ReadElement&& read_element,
    std::uint64_t min_element_size = min_stored_size<read_value_t<ReadElement>>) {
  const std::uint64_t count_position = reader.pos();
  const std::int32_t stored = QN_TRY(reader.i32());
  const std::uint64_t count = QN_TRY(count_from_signed(stored, count_position));
  return read_counted(reader, count, read_element, min_element_size);
}

// A compressed count, then that many key and value pairs.
template <class ReadKey, class ReadValue>
RecordResult<HashMap<read_value_t<ReadKey>, read_value_t<ReadValue>>> read_smart_map(
    Reader& reader, ReadKey&& read_key, ReadValue&& read_value) {
  const std::uint32_t count = QN_TRY(read_compressed_u32(reader));
  return read_counted_map(reader, count, read_key, read_value);
}

// The game's keyed table: u16 entry count, u16 bucket count (read and ignored), then the entries.
template <class ReadKey, class ReadValue>
RecordResult<HashMap<read_value_t<ReadKey>, read_value_t<ReadValue>>> read_keyed_table(
    Reader& reader, ReadKey&& read_key, ReadValue&& read_value) {
  const std::uint16_t count = QN_TRY(reader.u16());
  QN_TRY(reader.u16());  // bucket count
  return read_counted_map(reader, count, read_key, read_value);
}

// ----------------------------------------------------------------------------------------- strings

// Aligned string: u16 length (0xFFFF announces a u32 length), the bytes with trailing zero bytes
// dropped, then the position moved to the next multiple of 4 from the buffer start, without
// requiring the skipped bytes. Decoded by the text rule of text.hpp.
RecordResult<std::string> read_pstring_char(Reader& reader);
// Writes `text` as Windows-1252 in the same form, zero-padded to a multiple of 4.
RecordResult<void> write_pstring_char(Writer& writer, std::string_view text);

// .NET string: a 7-bit-group length of at most five bytes, then that many bytes of text, with no
// zero stripping and no alignment.
RecordResult<std::string> read_dotnet_string(Reader& reader);

// The 28-bit hash of a text: its Windows-1252 bytes, each XOR-ed sign-extended into h rotated left
// by 4.
std::uint32_t string_hash(std::string_view text);

}  // namespace quarnell::dat
