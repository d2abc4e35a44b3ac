// Helpers for record tests: the bytes a value writes, and the error of a record cut short. Header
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
#include "support/field_path.hpp"

namespace quarnell::dat::test {

// The bytes `value.write(writer, extra...)` produces on an empty writer; fails the test on error.
template <class T, class... Extra>
std::vector<std::uint8_t> written(const T& value, Extra&&... extra) {
  Writer writer;
  auto result = value.write(writer, std::forward<Extra>(extra)...);
  EXPECT_TRUE(result.has_value()) << result.error().to_string();
  return std::move(writer).take();
}

// Decodes the whole of `bytes` with `T::unpack(reader)`, failing the test unless it succeeds and
// consumes every byte; a default value stands in for a failed decode.
template <class T>
T unpacked_whole(std::span<const std::uint8_t> bytes) {
  Reader reader(bytes);
  auto value = T::unpack(reader);
  EXPECT_TRUE(value.has_value()) << value.error().to_string();
  EXPECT_EQ(reader.pos(), bytes.size());
  return value.has_value() ? std::move(*value) : T{};
}

// Checks that `error` is the unexpected end of the bytes under the given context frames.
inline void expect_unexpected_end(const RecordError& error,
                                  const std::vector<std::string>& context) {
  EXPECT_EQ(error.root().kind(), RecordError::Kind::Io);
  EXPECT_EQ(error.root().to_string(), "failed to fill whole buffer");
  EXPECT_EQ(field_path(error), context);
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

// Reads every proper prefix of `bytes` with `read(reader)` and checks that each fails with the
// unexpected end, under whatever context the part that ran short gives.
template <class Read>
void expect_every_cut_fails(std::span<const std::uint8_t> bytes, Read&& read) {
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    SCOPED_TRACE(cut);
    Reader reader(bytes.first(cut));
    auto result = read(reader);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().root().kind(), RecordError::Kind::Io);
    EXPECT_EQ(result.error().root().to_string(), "failed to fill whole buffer");
  }
}

// One row of a truncation table: the record cut after `cut` bytes fails with the unexpected end
// under `context`.
struct CutShort {
  const char* name;
  std::size_t cut;
  std::vector<std::string> context;
};

// Checks every row of a truncation table against `read(reader)` over `bytes`.
template <class Read>
void expect_each_cut_short(std::span<const std::uint8_t> bytes, Read&& read,
                           std::span<const CutShort> rows) {
  for (const CutShort& row : rows) {
    SCOPED_TRACE(row.name);
    expect_cut_short(bytes, row.cut, read, row.context);
  }
}

}  // namespace quarnell::dat::test
