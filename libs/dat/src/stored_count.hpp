// The check writers make before writing a list whose length the record stores beside it. Private
// to the library's sources.
#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <string_view>

#include "quarnell/dat/error.hpp"
#include "quarnell/dat/writer.hpp"

namespace quarnell::dat {

// Writers refuse a list whose length disagrees with the count stored beside it: the bytes would
// decode to a different value and everything after them would be misread.
inline RecordResult<void> check_stored_count(const Writer& writer, std::string_view type,
                                             std::string_view list, std::uint64_t stored,
                                             std::uint64_t held) {
  if (stored == held) return {};
  return std::unexpected(RecordError::rejected(
      writer.pos(),
      fmt::format("{} stores a count of {} but holds {} {}", type, stored, held, list)));
}

}  // namespace quarnell::dat
