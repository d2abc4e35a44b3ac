// Writes archives in the retail format for the checks, the benchmarks and the fuzz seeds: 320 zero
// bytes, the 80-byte header, then block chains appended one after another (records and index
// nodes alike, each block padded to the full block size).
//
//   RetailArchiveBuilder b(64);
//   const DatFileEntry a = b.add_record(0x06000001, bytes);
//   const DatFileEntry z = b.add_record(0x06000002, other, Storage::Lrs);
//   auto archive = b.finish(b.add_index({a, z}));
//
// add_node writes one node exactly as asked (any entries, any branches), for index shapes the
// balanced add_index never makes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "quarnell/dat/archive/dat_database.hpp"

namespace quarnell::dat::test {

enum class Storage : std::uint8_t { Raw, Lrs };

class RetailArchiveBuilder {
 public:
  explicit RetailArchiveBuilder(std::uint32_t block_size = 64);

  // Every header field; finish() fills in block_size, file_size and root_offset.
  DatHeader& header() { return header_; }
  std::uint32_t block_size() const { return block_size_; }

  // Stores bytes as a chain of new blocks and returns the first block's offset (0 for no bytes).
  std::uint32_t add_chain(std::span<const std::uint8_t> bytes);
  // Stores a record's bytes, LRS-compressed on request, and returns its index entry.
  DatFileEntry add_record(std::uint32_t id, std::span<const std::uint8_t> bytes,
                          Storage storage = Storage::Raw);
  // Stores one index node: its entries, then up to 62 branches (missing ones are 0).
  std::uint32_t add_node(std::span<const DatFileEntry> entries,
                         std::span<const std::uint32_t> branches = {});
  // Stores a balanced B-tree over the entries, children before their parents, and returns its root
  // (0 for no entries).
  std::uint32_t add_index(std::vector<DatFileEntry> entries);

  // The absolute file offset of byte `k` of the chain that starts at `chain`, following the links
  // written so far: where to patch a node's or a record's bytes.
  std::uint64_t chain_byte_offset(std::uint32_t chain, std::uint64_t k) const;
  void put_u32(std::uint64_t offset, std::uint32_t value);

  // The archive bytes, with the header's root_offset set to `root`; the builder is spent.
  std::vector<std::uint8_t> finish(std::uint32_t root);

 private:
  std::uint32_t add_subtree(std::span<const DatFileEntry> sorted);

  std::uint32_t block_size_;
  DatHeader header_;
  std::vector<std::uint8_t> bytes_;
};

struct RetailRecord {
  std::uint32_t id = 0;
  std::vector<std::uint8_t> bytes;
  Storage storage = Storage::Raw;
};

// An archive holding the records under a balanced index.
std::vector<std::uint8_t> build_retail_archive(std::span<const RetailRecord> records,
                                               std::uint32_t block_size = 64);

}  // namespace quarnell::dat::test
