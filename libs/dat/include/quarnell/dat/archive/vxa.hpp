// The Vxa archive format and its reader.
//
// Layout (all numbers little-endian, offsets from the start of the file):
//   header            24 bytes at 0
//   payloads          the stored bytes of every entry, back to back from 24
//   namespace spans   u32 span count, then 40-byte span records; ends exactly at index_offset
//   entry index       entry_count 60-byte entries at index_offset, sorted by namespace bytes then
//                     file_id; each namespace's entries are one run named by its span
//
// Opening reads and validates the header and the span table only. Every lookup reads the index
// entries of its binary search and then the payload with positional reads, so an open reader holds
// no index in memory and serves concurrent lookups without a lock.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quarnell/dat/archive/resource.hpp"
#include "quarnell/dat/error.hpp"
#include "quarnell/dat/positional.hpp"
#include "quarnell/dat/reader.hpp"
#include "quarnell/dat/writer.hpp"

namespace quarnell::dat {

inline constexpr std::array<std::uint8_t, 4> VXA_MAGIC = {'V', 'X', 'A', 0};
inline constexpr std::uint32_t VXA_VERSION = 2;
inline constexpr std::uint64_t VXA_HEADER_SIZE = 24;
inline constexpr std::uint64_t VXA_SPAN_RECORD_SIZE = 40;
inline constexpr std::uint64_t VXA_ENTRY_SIZE = 60;
// The index size entry_count × 60 is a 32-bit quantity: 71,582,788 entries at most.
inline constexpr std::uint32_t VXA_MAX_ENTRIES = UINT32_MAX / VXA_ENTRY_SIZE;
// Sizes of records and of their stored forms are 32-bit fields.
inline constexpr std::uint64_t VXA_MAX_RECORD_SIZE = UINT32_MAX;

inline constexpr std::uint8_t VXA_FLAG_COMPRESSED = 1;  // the stored bytes are one zstd frame
inline constexpr std::uint8_t VXA_FLAG_PRUNED = 4;      // the entry is a pruned copy

struct VxaHeader {
  std::array<std::uint8_t, 4> magic = VXA_MAGIC;
  std::uint32_t version = VXA_VERSION;
  std::uint32_t entry_count = 0;
  std::uint64_t index_offset = 0;
  std::uint32_t metadata_size = 0;  // size of the span table that ends at index_offset

  static RecordResult<VxaHeader> read(Reader& r);
  void write(Writer& w) const;
  std::string debug_string() const;
  friend bool operator==(const VxaHeader&, const VxaHeader&) = default;
};

// A span record as stored: the namespace stays the raw 32 bytes.
struct VxaNamespaceIndexEntry {
  ResourceNamespace::Bytes ns{};
  std::uint32_t start_index = 0;
  std::uint32_t entry_count = 0;

  static RecordResult<VxaNamespaceIndexEntry> read(Reader& r);
  void write(Writer& w) const;
};

// A span record after validation.
struct VxaNamespaceSpan {
  ResourceNamespace ns;
  std::uint32_t start_index = 0;
  std::uint32_t entry_count = 0;

  std::string debug_string() const;
  friend bool operator==(const VxaNamespaceSpan&, const VxaNamespaceSpan&) = default;
};

// One index entry. The namespace stays the raw 32 bytes (ResourceNamespace::from_bytes makes a
// label of it); type_id is carried, never interpreted.
struct VxaEntry {
  ResourceNamespace::Bytes ns{};
  std::uint32_t file_id = 0;
  std::uint32_t type_id = 0;
  std::uint64_t offset = 0;     // position of the stored bytes
  std::uint32_t size = 0;       // the record's length before compression
  std::uint32_t comp_size = 0;  // the number of stored bytes
  std::uint8_t flags = 0;       // VXA_FLAG_*; the other bits are ignored
  std::uint8_t storage_id = 0;  // written 0, not read
  std::uint16_t reserved = 0;   // written 0, not read

  bool is_compressed() const { return (flags & VXA_FLAG_COMPRESSED) != 0; }
  bool is_pruned() const { return (flags & VXA_FLAG_PRUNED) != 0; }

  static RecordResult<VxaEntry> read(Reader& r);
  void write(Writer& w) const;
  friend bool operator==(const VxaEntry&, const VxaEntry&) = default;
};

class VxaReader;

// Walks the index in stored order. Each step reads one entry; a failed step still advances, so a
// caller that keeps going receives the entries after it. Borrows the reader.
class VxaEntryIterator {
 public:
  explicit VxaEntryIterator(const VxaReader& reader) : reader_(&reader) {}

  // The next entry or the error reading it; nothing after the last entry.
  std::optional<DatResult<VxaEntry>> next();
  // Every remaining entry, or the first error.
  DatResult<std::vector<VxaEntry>> collect();

 private:
  const VxaReader* reader_;
  std::uint32_t position_ = 0;
};

class VxaReader final : public ResourceSource {
 public:
  // Opens and validates an archive file.
  static DatResult<VxaReader> open(const std::filesystem::path& path);
  // Validates an archive held in memory; the reader owns the buffer.
  static DatResult<VxaReader> from_bytes(std::vector<std::uint8_t> bytes);

  const VxaHeader& header() const { return header_; }
  std::span<const VxaNamespaceSpan> namespace_spans() const { return namespace_spans_; }
  std::uint64_t file_len() const { return file_len_; }

  // The record's bytes, decompressed when stored compressed. A pruned entry reads like any other.
  DatResult<std::vector<std::uint8_t>> get_file_in_namespace(std::string_view ns,
                                                             std::uint32_t file_id) const;
  // The record's index entry; reads no payload.
  DatResult<VxaEntry> find_entry_in_namespace(std::string_view ns, std::uint32_t file_id) const;
  // The bytes an entry stands for, checked against the file's bounds and its recorded size.
  DatResult<std::vector<std::uint8_t>> read_entry_data(const VxaEntry& entry) const;
  VxaEntryIterator entries() const { return VxaEntryIterator(*this); }

  DatResult<std::vector<std::uint8_t>> get_file_by_key(const ResourceKey& key) const override;
  // A lookup that fails for any reason, a damaged index included, counts as absent.
  std::optional<ResourceMetadata> get_metadata_by_key(const ResourceKey& key) const override;
  bool has_namespace(std::string_view ns) const override;

  std::string debug_string() const;

 private:
  VxaReader(std::unique_ptr<PositionalSource> source, std::string source_description)
      : source_(std::move(source)), source_description_(std::move(source_description)) {}
  static DatResult<VxaReader> validate(VxaReader reader);
  DatResult<void> read_namespace_spans(std::uint64_t metadata_offset);
  const VxaNamespaceSpan* find_span(const ResourceNamespace& ns) const;
  // The index entry at a position below header().entry_count, which opening proved lies in the file.
  DatResult<VxaEntry> read_index_entry(std::uint32_t position) const;
  friend class VxaEntryIterator;

  std::unique_ptr<PositionalSource> source_;
  std::string source_description_;  // for debug_string: the path or the buffer's length
  VxaHeader header_;
  std::uint64_t file_len_ = 0;
  std::vector<VxaNamespaceSpan> namespace_spans_;
};

}  // namespace quarnell::dat
