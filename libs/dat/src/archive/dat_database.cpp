#include "quarnell/dat/archive/dat_database.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <source_location>
#include <string_view>
#include <unordered_set>

#include "quarnell/dat/archive/lrs.hpp"
#include "quarnell/dat/fields.hpp"
#include "quarnell/dat/text.hpp"

namespace quarnell::dat {

namespace {

std::uint32_t load_u32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Payload bytes a chain's first block may bring through the stack buffer of read_block.
constexpr std::size_t kScratchPayload = 4092;

// Reads the u32 link of the block at `block` and its first `n` payload bytes into
// out[written, written + n), in one positional read where it can: the four output bytes in front of
// the destination lend their room to the link and are put back afterwards. The first block of a
// chain has nothing in front of it and comes through a stack buffer instead; only an unusually
// large first block takes two reads.
IoResult<std::uint32_t> read_block(const PositionalSource& source, std::uint64_t block,
                                   std::span<std::uint8_t> out, std::size_t written, std::size_t n) {
  std::uint8_t* const dest = out.data() + written;
  if (written >= 4) {
    std::uint8_t lent[4];
    std::memcpy(lent, dest - 4, 4);
    auto read = source.read_exact_at_compat({dest - 4, n + 4}, block);
    const std::uint32_t link = load_u32(dest - 4);
    std::memcpy(dest - 4, lent, 4);
    QN_TRY_VOID(read);
    return link;
  }
  if (n <= kScratchPayload) {
    std::uint8_t scratch[4 + kScratchPayload];
    QN_TRY_VOID(source.read_exact_at_compat({scratch, n + 4}, block));
    std::memcpy(dest, scratch + 4, n);
    return load_u32(scratch);
  }
  std::uint8_t link[4];
  QN_TRY_VOID(source.read_exact_at_compat(link, block));
  QN_TRY_VOID(source.read_exact_at_compat({dest, n}, block + 4));
  return load_u32(link);
}

// True when something exists at `path`, following links.
bool path_exists(const std::filesystem::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

bool is_valid_utf8(std::string_view text) {
  const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  return decode_utf8(bytes) == text;
}

// Reads a u32 field through `f`, which adds the field's context when it fails.
auto u32_field(Fields& f, Reader& r) {
  return [&f, &r](std::string_view field, std::source_location where = std::source_location::current()) {
    return f(field, [&r] { return r.u32(); }, where);
  };
}

}  // namespace

// ------------------------------------------------------------------------------ header and entry

RecordResult<DatHeader> DatHeader::read(Reader& r) {
  Fields f(r, "DatHeader");
  auto u32 = u32_field(f, r);
  DatHeader h;
  h.magic = QN_TRY(u32("magic"));
  h.block_size = QN_TRY(u32("block_size"));
  h.file_size = QN_TRY(u32("file_size"));
  h.dataset = QN_TRY(u32("dataset"));
  h.subset = QN_TRY(u32("subset"));
  h.free_head = QN_TRY(u32("free_head"));
  h.free_tail = QN_TRY(u32("free_tail"));
  h.free_count = QN_TRY(u32("free_count"));
  h.root_offset = QN_TRY(u32("root_offset"));
  h.new_lru = QN_TRY(u32("new_lru"));
  h.old_lru = QN_TRY(u32("old_lru"));
  h.use_lru = QN_TRY(u32("use_lru"));
  h.master_map_id = QN_TRY(u32("master_map_id"));
  h.engine_version = QN_TRY(u32("engine_version"));
  h.game_version = QN_TRY(u32("game_version"));
  const auto version_string = QN_TRY(f("version_string", [&] { return r.bytes(16); }));
  std::copy(version_string.begin(), version_string.end(), h.version_string.begin());
  h.version_minor = QN_TRY(u32("version_minor"));
  return h;
}

RecordResult<DatFileEntry> DatFileEntry::read(Reader& r) {
  Fields f(r, "DatFileEntry");
  auto u32 = u32_field(f, r);
  DatFileEntry e;
  e.bit_flags = QN_TRY(u32("bit_flags"));
  e.id = QN_TRY(u32("id"));
  e.offset = QN_TRY(u32("offset"));
  e.size = QN_TRY(u32("size"));
  e.timestamp = QN_TRY(u32("timestamp"));
  e.version = QN_TRY(u32("version"));
  return e;
}

// ------------------------------------------------------------------------------------ the index

DatFileIndex DatFileIndex::from_visit_order(std::span<const DatFileEntry> visited) {
  // Keys of identifier and visiting position, put in identifier order by four stable counting
  // passes over the identifier's bytes, lowest first (256 buckets a pass keep the scatter in cache):
  // within one identifier the visits stay in order, so the last of each run is the entry that counts.
  std::vector<std::uint64_t> keys(visited.size());
  for (std::size_t i = 0; i < visited.size(); ++i) keys[i] = std::uint64_t{visited[i].id} << 32 | i;
  std::vector<std::uint64_t> sorted(keys.size());
  for (unsigned shift = 32; shift < 64; shift += 8) {
    std::size_t starts[257] = {};
    for (const std::uint64_t key : keys) ++starts[((key >> shift) & 0xFF) + 1];
    // A byte that every identifier shares (the kind byte, often) orders nothing.
    if (std::find(starts + 1, starts + 257, keys.size()) != starts + 257) continue;
    for (std::size_t digit = 1; digit < 257; ++digit) starts[digit] += starts[digit - 1];
    for (const std::uint64_t key : keys) sorted[starts[(key >> shift) & 0xFF]++] = key;
    keys.swap(sorted);
  }

  DatFileIndex index;
  index.entries_.reserve(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (i + 1 < keys.size() && keys[i + 1] >> 32 == keys[i] >> 32) continue;
    const DatFileEntry& entry = visited[keys[i] & 0xFFFFFFFF];
    index.entries_.emplace_back(entry.id, entry);
  }
  return index;
}

const DatFileEntry* DatFileIndex::find(std::uint32_t id) const {
  const auto it = std::lower_bound(entries_.begin(), entries_.end(), id,
                                   [](const value_type& held, std::uint32_t wanted) { return held.first < wanted; });
  return it != entries_.end() && it->first == id ? &it->second : nullptr;
}

// ------------------------------------------------------------------------------------ opening

// The state of one index walk. A well-formed index is a tree whose nodes own their blocks, so a
// node reached twice, a walk deeper than kMaxIndexDepth or more nodes than the archive's blocks can
// store mean a damaged archive; each ends the walk with an error instead of looping.
struct DatDatabase::IndexWalk {
  std::vector<DatFileEntry> entries;  // in visiting order, duplicates included
  std::unordered_set<std::uint32_t> visited;
  std::uint64_t max_nodes = 0;
  std::size_t depth = 0;
};

DatResult<DatDatabase> DatDatabase::open(const std::filesystem::path& path) {
  auto source = FileSource::open(path);
  if (!source) return std::unexpected(DatError::path_error(path, std::move(source).error()));
  return open(std::unique_ptr<const PositionalSource>(std::move(*source)));
}

DatResult<DatDatabase> DatDatabase::open(std::unique_ptr<const PositionalSource> source) {
  const std::uint64_t length = source->length();
  // Only the header bytes the source holds are read, so a short header fails in the field that
  // runs out, with that field's context.
  std::uint8_t raw[DatHeader::kSize];
  const std::uint64_t available =
      length > DatHeader::kOffset ? std::min(length - DatHeader::kOffset, DatHeader::kSize) : 0;
  if (available > 0) QN_TRY_VOID(source->read_exact_at_compat({raw, available}, DatHeader::kOffset));
  Reader header_reader(std::span<const std::uint8_t>(raw, available));
  const DatHeader header = QN_TRY(DatHeader::read(header_reader));
  // Each block starts with its 4-byte link: a smaller block has no payload and no chain would end.
  if (header.block_size <= 4) {
    return std::unexpected(DatError::corruption(
        fmt::format("block size {} leaves no room for payload after the 4-byte link", header.block_size)));
  }

  DatDatabase db(std::move(source), header);
  const std::uint64_t payload = header.block_size - 4;
  const std::uint64_t node_footprint = (kNodeSize + payload - 1) / payload * header.block_size;
  IndexWalk walk;
  walk.max_nodes = length / node_footprint + 1;
  QN_TRY_VOID(db.read_node(header.root_offset, walk));
  db.files_ = DatFileIndex::from_visit_order(walk.entries);
  return db;
}

DatResult<void> DatDatabase::read_node(std::uint32_t offset, IndexWalk& walk) {
  if (offset == 0) return {};
  if (walk.depth >= kMaxIndexDepth) {
    return std::unexpected(DatError::corruption(
        fmt::format("index node at 0x{:x} nests deeper than {} levels", offset, kMaxIndexDepth)));
  }
  if (!walk.visited.insert(offset).second) {
    return std::unexpected(
        DatError::corruption(fmt::format("index node at 0x{:x} is reached twice", offset)));
  }
  if (walk.visited.size() > walk.max_nodes) {
    return std::unexpected(DatError::corruption(fmt::format(
        "index holds more nodes than the archive's blocks can store (node at 0x{:x})", offset)));
  }

  std::uint8_t node[kNodeSize];
  QN_TRY_VOID(read_chain(offset, node));
  Reader r(node);
  std::uint32_t branches[kNodeBranches];
  for (auto& branch : branches) branch = QN_TRY(r.u32());
  const std::uint32_t entry_count = QN_TRY(r.u32());
  if (entry_count <= kNodeMaxEntries) {
    // Every entry lies inside the node: decoded straight from its bytes, field by field in file
    // order, with nothing that can fail.
    for (std::uint32_t i = 0; i < entry_count; ++i) {
      const std::uint8_t* p = node + kNodeEntriesOffset + DatFileEntry::kSize * i;
      walk.entries.push_back(DatFileEntry{load_u32(p), load_u32(p + 4), load_u32(p + 8),
                                          load_u32(p + 12), load_u32(p + 16), load_u32(p + 20)});
    }
  } else {
    // More than 61 entries cannot fit: the 62nd fails for want of bytes, with its context.
    for (std::uint32_t i = 0; i < entry_count; ++i) walk.entries.push_back(QN_TRY(DatFileEntry::read(r)));
  }

  // A node whose first branch is 0 is a leaf, whatever its other branches hold. An internal node
  // with n entries has children 0 to n; later visits overwrite earlier entries of the same id.
  if (branches[0] == 0) return {};
  ++walk.depth;
  const std::size_t last_child = std::min<std::size_t>(entry_count, kNodeBranches - 1);
  for (std::size_t j = 0; j <= last_child; ++j) {
    if (branches[j] != 0) QN_TRY_VOID(read_node(branches[j], walk));
  }
  --walk.depth;
  return {};
}

// ------------------------------------------------------------------------------------ reading

DatResult<std::vector<std::uint8_t>> DatDatabase::get_file(std::uint32_t id) const {
  const DatFileEntry* found = files_.find(id);
  if (found == nullptr) return std::unexpected(DatError::not_found(id));
  const DatFileEntry& entry = *found;
  auto stored = QN_TRY(read_file_data(entry.offset, entry.size));
  if (entry.is_compressed()) return decompress_lrs(stored);
  return stored;
}

DatResult<std::vector<std::uint8_t>> DatDatabase::read_file_data(std::uint32_t offset,
                                                                 std::uint32_t size) const {
  if (size == 0) return std::vector<std::uint8_t>{};
  // A chain owns its blocks, so no record holds more than the archive's bytes, nor more than the
  // payload of every block it has; a larger size is refused before its buffer is reserved.
  const std::uint64_t length = source_->length();
  const std::uint64_t block_size = header_.block_size;
  const std::uint64_t capacity = std::min(length, (length + block_size - 1) / block_size * (block_size - 4));
  if (size > capacity) {
    return std::unexpected(DatError::corruption(fmt::format(
        "record at 0x{:x} claims {} bytes, more than the archive's blocks can hold ({})", offset, size,
        capacity)));
  }
  std::vector<std::uint8_t> out(size);
  QN_TRY_VOID(read_chain(offset, out));
  return out;
}

DatResult<void> DatDatabase::read_chain(std::uint32_t offset, std::span<std::uint8_t> out) const {
  const std::size_t payload = header_.block_size - 4;  // block_size > 4, checked when opening
  std::uint64_t block = offset;
  std::size_t written = 0;
  // Every block supplies at least one byte, so the loop ends even on a chain that links in a circle.
  while (written < out.size()) {
    const std::size_t missing = out.size() - written;
    const std::size_t n = std::min(payload, missing);
    const std::uint32_t link = QN_TRY(read_block(*source_, block, out, written, n));
    if (link == 0 && missing > payload) {
      // The final block cannot supply more than its own payload: reading on would return the
      // bytes of whatever follows it.
      return std::unexpected(DatError::corruption(fmt::format(
          "final block at 0x{:x} holds {} bytes but the chain still needs {}", block, payload, missing)));
    }
    written += n;
    block = link;
  }
  return {};
}

// ------------------------------------------------------------------------------------ locating

std::optional<std::filesystem::path> get_portal_dat_path() {
  if (const char* configured = std::getenv("QUARNELL_PORTAL_DAT")) {
    const std::string_view text = configured;
    if (is_valid_utf8(text) && path_exists(text)) return std::filesystem::path(text);
  }
  // Joined as it stands, not normalised.
  const std::filesystem::path packaged =
      std::filesystem::path(QUARNELL_DAT_PACKAGE_DIR) / "../../" / "dats/portal.dat";
  if (path_exists(packaged)) return packaged;
  return std::nullopt;
}

}  // namespace quarnell::dat
