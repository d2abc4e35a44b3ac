/*
 * Lays out Vxa fixtures byte by byte. entry() queues entries, and build() writes a 24-byte header,
 * the stored payloads in order, a span table, and a 60-byte index record per entry. The header's
 * index offset is known only after the payloads and spans are written, so it is written as zero
 * and patched at the end. The fixture keeps the span-table and index offsets so checks can patch
 * fields afterwards.
 */
#include "support/vxa_builder.hpp"

#include <zstd.h>

#include <stdexcept>

#include "support/bytes.hpp"

namespace quarnell::dat::test {

std::vector<std::uint8_t> namespace_bytes(std::string_view label) {
  std::vector<std::uint8_t> out(label.begin(), label.end());
  // A longer label throws rather than being cut; a shorter one is padded with zeros.
  if (out.size() > 32) throw std::invalid_argument("namespace fixture longer than 32 bytes");
  out.resize(32, 0);
  return out;
}

std::vector<std::uint8_t> zstd_frame(std::span<const std::uint8_t> data) {
  // ZSTD_compressBound gives the worst-case output size, so compression cannot run out of room.
  std::vector<std::uint8_t> out(ZSTD_compressBound(data.size()));
  const std::size_t n = ZSTD_compress(out.data(), out.size(), data.data(), data.size(), 3);
  if (ZSTD_isError(n)) throw std::runtime_error(ZSTD_getErrorName(n));
  out.resize(n);
  return out;
}

void VxaFixture::put_u32(std::size_t at, std::uint32_t v) {
  // Little-endian; at() throws std::out_of_range if the patch runs past the end.
  for (int i = 0; i < 4; ++i) bytes.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
}

void VxaFixture::put_u64(std::size_t at, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) bytes.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
}

VxaArchiveBuilder& VxaArchiveBuilder::entry(std::string ns, std::uint32_t file_id,
                                            std::vector<std::uint8_t> stored, VxaFixtureOptions options) {
  entries_.push_back({std::move(ns), file_id, std::move(stored), options});
  return *this;
}

VxaArchiveBuilder& VxaArchiveBuilder::spans(std::vector<VxaFixtureSpan> spans) {
  spans_ = std::move(spans);
  return *this;
}

VxaFixture VxaArchiveBuilder::build() const {
  std::vector<VxaFixtureSpan> spans;
  if (spans_) {
    spans = *spans_;
  } else {
    for (std::uint32_t i = 0; i < entries_.size(); ++i) {
      // A new span starts whenever the namespace changes, so entries a, a, b, a give spans {a, 0,
      // 2}, {b, 2, 1}, {a, 3, 1}.
      if (spans.empty() || spans.back().ns != entries_[i].ns) spans.push_back({entries_[i].ns, i, 0});
      ++spans.back().entry_count;
    }
  }

  Bytes out;
  out.ascii("VXA").u8(0)                     // magic
      .u32(2)                                // version
      .u32(static_cast<std::uint32_t>(entries_.size()))  // entry_count
      .u64(0)                                // index_offset, patched below
      .u32(static_cast<std::uint32_t>(4 + 40 * spans.size()));  // metadata_size
  std::vector<std::uint64_t> offsets;
  for (const auto& e : entries_) {
    // The first payload starts at 24, right after the 4 + 4 + 4 + 8 + 4 header bytes.
    offsets.push_back(out.size());
    out.raw(e.stored);
  }
  VxaFixture fixture;
  fixture.metadata_offset = out.size();
  out.u32(static_cast<std::uint32_t>(spans.size()));
  for (const auto& s : spans) out.raw(namespace_bytes(s.ns)).u32(s.start_index).u32(s.entry_count);
  fixture.index_offset = out.size();
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const auto& e = entries_[i];
    out.raw(namespace_bytes(e.ns))
        .u32(e.file_id)
        .u32(e.options.type_id)
        .u64(offsets[i])                                                       // offset
        .u32(e.options.size.value_or(static_cast<std::uint32_t>(e.stored.size())))  // size
        .u32(static_cast<std::uint32_t>(e.stored.size()))                      // comp_size
        .u8(e.options.flags)
        .u8(0)    // storage_id
        .u16(0);  // reserved
  }
  fixture.bytes = out.take();
  // Offset 12 follows the magic, the version and the entry count.
  fixture.put_u64(VxaFixture::kIndexOffsetAt, fixture.index_offset);
  return fixture;
}

}  // namespace quarnell::dat::test
