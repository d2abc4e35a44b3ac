/*
 * Tests DatDatabase against archives built in memory by RetailArchiveBuilder with small 64-byte
 * blocks. It also uses one temporary file and, where available, the portal archive. The groups
 * cover whole-archive reads (header fields, index entries, raw and LRS records, concurrent
 * fetches), block-chain reads bounded by the entry size, and the order of the index walk with
 * duplicate identifiers. Further groups cover damaged archives that must fail to open with an
 * exact error kind and text, and lookup of the portal path through an environment variable. A
 * final test checks that DatFileIndex::from_visit_order keeps the last visit of each identifier
 * and iterates in identifier order.
 */
#include "quarnell/dat/archive/dat_database.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include <unistd.h>

#include "quarnell/dat/archive/lrs.hpp"
#include "support/bytes.hpp"
#include "support/data_locator.hpp"
#include "support/retail_archive_builder.hpp"

namespace quarnell::dat {
namespace {

using test::RetailArchiveBuilder;
using test::Storage;

constexpr std::uint32_t kBlockSize = 64;  // 60 payload bytes: most records span several blocks
// Each block starts with a 4-byte link to the next block, as the "4-byte link" error text below
// shows.
constexpr std::size_t kPayload = kBlockSize - 4;

// Opening from a MemorySource lets every test run without touching the filesystem.
DatResult<DatDatabase> open_bytes(std::vector<std::uint8_t> bytes) {
  return DatDatabase::open(std::make_unique<MemorySource>(std::move(bytes)));
}

// Distinct, recognisable bytes for a record.
std::vector<std::uint8_t> pattern(std::size_t size, std::uint32_t seed) {
  std::vector<std::uint8_t> out(size);
  // The seed shifts each byte by 7 per record, so records of equal size still differ. For example,
  // seed 1 starts 7, 20, 33, stepping by 13. The i / 251 term shifts the sequence once every 251
  // bytes, so it does not simply repeat every 256 bytes.
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>(seed * 7 + i * 13 + i / 251);
  return out;
}

std::vector<std::uint8_t> repetitive(std::size_t size, std::uint32_t seed) {
  std::vector<std::uint8_t> out(size);
  // The period of 23 gives LRS something to compress. For example, seed 2 runs 2, 3, …, 24 and
  // then starts again at 2.
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>(seed + i % 23);
  return out;
}

// A temporary file removed when the value goes.
struct TempFile {
  std::filesystem::path path;
  explicit TempFile(std::span<const std::uint8_t> bytes, std::string_view name) {
    path = std::filesystem::temp_directory_path() /
           fmt::format("quarnell-{}-{}-{}", name, ::getpid(), reinterpret_cast<std::uintptr_t>(this));
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
  }
  ~TempFile() { std::filesystem::remove(path); }
};

void expect_error(const DatResult<DatDatabase>& result, DatError::Kind kind, std::string_view text) {
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind(), kind) << result.error().to_string();
  // The text only has to appear somewhere in the message, so a case can name just a distinctive
  // fragment.
  EXPECT_NE(result.error().to_string().find(text), std::string::npos) << result.error().to_string();
}

// The archive with another block size in its header.
std::vector<std::uint8_t> with_block_size(std::vector<std::uint8_t> archive, std::uint32_t block_size) {
  // The block size is the u32 four bytes past DatHeader::kOffset. Only that field is overwritten,
  // so the index and records stay as they were built for the old size.
  return test::Bytes().raw(archive).put_u32_at(DatHeader::kOffset + 4, block_size).take();
}

// ------------------------------------------------------------------------------ whole archives

TEST(DatDatabase, ReadsEveryRecordOfABalancedIndex) {
  // Sizes around the block payload, a three-level index, some records LRS-compressed.
  std::vector<test::RetailRecord> records;
  // With 60-byte payloads, 59 and 60 bytes fit in one block, 61 needs a second block, and 120
  // fills exactly two blocks. Sizes 0 and 1 cover the smallest records.
  const std::size_t sizes[] = {0, 1, kPayload - 1, kPayload, kPayload + 1, 2 * kPayload, 1000, 5000};
  for (std::uint32_t i = 0; i < 4000; ++i) {
    const std::size_t size = sizes[i % std::size(sizes)];
    // Records 0, 5, 10 and so on are stored LRS-compressed. Identifiers are spaced 3 apart
    // starting at 0x06000000.
    const bool compressed = i % 5 == 0;
    records.push_back({0x06000000 + i * 3, compressed ? repetitive(size, i) : pattern(size, i),
                       compressed ? Storage::Lrs : Storage::Raw});
  }
  RetailArchiveBuilder b(kBlockSize);
  // Header fields are set to non-default values so that each expectation below proves the value
  // was actually read back.
  b.header().magic = 0x5442;
  b.header().game_version = 11;
  b.header().version_string = {'v', '1', '.', '2'};
  b.header().version_minor = 3;
  std::vector<DatFileEntry> entries;
  for (const auto& r : records) entries.push_back(b.add_record(r.id, r.bytes, r.storage));
  const std::uint32_t root = b.add_index(entries);
  const DatHeader written = b.header();
  // finish writes root into the header, which is why root_offset is expected to equal it.
  const auto db = open_bytes(b.finish(root));
  ASSERT_TRUE(db) << db.error().to_string();

  EXPECT_EQ(db->header().magic, 0x5442u);
  EXPECT_EQ(db->header().block_size, kBlockSize);
  EXPECT_EQ(db->header().root_offset, root);
  EXPECT_EQ(db->header().game_version, 11u);
  EXPECT_EQ(db->header().version_string, written.version_string);
  EXPECT_EQ(db->header().version_minor, 3u);
  ASSERT_EQ(db->files().size(), records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(i);
    const DatFileEntry* indexed = db->files().find(entries[i].id);
    ASSERT_NE(indexed, nullptr);
    // Comparing whole entries checks that offset, size, flags, timestamp and version all survive
    // the index walk unchanged.
    EXPECT_EQ(*indexed, entries[i]);
    const auto bytes = db->get_file(records[i].id);
    ASSERT_TRUE(bytes) << bytes.error().to_string();
    EXPECT_EQ(*bytes, records[i].bytes);
  }
}

TEST(DatDatabase, CompressedRecordLengthComesFromItsData) {
  const auto original = repetitive(3000, 1);
  const test::RetailRecord records[] = {{0x0A000001, original, Storage::Lrs}};
  const auto db = open_bytes(test::build_retail_archive(records, kBlockSize));
  ASSERT_TRUE(db);
  ASSERT_TRUE(db->files().contains(0x0A000001));
  const DatFileEntry& entry = *db->files().find(0x0A000001);
  EXPECT_TRUE(entry.is_compressed());
  // The entry holds the stored (compressed) size, which is below 3000. The full 3000 bytes still
  // come back, so the output length must come from the LRS data.
  EXPECT_LT(entry.size, original.size());
  EXPECT_EQ(db->get_file(0x0A000001).value(), original);
}

TEST(DatDatabase, ConcurrentFetchesOfOneDatabase) {
  std::vector<test::RetailRecord> records;
  for (std::uint32_t i = 0; i < 600; ++i) {
    // Sizes run from 0 to 1443 bytes in steps of 37, every third record is compressed, and the
    // identifiers are 1 to 600.
    records.push_back({i + 1, pattern(37 * (i % 40), i), i % 3 == 0 ? Storage::Lrs : Storage::Raw});
  }
  const auto db = open_bytes(test::build_retail_archive(records, kBlockSize));
  ASSERT_TRUE(db);
  std::vector<int> mismatches(4, 0);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < mismatches.size(); ++t) {
    threads.emplace_back([&, t] {
      for (std::size_t k = 0; k < records.size(); ++k) {
        // The stride 7 shares no factor with 600, so each thread visits all 600 records exactly
        // once. The start offset t * 151 makes the threads reach the same records at different
        // times.
        const auto& r = records[(k * 7 + t * 151) % records.size()];
        const auto bytes = db->get_file(r.id);
        // Each thread writes only its own slot, so the counts need no locking.
        if (!bytes || *bytes != r.bytes) ++mismatches[t];
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

TEST(DatDatabase, EmptyIndexFindsNothing) {
  // A root offset of 0 means there is no index node, so the database opens with an empty index.
  const auto db = open_bytes(RetailArchiveBuilder(kBlockSize).finish(0));
  ASSERT_TRUE(db);
  EXPECT_TRUE(db->files().empty());
  const auto missing = db->get_file(0x0E000002);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), DatError::Kind::NotFound);
  // The identifier is rendered as eight uppercase hex digits.
  EXPECT_EQ(missing.error().to_string(), "File ID 0E000002 not found in provider");
}

TEST(DatDatabase, OpensAFileAndReportsShortReadsWithTheFileText) {
  RetailArchiveBuilder b(kBlockSize);
  std::vector<DatFileEntry> entries = {b.add_record(1, pattern(150, 1))};
  // The offset lies well past the end of this small archive. Opening still succeeds because only
  // the index is walked then; the failure shows up when this record is fetched.
  DatFileEntry beyond{.bit_flags = 0, .id = 2, .offset = 0x00100000, .size = 10, .timestamp = 0, .version = 0};
  entries.push_back(beyond);
  const auto bytes = b.finish(b.add_node(entries));
  const TempFile file(bytes, "portal");
  const auto db = DatDatabase::open(file.path);
  ASSERT_TRUE(db) << db.error().to_string();
  EXPECT_EQ(db->get_file(1).value(), pattern(150, 1));
  const auto past_end = db->get_file(2);
  ASSERT_FALSE(past_end);
  EXPECT_EQ(past_end.error().kind(), DatError::Kind::Io);
  EXPECT_EQ(past_end.error().to_string(), "IO error: failed to fill whole buffer");

  // The message carries both the path and the operating system's error text.
  expect_error(DatDatabase::open("/no/such/dir/portal.dat"), DatError::Kind::PathError,
               "Failed to open file at /no/such/dir/portal.dat: No such file or directory (os error 2)");
}

// ------------------------------------------------------------------------------ chain reads

TEST(DatDatabase, ChainReadsStopAtTheEntrySize) {
  RetailArchiveBuilder b(kBlockSize);
  // Exactly three block payloads of 60 bytes, which is 180 bytes.
  const auto three_blocks = pattern(3 * kPayload, 9);
  DatFileEntry whole = b.add_record(1, three_blocks);
  // The first block supplies every byte of a shorter entry: its non-zero link is never followed,
  // even when it leads nowhere.
  DatFileEntry first_block_only = whole;
  first_block_only.id = 2;
  first_block_only.size = kPayload;
  DatFileEntry part = whole;
  part.id = 3;
  // Sixty-seven bytes means the whole first block plus 7 bytes of the second. The second block's
  // payload is read, but its broken link is not followed.
  part.size = kPayload + 7;
  // Size 0 never touches the file, wherever the offset points.
  const DatFileEntry empty{.bit_flags = 0, .id = 4, .offset = 0xFFFFFFF0, .size = 0, .timestamp = 0, .version = 0};
  const DatFileEntry entries[] = {whole, first_block_only, part, empty};
  const std::uint32_t root = b.add_node(entries);
  // This assumes the builder places a record's blocks one after another, so the second block
  // starts one block size past the first.
  const std::uint32_t second_block = whole.offset + kBlockSize;
  // The link is the first u32 of the block, so only the link changes while the payload stays
  // intact for ids 1 to 3.
  b.put_u32(second_block, 0x7FFFFFF0);  // the second block's link now points past the file
  const auto db = open_bytes(b.finish(root));
  ASSERT_TRUE(db);

  EXPECT_EQ(db->get_file(2).value(), std::vector(three_blocks.begin(), three_blocks.begin() + kPayload));
  EXPECT_EQ(db->get_file(3).value(), std::vector(three_blocks.begin(), three_blocks.begin() + kPayload + 7));
  EXPECT_EQ(db->get_file(4).value(), std::vector<std::uint8_t>{});
  // Only the full 180-byte record needs a third block, so only it follows the broken link and
  // fails with an Io error.
  const auto broken = db->get_file(1);
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().kind(), DatError::Kind::Io);
}

TEST(DatDatabase, DamagedRecordsFailToFetchAndLeaveTheDatabaseUsable) {
  struct Case {
    const char* name;
    std::function<void(DatFileEntry&)> damage;
    DatError::Kind kind;
    std::string text;
    std::uint32_t block_size = kBlockSize;
    // When this is non-zero, the archive is built with block_size and its header is then rewritten
    // to claim this size instead.
    std::uint32_t header_block_size = 0;  // 0: the header keeps the block size written
  };
  // The first three cases must be rejected as Corruption from the entry's size alone, before any
  // read runs off the archive. An offset past the end shows up as an Io error instead.
  const Case cases[] = {
      {"final block asked for more than its payload", [](DatFileEntry& e) { e.size = 2 * kPayload; },
       DatError::Kind::Corruption,
       "Corruption detected: final block at 0x190 holds 60 bytes but the chain still needs 120"},
      {"size larger than the archive can hold", [](DatFileEntry& e) { e.size = 0xFFFFFF00; },
       DatError::Kind::Corruption, "Corruption detected: record at 0x190 claims 4294967040 bytes"},
      {"size beyond the archive's length under a huge block size",
       [](DatFileEntry& e) { e.size = 0x08000000; }, DatError::Kind::Corruption,
       "Corruption detected: record at 0x190 claims 134217728 bytes", 2048, 0x10000000},
      {"first block past the end", [](DatFileEntry& e) { e.offset = 0x10000; }, DatError::Kind::Io,
       "IO error: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RetailArchiveBuilder b(c.block_size);
    const DatFileEntry good = b.add_record(1, pattern(kPayload, 1));
    DatFileEntry bad = good;
    bad.id = 2;
    c.damage(bad);
    const DatFileEntry entries[] = {good, bad};
    auto archive = b.finish(b.add_node(entries));
    // In the third case the header claims 0x10000000-byte blocks, so 0x08000000 bytes would fit in
    // one block. The archive is far shorter than that, and the record is still refused.
    if (c.header_block_size != 0) archive = with_block_size(std::move(archive), c.header_block_size);
    const auto db = open_bytes(std::move(archive));
    ASSERT_TRUE(db);
    const auto result = db->get_file(2);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), c.kind);
    // An rfind at position 0 that returns 0 means the message starts with the expected text.
    EXPECT_EQ(result.error().to_string().rfind(c.text, 0), 0u) << result.error().to_string();
    // The intact record still fetches after the failure, which shows that a bad fetch leaves no
    // lasting damage.
    EXPECT_EQ(db->get_file(1).value(), pattern(kPayload, 1));
  }
}

// ------------------------------------------------------------------------------ the index walk

// A one-byte record holding `tag`, so a fetch shows which of several entries of an id was kept.
DatFileEntry tagged(RetailArchiveBuilder& b, std::uint32_t id, std::uint8_t tag) {
  const std::uint8_t bytes[] = {tag};
  return b.add_record(id, bytes);
}

TEST(DatDatabase, LeafIsDecidedByTheFirstBranchAlone) {
  RetailArchiveBuilder b(kBlockSize);
  const DatFileEntry hidden[] = {tagged(b, 9, 9)};
  const std::uint32_t unreachable = b.add_node(hidden);
  const DatFileEntry own[] = {tagged(b, 1, 1), tagged(b, 2, 2)};
  // A zero first branch makes the node a leaf, so the later branches are never read even though
  // they point at a real node.
  const std::uint32_t branches[] = {0, unreachable, unreachable};
  const auto db = open_bytes(b.finish(b.add_node(own, branches)));
  ASSERT_TRUE(db);
  EXPECT_EQ(db->files().size(), 2u);
  EXPECT_FALSE(db->files().contains(9));
}

TEST(DatDatabase, InternalNodeVisitsBranchesZeroToEntryCountSkippingZeros) {
  RetailArchiveBuilder b(kBlockSize);
  std::vector<std::uint32_t> children;
  for (std::uint32_t child = 0; child < 4; ++child) {
    const DatFileEntry one[] = {tagged(b, 100 + child, 0)};
    children.push_back(b.add_node(one));
  }
  // Two entries: children 0 to 2 are visited, branch 1 is empty, branch 3 is beyond n + 1.
  const DatFileEntry own[] = {tagged(b, 1, 1), tagged(b, 2, 2)};
  // Entry ids 100 and 102 come from children 0 and 2. Child 1 is never linked, and child 3 sits in
  // the branch that lies beyond the count.
  const std::uint32_t branches[] = {children[0], 0, children[2], children[3]};
  const auto db = open_bytes(b.finish(b.add_node(own, branches)));
  ASSERT_TRUE(db);
  std::vector<std::uint32_t> ids;
  for (const auto& [id, entry] : db->files()) ids.push_back(id);
  // Only the set of identifiers is checked here, so the ids are sorted before comparing.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<std::uint32_t>{1, 2, 100, 102}));
}

TEST(DatDatabase, LaterVisitKeepsADuplicateIdentifier) {
  // Depth first: a node's own entries, then branch 0, then branch 1.
  RetailArchiveBuilder b(kBlockSize);
  const DatFileEntry in_branch0[] = {tagged(b, 7, 0xB0), tagged(b, 8, 0xB0)};
  const DatFileEntry in_branch1[] = {tagged(b, 8, 0xB1)};
  // Both children are built before the parent that points at them.
  const std::uint32_t branches[] = {b.add_node(in_branch0), b.add_node(in_branch1)};
  const DatFileEntry in_parent[] = {tagged(b, 7, 0xA0)};
  const auto db = open_bytes(b.finish(b.add_node(in_parent, branches)));
  ASSERT_TRUE(db);
  EXPECT_EQ(db->get_file(7).value(), std::vector<std::uint8_t>{0xB0});  // child over parent
  EXPECT_EQ(db->get_file(8).value(), std::vector<std::uint8_t>{0xB1});  // higher branch over lower
}

TEST(DatDatabase, DamagedArchivesFailToOpen) {
  struct Case {
    const char* name;
    // Builds the archive to open.
    std::function<std::vector<std::uint8_t>()> build;
    DatError::Kind kind;
    std::string text;
  };
  const auto one_record_node = [](RetailArchiveBuilder& b) {
    const DatFileEntry entry[] = {tagged(b, 1, 1)};
    return b.add_node(entry);
  };
  // Each build returns a whole archive, and the expected text is matched anywhere in the error
  // message.
  const Case cases[] = {
      {"archive ends inside the header",
       [&] {
         RetailArchiveBuilder b(kBlockSize);
         auto bytes = b.finish(0);
         // Keeping only 34 bytes past the header's offset cuts the archive inside the header, so
         // reading root_offset runs out of data.
         bytes.resize(DatHeader::kOffset + 34);
         return bytes;
       },
       DatError::Kind::BinRead,
       "Binary read error: failed to fill whole buffer\nWhile parsing field 'root_offset' in DatHeader"},
      {"archive shorter than the header's offset", [] { return std::vector<std::uint8_t>(100); },
       DatError::Kind::BinRead, "Binary read error: failed to fill whole buffer\nWhile parsing field 'magic' in DatHeader"},
      {"block size 4",
       [] { return with_block_size(RetailArchiveBuilder(kBlockSize).finish(0), 4); },
       DatError::Kind::Corruption,
       "Corruption detected: block size 4 leaves no room for payload after the 4-byte link"},
      {"block size 0", [] { return with_block_size(RetailArchiveBuilder(kBlockSize).finish(0), 0); },
       DatError::Kind::Corruption, "Corruption detected: block size 0 leaves no room"},
      {"root node past the end",
       [] { return RetailArchiveBuilder(kBlockSize).finish(0x100000); }, DatError::Kind::Io,
       "IO error: "},
      {"node announcing 62 entries",
       [&] {
         RetailArchiveBuilder b(kBlockSize);
         const std::uint32_t root = one_record_node(b);
         // The test name shows that chain byte 248 of the node holds its entry count. Claiming 62
         // entries when only one was written makes the reads run out on the first field of a
         // missing entry.
         b.put_u32(b.chain_byte_offset(root, 248), 62);
         return b.finish(root);
       },
       DatError::Kind::BinRead,
       "Binary read error: failed to fill whole buffer\nWhile parsing field 'bit_flags' in DatFileEntry"},
      {"node that is its own child",
       [&] {
         RetailArchiveBuilder b(kBlockSize);
         const std::uint32_t root = one_record_node(b);
         // Branch 0 is the first u32 of the node's chain. Pointing it back at the node makes the
         // walk reach the root a second time.
         b.put_u32(b.chain_byte_offset(root, 0), root);
         return b.finish(root);
       },
       DatError::Kind::Corruption, "is reached twice"},
      {"two parents sharing a child",
       [&] {
         RetailArchiveBuilder b(kBlockSize);
         const std::uint32_t shared = one_record_node(b);
         const DatFileEntry own[] = {tagged(b, 2, 2)};
         const std::uint32_t to_shared[] = {shared};
         // Left and right both list the same child, so the walk reaches that child once through
         // each of them.
         const std::uint32_t left = b.add_node({}, to_shared);
         const std::uint32_t right = b.add_node({}, to_shared);
         const std::uint32_t branches[] = {left, right};
         return b.finish(b.add_node(own, branches));
       },
       DatError::Kind::Corruption, "is reached twice"},
      {"index nesting without end",
       [&] {
         RetailArchiveBuilder b(kBlockSize);
         std::uint32_t below = one_record_node(b);
         for (std::size_t level = 0; level < DatDatabase::kMaxIndexDepth; ++level) {
           const std::uint32_t branch[] = {below};
           // Each pass adds one level above the one-record node, so the finished chain holds
           // kMaxIndexDepth + 1 nodes.
           below = b.add_node({}, branch);
         }
         return b.finish(below);
       },
       DatError::Kind::Corruption, "nests deeper than 64 levels"},
      {"more nodes than the blocks can store",
       [&] {
         // One block per node, then a block size so large that the archive holds a single block.
         RetailArchiveBuilder b(2048);
         const std::uint32_t child[] = {one_record_node(b)};
         // Under a 1 MiB block size, the two nodes built with 2048-byte blocks cannot both fit in
         // the blocks the archive holds.
         return with_block_size(b.finish(b.add_node({}, child)), 1 << 20);
       },
       DatError::Kind::Corruption, "Corruption detected: index holds more nodes than"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_error(open_bytes(c.build()), c.kind, c.text);
  }
}

// ------------------------------------------------------------------------------ locating

// Sets (or with nothing, removes) QUARNELL_PORTAL_DAT for one scope and restores what was there.
class PortalDatVariable {
 public:
  explicit PortalDatVariable(const std::optional<std::string>& value) {
    // The old value is saved before anything changes, so the destructor can put it back, or remove
    // the variable if there was none.
    if (const char* old = std::getenv(kName)) previous_ = old;
    if (value) {
      ::setenv(kName, value->c_str(), 1);
    } else {
      ::unsetenv(kName);
    }
  }
  ~PortalDatVariable() {
    if (previous_) {
      ::setenv(kName, previous_->c_str(), 1);
    } else {
      ::unsetenv(kName);
    }
  }

 private:
  static constexpr const char* kName = "QUARNELL_PORTAL_DAT";
  std::optional<std::string> previous_;
};

TEST(PortalDatPath, TakesTheVariableOnlyWhenItNamesSomethingThatExists) {
  const std::uint8_t bytes[] = {0};
  const TempFile file(bytes, "located");
  std::optional<std::filesystem::path> fallback;
  {
    // Without the variable: the package-relative fixture when it exists, else nothing.
    PortalDatVariable unset(std::nullopt);
    // Whatever the lookup finds with the variable unset becomes the expected result for the cases
    // below where the variable is ignored.
    fallback = get_portal_dat_path();
    if (fallback) {
      EXPECT_TRUE(fallback->string().ends_with("/../../dats/portal.dat")) << *fallback;
    }
  }
  {
    PortalDatVariable set(file.path.string());
    EXPECT_EQ(get_portal_dat_path(), file.path);
  }
  {
    PortalDatVariable set(file.path.string() + ".missing");
    // A path that does not exist is ignored, and the lookup falls back as if the variable were
    // unset.
    EXPECT_EQ(get_portal_dat_path(), fallback);
  }
  {
    // Not valid UTF-8: ignored even though the name would resolve once its bytes were replaced.
    PortalDatVariable set(file.path.string() + "\xFF");
    EXPECT_EQ(get_portal_dat_path(), fallback);
  }
}

TEST(PortalData, EveryRecordOfThePortalArchiveReads) {
  QN_REQUIRE_PORTAL_ARCHIVE(archive);
  EXPECT_FALSE(archive.files().empty());
  for (const auto& [id, entry] : archive.files()) {
    const auto bytes = archive.get_file(id);
    ASSERT_TRUE(bytes) << fmt::format("{:08X}: {}", id, bytes.error().to_string());
    // A stored record comes back at its entry's size; a compressed one at the size its data gives.
    if (!entry.is_compressed()) {
      // The check applies only to records stored uncompressed.
      EXPECT_EQ(bytes->size(), entry.size) << fmt::format("{:08X}", id);
    }
  }
}

}  // namespace
}  // namespace quarnell::dat

namespace quarnell::dat {
namespace {

// Identifiers that share their low or high 16 bits, each visited twice: the index keeps one entry
// per identifier, the one visited last, and finds every identifier.
TEST(DatFileIndex, KeepsTheLastVisitOfEachIdentifier) {
  std::vector<DatFileEntry> visited;
  std::vector<std::uint32_t> ids;
  // Even i gives i << 16, whose low 16 bits are zero (2 gives 0x00020000). Odd i gives 0xABCD0000
  // | i, which shares the high 16 bits (1 gives 0xABCD0001).
  for (std::uint32_t i = 0; i < 3000; ++i) ids.push_back(i % 2 == 0 ? i << 16 : 0xABCD0000u | i);
  for (std::uint32_t pass = 1; pass <= 2; ++pass) {
    // The fields are bit_flags, id, offset, size, timestamp and version. The offset records the
    // pass, so an offset of 2 shows that the second visit was kept.
    for (std::uint32_t id : ids) visited.push_back(DatFileEntry{0, id, pass, 2, 3, 4});
  }
  const auto index = DatFileIndex::from_visit_order(visited);
  ASSERT_EQ(index.size(), ids.size());
  for (std::uint32_t id : ids) {
    const DatFileEntry* entry = index.find(id);
    ASSERT_NE(entry, nullptr) << id;
    EXPECT_EQ(entry->offset, 2u);
  }
  // Neither identifier is produced by either rule above, and an index built by default contains
  // nothing.
  EXPECT_FALSE(index.contains(0xFFFFFFFF));
  EXPECT_FALSE(index.contains(1));
  EXPECT_FALSE(DatFileIndex().contains(0));
  // Iteration runs in ascending identifier order.
  EXPECT_TRUE(std::is_sorted(index.begin(), index.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; }));
}

}  // namespace
}  // namespace quarnell::dat
