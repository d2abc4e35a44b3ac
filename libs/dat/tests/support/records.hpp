// Helpers for record tests: the bytes a value writes, and an error's field context as text. Header
// only, since the support library is also linked into programs without GoogleTest.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "quarnell/dat/error.hpp"
#include "quarnell/dat/reader.hpp"
#include "quarnell/dat/writer.hpp"

namespace quarnell::dat::test {

// The bytes `value.write(writer, extra...)` produces on an empty writer; fails the test on error.
template <class T, class... Extra>
std::vector<std::uint8_t> written(const T& value, Extra&&... extra) {
  Writer writer;
  auto result = value.write(writer, std::forward<Extra>(extra)...);
  EXPECT_TRUE(result.has_value()) << result.error().to_string();
  return std::move(writer).take();
}

// The context frames of an error, innermost first, as "field in Type".
inline std::vector<std::string> context_of(const RecordError& error) {
  std::vector<std::string> out;
  if (error.kind() != RecordError::Kind::FieldContext) return out;
  for (const auto& frame : error.frames()) out.push_back(frame.field + " in " + frame.type);
  return out;
}

// Checks that `error` is the unexpected end of the bytes under the given context frames.
inline void expect_unexpected_end(const RecordError& error,
                                  const std::vector<std::string>& context) {
  EXPECT_EQ(error.root().kind(), RecordError::Kind::Io);
  EXPECT_EQ(error.root().to_string(), "failed to fill whole buffer");
  EXPECT_EQ(context_of(error), context);
}

// Reads the first `cut` bytes with `read(reader)` and checks that it fails with the unexpected end
// under `context`; `position`, when given, is where the failure must leave the cursor.
template <class Read>
void expect_cut_short(std::span<const std::uint8_t> bytes, std::size_t cut, Read&& read,
                      const std::vector<std::string>& context,
                      std::optional<std::uint64_t> position = std::nullopt) {
  ASSERT_LT(cut, bytes.size());
  Reader reader(bytes.first(cut));
  auto result = read(reader);
  ASSERT_FALSE(result.has_value());
  expect_unexpected_end(result.error(), context);
  if (position) {
    EXPECT_EQ(reader.pos(), *position);
  }
}

}  // namespace quarnell::dat::test
