// DatDatabase: an open retail archive (the portal or the cell archive), read-only.
//
// On disk: 320 bytes that are not read, an 80-byte DatHeader, then blocks of `block_size` bytes,
// each a u32 link to the next block of its chain (0 in the last) followed by its payload. The index
// is a B-tree of 1,716-byte nodes stored as block chains: 62 u32 child offsets, a u32 entry count
// and up to 61 DatFileEntry records. A record's bytes are a chain starting at its entry's offset.
//
// Opening reads the header and walks the whole index once into `files`; afterwards nothing changes,
// and get_file reads only by absolute position, so any number of threads may call it at once.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "quarnell/dat/error.hpp"
#include "quarnell/dat/positional.hpp"
#include "quarnell/dat/reader.hpp"

namespace quarnell::dat {

struct DatHeader {
  static constexpr std::uint64_t kOffset = 320;  // bytes before the header are not read
  static constexpr std::uint64_t kSize = 80;

  std::uint32_t magic = 0;  // kept, never compared
  std::uint32_t block_size = 0;
  std::uint32_t file_size = 0;
  std::uint32_t dataset = 0;
  std::uint32_t subset = 0;
  std::uint32_t free_head = 0;
  std::uint32_t free_tail = 0;
  std::uint32_t free_count = 0;
  std::uint32_t root_offset = 0;  // 0: the index is empty
  std::uint32_t new_lru = 0;
  std::uint32_t old_lru = 0;
  std::uint32_t use_lru = 0;
  std::uint32_t master_map_id = 0;
  std::uint32_t engine_version = 0;
  std::uint32_t game_version = 0;
  std::array<std::uint8_t, 16> version_string{};
  std::uint32_t version_minor = 0;

  static RecordResult<DatHeader> read(Reader& r);
  friend bool operator==(const DatHeader&, const DatHeader&) = default;
};

struct DatFileEntry {
  static constexpr std::uint64_t kSize = 24;
  static constexpr std::uint32_t kCompressedFlag = 0x1;  // the stored bytes are LRS-compressed

  std::uint32_t bit_flags = 0;  // bits other than kCompressedFlag are kept, not interpreted
  std::uint32_t id = 0;
  std::uint32_t offset = 0;  // first block of the record's chain
  std::uint32_t size = 0;    // stored bytes: the compressed size when compressed
  std::uint32_t timestamp = 0;
  std::uint32_t version = 0;

  bool is_compressed() const { return (bit_flags & kCompressedFlag) != 0; }

  static RecordResult<DatFileEntry> read(Reader& r);
  friend bool operator==(const DatFileEntry&, const DatFileEntry&) = default;
};

// Every entry of an archive's index by identifier, held as one array sorted by identifier. Built
// once when an archive opens, in time linear in the number of entries whatever identifiers a
// damaged or hostile index holds; lookups are binary searches.
class DatFileIndex {
 public:
  using value_type = std::pair<std::uint32_t, DatFileEntry>;

  // The index of entries met in this order: a later entry of an identifier replaces the earlier.
  static DatFileIndex from_visit_order(std::span<const DatFileEntry> visited);

  const DatFileEntry* find(std::uint32_t id) const;
  bool contains(std::uint32_t id) const { return find(id) != nullptr; }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  // Iterates (id, entry) pairs in ascending identifier order.
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

 private:
  std::vector<value_type> entries_;
};

class DatDatabase {
 public:
  // Index node layout.
  static constexpr std::uint64_t kNodeSize = 1716;
  static constexpr std::size_t kNodeBranches = 62;
  static constexpr std::uint64_t kNodeEntriesOffset = 252;
  static constexpr std::size_t kNodeMaxEntries = 61;
  // A real index is a handful of levels deep; a deeper walk is a damaged or hostile archive.
  static constexpr std::size_t kMaxIndexDepth = 64;

  // Opens the archive at `path`; failing to open the file is PathError.
  static DatResult<DatDatabase> open(const std::filesystem::path& path);
  // Opens an archive held by any positional source (an in-memory buffer, say).
  static DatResult<DatDatabase> open(std::unique_ptr<const PositionalSource> source);

  // The record's bytes, LRS-decompressed when its entry says so. NotFound(id) when absent.
  DatResult<std::vector<std::uint8_t>> get_file(std::uint32_t id) const;

  const DatHeader& header() const { return header_; }
  // Every record of the index by identifier.
  const DatFileIndex& files() const { return files_; }

 private:
  DatDatabase(std::unique_ptr<const PositionalSource> source, DatHeader header)
      : source_(std::move(source)), header_(header) {}

  struct IndexWalk;
  DatResult<void> read_node(std::uint32_t offset, IndexWalk& walk);
  DatResult<std::vector<std::uint8_t>> read_file_data(std::uint32_t offset, std::uint32_t size) const;
  DatResult<void> read_chain(std::uint32_t offset, std::span<std::uint8_t> out) const;

  std::unique_ptr<const PositionalSource> source_;
  DatHeader header_;
  DatFileIndex files_;
};

// The retail portal archive for the data-dependent checks: QUARNELL_PORTAL_DAT when it holds valid
// UTF-8 naming something that exists, else "dats/portal.dat" two directories above the library's
// package directory when that exists, else nothing.
std::optional<std::filesystem::path> get_portal_dat_path();

}  // namespace quarnell::dat
