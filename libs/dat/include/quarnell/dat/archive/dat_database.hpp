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
#include <memory_resource>
#include <optional>
#include <span>
#include <unordered_map>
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
  // Every record of the index by identifier, in no particular order.
  using FileMap = std::pmr::unordered_map<std::uint32_t, DatFileEntry>;
  const FileMap& files() const { return index_->files; }

 private:
  // The map's nodes come from an arena of their own, so that building and dropping an index of
  // many thousands of entries is not a malloc and a free per entry; held on the heap, the pair
  // moves with the database as one pointer.
  struct Index {
    std::pmr::monotonic_buffer_resource arena;
    FileMap files{&arena};
  };

  DatDatabase(std::unique_ptr<const PositionalSource> source, DatHeader header)
      : source_(std::move(source)), header_(header), index_(std::make_unique<Index>()) {}

  struct IndexWalk;
  DatResult<void> read_node(std::uint32_t offset, IndexWalk& walk);
  DatResult<std::vector<std::uint8_t>> read_file_data(std::uint32_t offset, std::uint32_t size) const;
  DatResult<void> read_chain(std::uint32_t offset, std::span<std::uint8_t> out) const;

  std::unique_ptr<const PositionalSource> source_;
  DatHeader header_;
  std::unique_ptr<Index> index_;
};

// The retail portal archive for the data-dependent checks: QUARNELL_PORTAL_DAT when it holds valid
// UTF-8 naming something that exists, else "dats/portal.dat" two directories above the library's
// package directory when that exists, else nothing.
std::optional<std::filesystem::path> get_portal_dat_path();

}  // namespace quarnell::dat
