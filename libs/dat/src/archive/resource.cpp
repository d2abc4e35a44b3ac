/*
 * Validates and stores namespace labels as fixed-size, zero-padded byte arrays, and chooses among
 * layered record sources. create builds a label from text, from_bytes accepts one read from
 * storage after checking its padding and its UTF-8, and as_str returns the text before the
 * padding. The resolver asks each source, in order, for a key's metadata and then fetches the data
 * from the source it chose, preferring any unpruned copy over a pruned one.
 */
#include "quarnell/dat/archive/resource.hpp"

#include <algorithm>
#include <cstring>

namespace quarnell::dat {

namespace {

// Describes the first malformed sequence of `bytes`, or nothing when they are valid UTF-8: a
// sequence that stops being valid after n bytes is "invalid utf-8 sequence of {n} bytes from index
// {i}", one cut off by the end of the input "incomplete utf-8 byte sequence from index {i}".
std::optional<std::string> describe_invalid_utf8(std::span<const std::uint8_t> bytes) {
  // A continuation byte has the bit pattern 10xxxxxx.
  auto is_continuation = [](std::uint8_t b) { return (b & 0xC0) == 0x80; };
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::uint8_t first = bytes[i];
    if (first < 0x80) {
      ++i;
      continue;
    }
    // width stays 0 for bytes that cannot start a sequence: lone continuation bytes 0x80..0xBF,
    // 0xC0 and 0xC1, and 0xF5 and above. Example: E0 80 sets width 3 and second_lo 0xA0, so 0x80
    // fails at k 1 and the message reports a sequence of 1 bytes from index 0.
    std::size_t width = 0;
    std::uint8_t second_lo = 0x80, second_hi = 0xBF;  // the bounds of the second byte
    if (first >= 0xC2 && first <= 0xDF) {
      width = 2;
    } else if (first >= 0xE0 && first <= 0xEF) {
      width = 3;
      if (first == 0xE0) second_lo = 0xA0;  // no overlong forms
      if (first == 0xED) second_hi = 0x9F;  // no surrogates
    } else if (first >= 0xF0 && first <= 0xF4) {
      width = 4;
      if (first == 0xF0) second_lo = 0x90;  // no overlong forms
      if (first == 0xF4) second_hi = 0x8F;  // nothing above U+10FFFF
    }
    if (width == 0) return fmt::format("invalid utf-8 sequence of 1 bytes from index {}", i);
    for (std::size_t k = 1; k < width; ++k) {
      // Example: E2 82 at the very end passes at k 1 but has no byte at k 2, so it is reported as
      // incomplete rather than invalid.
      if (i + k >= bytes.size()) return fmt::format("incomplete utf-8 byte sequence from index {}", i);
      const std::uint8_t b = bytes[i + k];
      // Only the second byte has a narrowed range; the third and fourth need only be continuation
      // bytes.
      const bool valid = k == 1 ? (b >= second_lo && b <= second_hi) : is_continuation(b);
      if (!valid) return fmt::format("invalid utf-8 sequence of {} bytes from index {}", k, i);
    }
    i += width;
  }
  return std::nullopt;
}

}  // namespace

// ------------------------------------------------------------------------------ ResourceNamespace

DatResult<ResourceNamespace> ResourceNamespace::create(std::string_view label) {
  if (label.empty()) return std::unexpected(DatError::invalid_namespace("namespace label cannot be empty"));
  if (label.size() > kMaxLabelBytes) {
    return std::unexpected(DatError::invalid_namespace(
        fmt::format("namespace label '{}' exceeds {} bytes", label, kMaxLabelBytes)));
  }
  // A NUL inside the label would later be read as its end, so it is refused. Unlike from_bytes,
  // create makes no UTF-8 check.
  if (label.find('\0') != std::string_view::npos) {
    return std::unexpected(
        DatError::invalid_namespace(fmt::format("namespace label '{}' contains a NUL byte", label)));
  }
  // Value-initialized, so every byte past the label is zero; from_bytes and as_str find the
  // label's end through that padding.
  Bytes bytes{};
  std::memcpy(bytes.data(), label.data(), label.size());
  return ResourceNamespace(bytes);
}

DatResult<ResourceNamespace> ResourceNamespace::from_bytes(
    std::span<const std::uint8_t, kMaxLabelBytes> bytes) {
  const auto first_zero = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
  // Everything from the first zero byte on must be zero. A zero followed by a nonzero byte is
  // rejected, so each label has exactly one stored form.
  if (std::any_of(first_zero, bytes.end(), [](std::uint8_t b) { return b != 0; })) {
    return std::unexpected(DatError::invalid_namespace(
        "namespace bytes must be zero-padded without embedded trailing data"));
  }
  // The label excludes the padding; an array that starts with a zero gives an empty label and is
  // refused.
  const auto label = bytes.first(static_cast<std::size_t>(first_zero - bytes.begin()));
  if (label.empty()) return std::unexpected(DatError::invalid_namespace("namespace label cannot be empty"));
  if (auto problem = describe_invalid_utf8(label)) {
    return std::unexpected(
        DatError::invalid_namespace(fmt::format("namespace bytes are not valid UTF-8: {}", *problem)));
  }
  Bytes copy;
  // The whole array is kept, padding included, which is the same form create stores for the same
  // text.
  std::copy(bytes.begin(), bytes.end(), copy.begin());
  return ResourceNamespace(copy);
}

std::string_view ResourceNamespace::as_str() const {
  const auto* data = reinterpret_cast<const char*>(bytes_.data());
  // strnlen stops at the array size, so a label that fills every byte, with no zero after it,
  // still ends within bounds.
  return {data, strnlen(data, bytes_.size())};
}

std::string ResourceNamespace::debug_string() const {
  return fmt::format("ResourceNamespace {{ bytes: [{}] }}", fmt::join(bytes_, ", "));
}

// ------------------------------------------------------------------------ LayeredResourceResolver

std::optional<LayeredResourceResolver::Choice> LayeredResourceResolver::choose(
    const ResourceKey& key) const {
  // Only the first pruned match is remembered; an unpruned match in a later source still wins over
  // it.
  std::optional<Choice> pruned_fallback;
  for (const auto& source : sources_) {
    auto metadata = source->get_metadata_by_key(key);
    if (!metadata) continue;
    // Sources are tried in order, so the earliest source holding an unpruned copy decides.
    if (!metadata->is_pruned) return Choice{source.get(), *metadata};
    if (!pruned_fallback) pruned_fallback = Choice{source.get(), *metadata};
  }
  return pruned_fallback;
}

DatResult<std::vector<std::uint8_t>> LayeredResourceResolver::get_file_by_key(
    const ResourceKey& key) const {
  const auto choice = choose(key);
  if (!choice) return std::unexpected(DatError::not_found(key.file_id));
  // The chosen source is asked for the data by key; the metadata found while choosing is not
  // passed along.
  return choice->source->get_file_by_key(key);
}

std::optional<ResourceMetadata> LayeredResourceResolver::get_metadata_in_namespace(
    std::string_view ns, std::uint32_t file_id) const {
  const auto choice = choose({ns, file_id});
  if (!choice) return std::nullopt;
  return choice->metadata;
}

bool LayeredResourceResolver::has_namespace(std::string_view ns) const {
  // True as soon as any one source has the namespace, whichever source would win for a given key.
  return std::any_of(sources_.begin(), sources_.end(),
                     [&](const auto& source) { return source->has_namespace(ns); });
}

}  // namespace quarnell::dat
