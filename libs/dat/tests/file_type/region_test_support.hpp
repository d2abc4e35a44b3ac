// Shared pieces of the region checks: the aligned string as the region stores it, and the one
// error that a record ending early gives.
#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "quarnell/dat/error.hpp"
#include "support/bytes.hpp"

namespace quarnell::dat::test {

// u16 length, the ASCII bytes, zero padding to the next multiple of 4 from the fixture's first
// byte (the record start).
inline Bytes& aligned_string(Bytes& b, std::string_view text) {
  return b.u16(static_cast<std::uint16_t>(text.size())).ascii(text).align(4);
}

// A read past the end of the record: Io with the fixed-width text.
template <class T>
void expect_unexpected_end(const RecordResult<T>& result) {
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind(), RecordError::Kind::Io);
  EXPECT_EQ(result.error().to_string(), "failed to fill whole buffer");
}

}  // namespace quarnell::dat::test
