// Shared pieces of the region checks: the aligned string as the region stores it, and the one
// error that a record ending early gives.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "quarnell/dat/error.hpp"
#include "quarnell/dat/reader.hpp"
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

// Every prefix of `bytes` that still holds the start position fails to decode as a `Part` read
// from `start` with the unexpected end: for fixtures whose last bytes are a read, not padding.
// `where` names the place of a cut in the trace.
template <class Part>
void expect_every_cut_fails(std::span<const std::uint8_t> bytes, std::uint64_t start = 0,
                            const std::function<std::string(std::size_t)>& where = {}) {
  for (std::size_t size = start; size < bytes.size(); ++size) {
    SCOPED_TRACE(testing::Message()
                 << "cut at " << size << (where ? " in the " + where(size) : ""));
    Reader r{bytes.first(size), start};
    expect_unexpected_end(Part::unpack(r));
  }
}

}  // namespace quarnell::dat::test
