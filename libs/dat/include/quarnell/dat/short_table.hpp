// The short table of the interface records (property structures and descriptions, action maps,
// state descriptions): a header of one byte that is read and never checked and a u8 entry count,
// then the entries, each a key followed by its value, a repeated key replacing the earlier.
#pragma once

#include <cstdint>

#include "quarnell/dat/hash_map.hpp"
#include "quarnell/dat/codec.hpp"
#include "quarnell/dat/reader.hpp"

namespace quarnell::dat {

struct ShortTableHeader {
  std::uint8_t count = 0;

  static RecordResult<ShortTableHeader> read(Reader& reader) {
    QN_TRY(reader.u8());  // never checked: any value announces the same table
    return ShortTableHeader{QN_TRY(reader.u8())};
  }
};

// A ShortTableHeader, then its entries into a hash map.
template <class ReadKey, class ReadValue>
RecordResult<HashMap<read_value_t<ReadKey>, read_value_t<ReadValue>>> read_short_table(
    Reader& reader, ReadKey&& read_key, ReadValue&& read_value) {
  const ShortTableHeader header = QN_TRY(ShortTableHeader::read(reader));
  return read_counted_map(reader, header.count, read_key, read_value);
}

}  // namespace quarnell::dat
