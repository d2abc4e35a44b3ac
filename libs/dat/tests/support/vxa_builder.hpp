// Hand-built Vxa archives for the checks: every byte laid out here, independently of the library's
// writers, so the reader is tested against the format rather than against its own writer.
//
//   auto archive = VxaArchiveBuilder()
//                      .entry("eor/cell", 0x10, hex("AA BB"))
//                      .entry("eor/portal", 0x20, zstd_frame(data),
//                             VxaFixtureOptions().with_flags(VXA_FLAG_COMPRESSED).with_size(1000))
//                      .build();
//
// Entries are laid out in the order given: payloads back to back from offset 24, then the span
// table (one span per run of consecutive entries with the same namespace, unless spans are given),
// then the index.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quarnell::dat::test {

// The 32 stored bytes of a label: its bytes, then zeros (no validation, so broken forms can be built).
std::vector<std::uint8_t> namespace_bytes(std::string_view label);

// One zstd frame of `data` at level 3, as a compressed entry stores it.
std::vector<std::uint8_t> zstd_frame(std::span<const std::uint8_t> data);

struct VxaFixtureOptions {
  std::uint8_t flags = 0;
  std::optional<std::uint32_t> size;  // the recorded size; the stored length when absent
  std::uint32_t type_id = 0;

  VxaFixtureOptions with_flags(std::uint8_t value) const { auto o = *this; o.flags = value; return o; }
  VxaFixtureOptions with_size(std::uint32_t value) const { auto o = *this; o.size = value; return o; }
  VxaFixtureOptions with_type(std::uint32_t value) const { auto o = *this; o.type_id = value; return o; }
};

struct VxaFixtureSpan {
  std::string ns;
  std::uint32_t start_index = 0;
  std::uint32_t entry_count = 0;
};

struct VxaFixture {
  std::vector<std::uint8_t> bytes;
  std::uint64_t metadata_offset = 0;
  std::uint64_t index_offset = 0;

  // Positions of fields to patch.
  static constexpr std::size_t kEntryCountAt = 8;
  static constexpr std::size_t kIndexOffsetAt = 12;
  static constexpr std::size_t kMetadataSizeAt = 20;
  std::size_t span_at(std::size_t i) const { return metadata_offset + 4 + 40 * i; }
  std::size_t entry_at(std::size_t i) const { return index_offset + 60 * i; }
  void put_u32(std::size_t at, std::uint32_t v);
  void put_u64(std::size_t at, std::uint64_t v);
};

class VxaArchiveBuilder {
 public:
  VxaArchiveBuilder& entry(std::string ns, std::uint32_t file_id, std::vector<std::uint8_t> stored,
                           VxaFixtureOptions options = {});
  // Replaces the spans derived from the entries.
  VxaArchiveBuilder& spans(std::vector<VxaFixtureSpan> spans);
  VxaFixture build() const;

 private:
  struct Entry {
    std::string ns;
    std::uint32_t file_id;
    std::vector<std::uint8_t> stored;
    VxaFixtureOptions options;
  };
  std::vector<Entry> entries_;
  std::optional<std::vector<VxaFixtureSpan>> spans_;
};

}  // namespace quarnell::dat::test
