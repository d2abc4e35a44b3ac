/*
 * Builds a retail-format archive in one growing byte vector. The constructor zero-fills room for
 * the leading bytes and the header. add_chain appends runs of fixed-size blocks whose first four
 * bytes link to the next block, and records and index nodes are both stored as such chains.
 * add_index sorts the entries and builds the tree bottom-up, so every child's offset exists before
 * its parent node is encoded. finish writes the header last, with the root offset.
 * chain_byte_offset and put_u32 let a check patch bytes after layout.
 */
#include "support/retail_archive_builder.hpp"

#include <algorithm>
#include <cassert>

#include "quarnell/dat/writer.hpp"
#include "support/lrs_compressor.hpp"

namespace quarnell::dat::test {

RetailArchiveBuilder::RetailArchiveBuilder(std::uint32_t block_size)
    : block_size_(block_size), bytes_(DatHeader::kOffset + DatHeader::kSize, 0) {
  // Each block spends four bytes on its link, so it needs room for at least one payload byte.
  assert(block_size > 4);
}

std::uint32_t RetailArchiveBuilder::add_chain(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return 0;
  const std::size_t payload = block_size_ - 4;
  // Ceiling division: with block size 64 the payload is 60, so 130 bytes take 3 blocks.
  const std::size_t blocks = (bytes.size() + payload - 1) / payload;
  const std::size_t start = bytes_.size();
  // The blocks of a chain are contiguous and zero-filled, so the unused tail of the last block
  // stays zero.
  bytes_.resize(start + blocks * block_size_, 0);
  for (std::size_t i = 0; i < blocks; ++i) {
    const std::size_t block = start + i * block_size_;
    // The link is the absolute offset of the next block, which lies directly after this one; 0
    // ends the chain.
    put_u32(block, i + 1 < blocks ? static_cast<std::uint32_t>(block + block_size_) : 0);
    const auto chunk = bytes.subspan(i * payload, std::min(payload, bytes.size() - i * payload));
    std::copy(chunk.begin(), chunk.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(block + 4));
  }
  return static_cast<std::uint32_t>(start);
}

DatFileEntry RetailArchiveBuilder::add_record(std::uint32_t id, std::span<const std::uint8_t> bytes,
                                              Storage storage) {
  const std::vector<std::uint8_t> stored =
      storage == Storage::Lrs ? compress_lrs(bytes) : std::vector<std::uint8_t>(bytes.begin(), bytes.end());
  DatFileEntry entry;
  entry.bit_flags = storage == Storage::Lrs ? DatFileEntry::kCompressedFlag : 0;
  entry.id = id;
  entry.offset = add_chain(stored);
  entry.size = static_cast<std::uint32_t>(stored.size());
  return entry;
}

std::uint32_t RetailArchiveBuilder::add_node(std::span<const DatFileEntry> entries,
                                             std::span<const std::uint32_t> branches) {
  assert(branches.size() <= DatDatabase::kNodeBranches);
  Writer w;
  // Every branch slot is written, with 0 for the unused ones, so entries always start at the same
  // place in a node.
  for (std::size_t j = 0; j < DatDatabase::kNodeBranches; ++j) w.u32(j < branches.size() ? branches[j] : 0);
  w.u32(static_cast<std::uint32_t>(entries.size()));
  for (const DatFileEntry& e : entries) {
    // Six u32 fields per entry, in this order.
    for (std::uint32_t field : {e.bit_flags, e.id, e.offset, e.size, e.timestamp, e.version}) w.u32(field);
  }
  // Pads short nodes out to kNodeSize, the length the reader expects for every node.
  if (w.size() < DatDatabase::kNodeSize) {
    w.seek(w.size());
    w.zeros(DatDatabase::kNodeSize - w.size());
  }
  return add_chain(w.data());
}

std::uint32_t RetailArchiveBuilder::add_index(std::vector<DatFileEntry> entries) {
  if (entries.empty()) return 0;
  std::sort(entries.begin(), entries.end(),
            [](const DatFileEntry& a, const DatFileEntry& b) { return a.id < b.id; });
  return add_subtree(entries);
}

// A node holds up to 61 entries; a larger range becomes c children separated by c - 1 entries of
// the range itself, the rest shared evenly between the children.
std::uint32_t RetailArchiveBuilder::add_subtree(std::span<const DatFileEntry> sorted) {
  constexpr std::size_t kMaxEntries = DatDatabase::kNodeMaxEntries;
  if (sorted.size() <= kMaxEntries) return add_node(sorted);
  // For example, 200 entries give (200 + 62) / 62 = 4 children, which hold 197 entries split 50,
  // 49, 49, 49, plus 3 separators.
  const std::size_t children = std::min<std::size_t>((sorted.size() + kMaxEntries + 1) / (kMaxEntries + 1),
                                                     DatDatabase::kNodeBranches);
  const std::size_t in_children = sorted.size() - (children - 1);
  std::vector<std::uint32_t> branches;
  std::vector<DatFileEntry> separators;
  std::size_t at = 0;
  for (std::size_t k = 0; k < children; ++k) {
    const std::size_t share = in_children / children + (k < in_children % children ? 1 : 0);
    branches.push_back(add_subtree(sorted.subspan(at, share)));
    at += share;
    // The separator is the entry that directly follows child k's range, so child k holds only
    // smaller ids.
    if (k + 1 < children) separators.push_back(sorted[at++]);
  }
  return add_node(separators, branches);
}

std::uint64_t RetailArchiveBuilder::chain_byte_offset(std::uint32_t chain, std::uint64_t k) const {
  const std::uint64_t payload = block_size_ - 4;
  std::uint64_t block = chain;
  // Follows one link per full payload skipped: with payload 60, k = 130 takes two hops and lands
  // at byte 10 of the third block.
  for (; k >= payload; k -= payload) {
    block = static_cast<std::uint64_t>(bytes_[block]) | static_cast<std::uint64_t>(bytes_[block + 1]) << 8 |
            static_cast<std::uint64_t>(bytes_[block + 2]) << 16 |
            static_cast<std::uint64_t>(bytes_[block + 3]) << 24;
  }
  return block + 4 + k;
}

void RetailArchiveBuilder::put_u32(std::uint64_t offset, std::uint32_t value) {
  // The buffer is moved into the Writer and back rather than copied.
  Writer w(std::move(bytes_));
  w.seek(offset);
  w.u32(value);
  bytes_ = std::move(w).take();
}

std::vector<std::uint8_t> RetailArchiveBuilder::finish(std::uint32_t root) {
  header_.block_size = block_size_;
  header_.root_offset = root;
  // The recorded file size is the length of the buffer at this point, with every chain already
  // appended.
  header_.file_size = static_cast<std::uint32_t>(bytes_.size());
  const DatHeader& h = header_;
  // bytes_ is moved out here, so the builder cannot be used after finish.
  Writer w(std::move(bytes_));
  w.seek(DatHeader::kOffset);
  for (std::uint32_t field : {h.magic, h.block_size, h.file_size, h.dataset, h.subset, h.free_head,
                              h.free_tail, h.free_count, h.root_offset, h.new_lru, h.old_lru, h.use_lru,
                              h.master_map_id, h.engine_version, h.game_version}) {
    w.u32(field);
  }
  w.bytes(h.version_string);
  w.u32(h.version_minor);
  return std::move(w).take();
}

std::vector<std::uint8_t> build_retail_archive(std::span<const RetailRecord> records,
                                               std::uint32_t block_size) {
  RetailArchiveBuilder b(block_size);
  std::vector<DatFileEntry> entries;
  entries.reserve(records.size());
  for (const RetailRecord& r : records) entries.push_back(b.add_record(r.id, r.bytes, r.storage));
  // Records are laid out first, then the index nodes, and the header is filled in last.
  return b.finish(b.add_index(std::move(entries)));
}

}  // namespace quarnell::dat::test
