/*
 * Tests the two archive writers, one that writes records to the file as they arrive and one that
 * gathers them and writes sorted, by reading the produced files back with VxaReader or comparing
 * their exact bytes. The streaming writer puts a placeholder header first, appends each record's
 * bytes in call order, and only finish() writes the span table, the sorted index and the real
 * header. Both writers check the namespace label, the key and the format's limits before writing
 * anything. The tests also cover compression, pruned flags, I/O errors and an interrupted write.
 */
#include "quarnell/dat/archive/vxa_writer.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <functional>
#include <random>

#include "support/bytes.hpp"
#include "support/temp_dir.hpp"

namespace quarnell::dat {
namespace {

using ByteList = std::vector<std::uint8_t>;

// Worked layout: the header is 24 bytes (magic 4, version 4, count 4, index offset 8, metadata
// size 4). The records follow at 24 and 27. The span table is a count of 4 bytes plus 40 bytes per
// span (32-byte label, start, count), so 4 + 2*40 = 84 bytes, ending at 30 + 84 = 114. Each index
// entry is 60 bytes, so the file is 114 + 2*60 = 234 bytes.
TEST(VxaStreamWriter, WritesTheExampleArchiveByteForByte) {
  const test::TempDir dir;
  const auto path = dir.file("example.vxa");
  auto writer = VxaStreamWriter::create(path).value();
  // Compression is off so each record is stored raw and every offset in the expected bytes can be
  // computed.
  writer.set_compression(false);
  // The cell record is written first, so it lands at offset 24 even though the index would list it
  // first anyway.
  ASSERT_TRUE(writer.write_entry("eor/cell", 0x2222, 2, {0x04, 0x05, 0x06}, false));
  ASSERT_TRUE(writer.write_entry("eor/portal", 0x1111, 1, {0x01, 0x02, 0x03}, true));
  // finish() takes the writer by rvalue, so the writer can't be used once the tables are written.
  ASSERT_TRUE(std::move(writer).finish());

  const ByteList expected = test::Bytes()
                                .ascii("VXA").u8(0)  // magic
                                .u32(2)              // version
                                .u32(2)              // entry_count
                                .u64(114)            // index_offset
                                .u32(84)             // metadata_size
                                .hex("04 05 06")     // 24: the cell record, in call order
                                .hex("01 02 03")     // 27: the portal record
                                .u32(2)              // 30: span count
                                .ascii("eor/cell").zeros(24).u32(0).u32(1)
                                .ascii("eor/portal").zeros(22).u32(1).u32(1)
                                // 114: the index, sorted
                                .ascii("eor/cell").zeros(24).u32(0x2222).u32(2).u64(24).u32(3).u32(3)
                                .u8(0).u8(0).u16(0)  // flags, storage_id, reserved
                                .ascii("eor/portal").zeros(22).u32(0x1111).u32(1).u64(27).u32(3).u32(3)
                                .u8(VXA_FLAG_PRUNED).u8(0).u16(0)
                                .take();
  ASSERT_EQ(expected.size(), 234u);
  EXPECT_EQ(test::read_file(path), expected);

  // Reading back checks that the index order, the pruned flag and the stored bytes agree with the
  // byte comparison above.
  const auto reader = VxaReader::open(path).value();
  const auto entries = reader.entries().collect().value();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].file_id, 0x2222u);
  EXPECT_FALSE(entries[0].is_pruned());
  EXPECT_EQ(entries[1].file_id, 0x1111u);
  EXPECT_TRUE(entries[1].is_pruned());
  EXPECT_EQ(reader.get_file_in_namespace("eor/cell", 0x2222).value(), (ByteList{4, 5, 6}));
  EXPECT_EQ(reader.get_file_in_namespace("eor/portal", 0x1111).value(), (ByteList{1, 2, 3}));
}

// The 28-byte empty file is a header whose index offset 0x1c points at its own end, with a
// metadata size of 4 that holds only a zero span count.
TEST(VxaWriter, WritesAnEmptyArchive) {
  const test::TempDir dir;
  ASSERT_TRUE(VxaWriter::create().write(dir.file("empty.vxa")));
  EXPECT_EQ(test::read_file(dir.file("empty.vxa")),
            test::hex("56 58 41 00  02 00 00 00  00 00 00 00  1c 00 00 00 00 00 00 00  04 00 00 00  00 00 00 00"));
  const auto reader = VxaReader::open(dir.file("empty.vxa")).value();
  EXPECT_TRUE(reader.namespace_spans().empty());
}

// A 1000-byte run of one value compresses to fewer bytes and is kept as a frame. An empty payload
// and a 3-byte payload would not shrink, so they are stored raw with comp_size equal to size.
TEST(VxaWriter, KeepsAFrameOnlyWhenItIsStrictlyShorter) {
  const test::TempDir dir;
  auto writer = VxaWriter::create();
  ASSERT_TRUE(writer.add("eor/portal", 0x9999, 0, ByteList(1000, 0xCC)));
  ASSERT_TRUE(writer.add("eor/portal", 0x0001, 0, {}));
  ASSERT_TRUE(writer.add("eor/portal", 0x0002, 0, {7, 8, 9}));
  ASSERT_TRUE(std::move(writer).write(dir.file("a.vxa")));

  const auto bytes = test::read_file(dir.file("a.vxa"));
  const auto reader = VxaReader::from_bytes(bytes).value();
  const VxaEntry compressed = reader.find_entry_in_namespace("eor/portal", 0x9999).value();
  EXPECT_TRUE(compressed.is_compressed());
  EXPECT_EQ(compressed.size, 1000u);
  EXPECT_LT(compressed.comp_size, 1000u);
  // One frame: magic, then a descriptor without checksum and content size (and so not single-segment).
  EXPECT_EQ(ByteList(bytes.begin() + compressed.offset, bytes.begin() + compressed.offset + 4),
            test::hex("28 b5 2f fd"));
  // The mask 0xE4 covers bits 7 and 6 (content size field), bit 5 (single segment) and bit 2
  // (checksum) of the frame header descriptor byte that follows the magic.
  EXPECT_EQ(bytes[compressed.offset + 4] & 0xE4, 0);
  EXPECT_EQ(reader.get_file_in_namespace("eor/portal", 0x9999).value(), ByteList(1000, 0xCC));
  for (std::uint32_t id : {0x0001u, 0x0002u}) {
    SCOPED_TRACE(id);
    const VxaEntry raw = reader.find_entry_in_namespace("eor/portal", id).value();
    EXPECT_FALSE(raw.is_compressed());
    EXPECT_EQ(raw.comp_size, raw.size);
  }
}

// One valid record goes into each writer first, so the first case below is a repeat of a key that
// is already taken. The file size is recorded so the test can show that no rejected call wrote any
// bytes.
TEST(VxaWriters, RefuseBadLabelsAndRepeatedKeysWithoutWriting) {
  const test::TempDir dir;
  auto stream = VxaStreamWriter::create(dir.file("s.vxa")).value();
  auto collecting = VxaWriter::create();
  ASSERT_TRUE(stream.write_entry("eor/portal", 0x1111, 1, {1}, false));
  ASSERT_TRUE(collecting.add("eor/portal", 0x1111, 1, {1}));
  const std::uint64_t written = std::filesystem::file_size(dir.file("s.vxa"));

  const struct {
    std::string ns;
    DatError::Kind kind;
    std::string text;
  } cases[] = {
      {"eor/portal", DatError::Kind::DuplicateNamespacedId, "Duplicate namespaced file eor/portal:00001111 detected"},
      {"", DatError::Kind::InvalidNamespace, "Invalid namespace: namespace label cannot be empty"},
      {std::string(33, 'x'), DatError::Kind::InvalidNamespace,
       "Invalid namespace: namespace label '" + std::string(33, 'x') + "' exceeds 32 bytes"},
      {std::string("a\0", 2), DatError::Kind::InvalidNamespace,
       "Invalid namespace: namespace label '" + std::string("a\0", 2) + "' contains a NUL byte"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Both results are built before the inner loop runs, so every case calls each writer exactly
    // once.
    for (const auto& result : {stream.write_entry(c.ns, 0x1111, 2, {2, 2}, false), collecting.add(c.ns, 0x1111, 2, {2, 2})}) {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error().kind(), c.kind);
      EXPECT_EQ(result.error().to_string(), c.text);
    }
  }
  // Every label and duplicate check runs before any byte reaches the file, so the size is
  // unchanged after all eight refusals.
  EXPECT_EQ(std::filesystem::file_size(dir.file("s.vxa")), written);
  // The same identifier in another namespace is a different record.
  ASSERT_TRUE(stream.write_entry("eor/cell", 0x1111, 3, {3}, false));
  ASSERT_TRUE(collecting.add("eor/cell", 0x1111, 3, {3}));
  ASSERT_TRUE(std::move(stream).finish());
  ASSERT_TRUE(std::move(collecting).write(dir.file("c.vxa")));
  for (const char* name : {"s.vxa", "c.vxa"}) {
    SCOPED_TRACE(name);
    const auto reader = VxaReader::open(dir.file(name)).value();
    EXPECT_EQ(reader.namespace_spans().size(), 2u);
    EXPECT_EQ(reader.get_file_in_namespace("eor/portal", 0x1111).value(), ByteList{1});
    EXPECT_EQ(reader.get_file_in_namespace("eor/cell", 0x1111).value(), ByteList{3});
  }
}

// The collecting writer stores record bytes sorted by namespace and then by id, not in call order.
// The cell record (2 bytes) sits at 24, portal 0x1234 (3 bytes) at 26, and portal 0x9999 at 29.
TEST(VxaWriter, StoresRecordsInKeyOrder) {
  const test::TempDir dir;
  ByteList counting(2000);
  for (std::size_t i = 0; i < counting.size(); ++i) counting[i] = static_cast<std::uint8_t>(i % 256);
  auto writer = VxaWriter::create();
  ASSERT_TRUE(writer.add("eor/portal", 0x1234, 0x10, {0xAA, 0xBB, 0xCC}));
  ASSERT_TRUE(writer.add("eor/cell", 0x5678, 0x20, {0xDD, 0xEE}));
  ASSERT_TRUE(writer.add("eor/portal", 0x9999, 0x30, counting));
  ASSERT_TRUE(std::move(writer).write(dir.file("k.vxa")));

  const auto from_file = VxaReader::open(dir.file("k.vxa")).value();
  const auto from_memory = VxaReader::from_bytes(test::read_file(dir.file("k.vxa"))).value();
  // The same checks run on a reader that opened the file and on a reader built from its bytes in
  // memory.
  for (const VxaReader* reader : {&from_file, &from_memory}) {
    EXPECT_EQ(reader->header().entry_count, 3u);
    EXPECT_EQ(reader->namespace_spans().size(), 2u);
    const auto entries = reader->entries().collect().value();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].offset, 24u);  // "eor/cell" 0x5678 first
    EXPECT_EQ(entries[1].offset, 26u);  // then "eor/portal" 0x1234
    EXPECT_EQ(entries[2].offset, 29u);  // then "eor/portal" 0x9999
    EXPECT_EQ(entries[2].type_id, 0x30u);
    EXPECT_EQ(reader->get_file_in_namespace("eor/portal", 0x9999).value(), counting);
    EXPECT_EQ(reader->get_file_in_namespace("eor/cell", 0x5678).value(), (ByteList{0xDD, 0xEE}));
  }
}

// The fixed seed makes the fifty records the same on every run. Odd indexes go to the cell
// namespace and every seventh record is marked pruned.
TEST(VxaWriters, RoundTripRandomRecords) {
  std::mt19937 rng(1105);
  struct Record {
    std::string ns;
    std::uint32_t id, type;
    ByteList bytes;
    bool pruned;
  };
  std::vector<Record> records;
  for (int i = 0; i < 50; ++i) {
    Record r{i % 2 ? "eor/cell" : "eor/portal", static_cast<std::uint32_t>(rng()), static_cast<std::uint32_t>(rng()),
             ByteList(rng() % 5000), i % 7 == 0};
    // Half the records repeat a short pattern (compressible), half are noise.
    for (std::size_t k = 0; k < r.bytes.size(); ++k) r.bytes[k] = static_cast<std::uint8_t>(i % 4 < 2 ? k % 13 : rng());
    records.push_back(std::move(r));
  }
  const test::TempDir dir;
  auto stream = VxaStreamWriter::create(dir.file("s.vxa")).value();
  auto collecting = VxaWriter::create();
  for (std::size_t i = 0; i < records.size(); ++i) {
    const auto& r = records[i];
    // From the forty-first record on, the streaming writer stores raw bytes. The collecting writer
    // keeps compressing.
    if (i == 40) stream.set_compression(false);  // the last ten go uncompressed
    ASSERT_TRUE(stream.write_entry(r.ns, r.id, r.type, r.bytes, r.pruned));
    // add() takes no pruned flag, so only the streamed file can carry pruned entries.
    ASSERT_TRUE(collecting.add(r.ns, r.id, r.type, r.bytes));
  }
  ASSERT_TRUE(std::move(stream).finish());
  ASSERT_TRUE(std::move(collecting).write(dir.file("c.vxa")));

  for (const char* name : {"s.vxa", "c.vxa"}) {
    SCOPED_TRACE(name);
    const bool streamed = name[0] == 's';
    const auto reader = VxaReader::open(dir.file(name)).value();
    EXPECT_EQ(reader.header().entry_count, records.size());
    std::size_t compressed = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
      const auto& r = records[i];
      const VxaEntry entry = reader.find_entry_in_namespace(r.ns, r.id).value();
      EXPECT_EQ(entry.type_id, r.type);
      EXPECT_EQ(entry.size, r.bytes.size());
      // Pruned flags are expected only in the streamed file and only for records written with the
      // flag set.
      EXPECT_EQ(entry.is_pruned(), streamed && r.pruned);
      if (streamed && i >= 40) {
        EXPECT_FALSE(entry.is_compressed());
      }
      compressed += entry.is_compressed();
      EXPECT_EQ(reader.read_entry_data(entry).value(), r.bytes);
    }
    // Records with i % 4 < 2 repeat a 13-byte pattern. At least eleven of the fifty records in
    // each file must have been kept compressed.
    EXPECT_GT(compressed, 10u);
    const auto entries = reader.entries().collect().value();
    EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end(), [](const VxaEntry& a, const VxaEntry& b) {
      return std::tie(a.ns, a.file_id) < std::tie(b.ns, b.file_id);
    }));
  }
}

// The third argument is the record's byte size and the fourth is the number of entries already
// present. A size of UINT32_MAX still fits, while 2^32 bytes, or a count at the index's limit, is
// refused with the message shown.
TEST(VxaWriters, RefuseWhatTheFormatCannotRecord) {
  EXPECT_TRUE(check_vxa_entry_fits("eor/portal", 1, UINT32_MAX, VXA_MAX_ENTRIES - 1));
  const auto too_large = check_vxa_entry_fits("eor/portal", 1, std::uint64_t{1} << 32, 0);
  ASSERT_FALSE(too_large);
  EXPECT_EQ(too_large.error().to_string(),
            "Other error: Record eor/portal:0x00000001 holds 4294967296 bytes; a Vxa entry holds at most 4294967295");
  const auto full = check_vxa_entry_fits("eor/cell", 2, 0, 71'582'788);
  ASSERT_FALSE(full);
  EXPECT_EQ(full.error().to_string(),
            "Other error: Vxa archive is full: its index holds at most 71582788 entries, eor/cell:0x00000002 is one more");
}

// create() writes the placeholder header at once, so a missing directory or a full device is
// reported by create() itself. On /dev/full that error comes back in the binary-read form asserted
// below.
TEST(VxaStreamWriter, ReportsFilesItCannotCreateOrWrite) {
  const test::TempDir dir;
  const auto missing = VxaStreamWriter::create(dir.file("no/such/dir.vxa"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().to_string(), "IO error: No such file or directory (os error 2)");
  EXPECT_EQ(VxaWriter::create().write(dir.file("no/such/dir.vxa")).error().kind(), DatError::Kind::Io);
  if (std::filesystem::exists("/dev/full")) {
    const auto full = VxaStreamWriter::create("/dev/full");
    ASSERT_FALSE(full);
    EXPECT_EQ(full.error().to_string(), "Binary read error: No space left on device (os error 28)");
  }
}

// Limits the size of files this process writes, making writes past it fail with EFBIG.
class FileSizeLimit {
 public:
  // SIGXFSZ is ignored before the limit is lowered, so a write past the limit fails with EFBIG
  // instead of the signal ending the test process.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  // Restores the saved limit and the earlier handler, so later tests write without a size cap.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_handler_);
  }

 private:
  // The limits in force before construction, written back by the destructor.
  rlimit saved_{};
  // The SIGXFSZ handler that std::signal returned, put back on destruction.
  void (*previous_handler_)(int);
};

// Whatever fails, a file the writer did not finish keeps the placeholder header and never opens.
TEST(VxaStreamWriter, AFailedWriteLeavesAFileNoReaderOpens) {
  const test::TempDir dir;
  const std::string refusal = "Corruption detected: VXA metadata offset 0 is within header area";
  {
    auto abandoned = VxaStreamWriter::create(dir.file("dropped.vxa")).value();
    ASSERT_TRUE(abandoned.write_entry("eor/portal", 1, 0, {1, 2, 3}, false));
  }
  EXPECT_EQ(VxaReader::open(dir.file("dropped.vxa")).error().to_string(), refusal);

  const auto path = dir.file("limited.vxa");
  auto writer = VxaStreamWriter::create(path).value();
  writer.set_compression(false);
  {
    // With a 124-byte cap, the 24-byte header plus 50 bytes ends at 74. The next 100 bytes would
    // need 174, so that write fails.
    const FileSizeLimit limit(124);
    ASSERT_TRUE(writer.write_entry("eor/portal", 1, 0, ByteList(50, 1), false));
    const auto too_big = writer.write_entry("eor/portal", 2, 0, ByteList(100, 2), false);
    ASSERT_FALSE(too_big);
    EXPECT_EQ(too_big.error().to_string(), "IO error: File too large (os error 27)");
    // The key stays taken; the writer goes on where the failed record began.
    EXPECT_EQ(writer.write_entry("eor/portal", 2, 0, {2}, false).error().kind(), DatError::Kind::DuplicateNamespacedId);
    // Writing 10 bytes succeeds because writing resumes at 74 and ends at 84, under the 124-byte
    // cap.
    ASSERT_TRUE(writer.write_entry("eor/portal", 3, 0, ByteList(10, 3), false));
    // Besides the header, the tables need 4 + 40 bytes for one span and 3 * 60 bytes for the
    // index, which would run from 84 well past 124.
    const auto finished = std::move(writer).finish();  // the tables no longer fit
    ASSERT_FALSE(finished);
    EXPECT_EQ(finished.error().to_string(), "IO error: File too large (os error 27)");
  }
  EXPECT_EQ(VxaReader::open(path).error().to_string(), refusal);
}

}  // namespace
}  // namespace quarnell::dat
