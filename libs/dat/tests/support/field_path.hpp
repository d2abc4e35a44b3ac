// The context lines of a record error as "field in Type", innermost first, for comparing error
// paths in tests without the source locations that the text form carries.
#pragma once

#include <string>
#include <vector>

#include "quarnell/dat/error.hpp"

namespace quarnell::dat::test {

inline std::vector<std::string> field_path(const RecordError& error) {
  std::vector<std::string> path;
  for (const auto& frame : error.frames()) path.push_back(frame.field + " in " + frame.type);
  return path;
}

}  // namespace quarnell::dat::test
