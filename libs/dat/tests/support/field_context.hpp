// The "While parsing field ..." lines of a record error, innermost first, without the source
// locations that the error's text adds to each.
#pragma once

#include <string>
#include <vector>

#include <fmt/format.h>

#include "quarnell/dat/error.hpp"

namespace quarnell::dat::test {

inline std::vector<std::string> context_lines(const RecordError& error) {
  std::vector<std::string> lines;
  for (const auto& frame : error.frames()) {
    lines.push_back(fmt::format("While parsing field '{}' in {}", frame.field, frame.type));
  }
  return lines;
}

}  // namespace quarnell::dat::test
