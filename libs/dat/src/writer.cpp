/*
 * Writes bytes at a cursor into a buffer that grows as needed, so a write may overwrite earlier
 * bytes or extend past the old end; align pads with zero bytes up to the next multiple.
 */
#include "quarnell/dat/writer.hpp"

#include <algorithm>

namespace quarnell::dat {

void Writer::bytes(std::span<const std::uint8_t> b) {
  const std::uint64_t end = pos_ + b.size();
  if (end > buf_.size()) buf_.resize(end);  // a gap past the old end is zero-filled
  std::copy(b.begin(), b.end(), buf_.begin() + static_cast<std::ptrdiff_t>(pos_));
  pos_ = end;
}

void Writer::zeros(std::uint64_t n) {
  const std::uint64_t end = pos_ + n;
  if (end > buf_.size()) buf_.resize(end);
  std::fill_n(buf_.begin() + static_cast<std::ptrdiff_t>(pos_), n, std::uint8_t{0});
  pos_ = end;
}

void Writer::align(std::uint64_t multiple) {
  // For example, with pos_ 10 and multiple 8, the misalignment is 2, so six zeros are written and
  // pos_ becomes 16.
  const std::uint64_t misalignment = pos_ % multiple;
  if (misalignment != 0) zeros(multiple - misalignment);
}

}  // namespace quarnell::dat
