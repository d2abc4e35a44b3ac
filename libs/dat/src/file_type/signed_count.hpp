// Lists whose count is stored as a signed 32-bit number (palettes, surface textures): a negative
// count is never a list length and fails with the count assertion at the count's position.
#pragma once

#include "quarnell/dat/codec.hpp"

namespace quarnell::dat::detail {

template <class ReadElement>
RecordResult<std::vector<read_value_t<ReadElement>>> read_signed_counted(Reader& reader,
                                                                         ReadElement&& read_element) {
  const std::uint64_t count_position = reader.pos();
  const std::int32_t stored = QN_TRY(reader.i32());
  const std::uint64_t count = QN_TRY(count_from_signed(stored, count_position));
  return read_counted(reader, count, read_element);
}

}  // namespace quarnell::dat::detail
