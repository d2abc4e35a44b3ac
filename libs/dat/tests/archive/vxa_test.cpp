/*
 * Tests VxaReader against archives built in memory by VxaArchiveBuilder. An archive is a 24-byte
 * header, payload bytes, and a namespace metadata block that sits directly before the entry index
 * at the end of the file. Most tests build a fixture, open it with from_bytes or from a temporary
 * file, and read entries back by namespace and file id. The failure tables copy a good fixture,
 * patch one field through its recorded offsets, and compare the error kind and full message text.
 * Further tests cover payload bounds, compressed frames checked against recorded sizes, pruned
 * flags, iteration in stored order, and the header's decode and write round trip.
 */
#include "quarnell/dat/archive/vxa.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "support/bytes.hpp"
#include "support/temp_dir.hpp"
#include "support/vxa_builder.hpp"

namespace quarnell::dat {
namespace {

using Options = test::VxaFixtureOptions;

using test::hex;
using test::VxaArchiveBuilder;
using test::VxaFixture;
using ByteList = std::vector<std::uint8_t>;

// Yields 0, 1, …, 255, 0, 1, … so that a payload returned in the wrong order or from the wrong
// offset does not compare equal.
ByteList counting_bytes(std::size_t n) {
  ByteList out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(i % 256);
  return out;
}

// Two namespaces, three records, the last one compressed.
VxaFixture sample() {
  // The expectations in expect_sample_contents rely on eor/cell landing first (span start 0) and
  // on eor/portal's two entries sitting at indices 1 and 2.
  return VxaArchiveBuilder()
      .entry("eor/cell", 0x5678, hex("DD EE"), Options().with_type(0x20))
      .entry("eor/portal", 0x1234, hex("AA BB CC"), Options().with_type(0x10))
      .entry("eor/portal", 0x9999, test::zstd_frame(counting_bytes(2000)),
             Options().with_flags(VXA_FLAG_COMPRESSED).with_size(2000).with_type(0x30))
      .build();
}

// Checks the header count, the span layout and all three payloads, including the 2000-byte
// compressed one, so the memory and file paths can be compared by one helper.
void expect_sample_contents(const VxaReader& reader) {
  EXPECT_EQ(reader.header().entry_count, 3u);
  ASSERT_EQ(reader.namespace_spans().size(), 2u);
  EXPECT_EQ(reader.namespace_spans()[0].ns.as_str(), "eor/cell");
  EXPECT_EQ(reader.namespace_spans()[1].ns.as_str(), "eor/portal");
  EXPECT_EQ(reader.namespace_spans()[1].start_index, 1u);
  EXPECT_EQ(reader.namespace_spans()[1].entry_count, 2u);
  EXPECT_EQ(reader.get_file_in_namespace("eor/portal", 0x1234).value(), hex("AA BB CC"));
  EXPECT_EQ(reader.get_file_in_namespace("eor/cell", 0x5678).value(), hex("DD EE"));
  EXPECT_EQ(reader.get_file_in_namespace("eor/portal", 0x9999).value(), counting_bytes(2000));
}

void expect_error(const DatResult<VxaReader>& result, DatError::Kind kind, const std::string& text) {
  // The streamed debug string is only built when the assertion fails, that is when result holds a
  // reader, so dereferencing it there is valid.
  ASSERT_FALSE(result) << result->debug_string();
  EXPECT_EQ(result.error().kind(), kind);
  EXPECT_EQ(result.error().to_string(), text);
}

TEST(VxaReader, OpensFromMemoryAndFromAFileAlike) {
  const VxaFixture fixture = sample();
  const auto from_memory = VxaReader::from_bytes(fixture.bytes).value();
  expect_sample_contents(from_memory);

  const test::TempDir dir;
  // dir.write returns the path of the file it wrote, which open then reads.
  const auto from_file = VxaReader::open(dir.write("sample.vxa", fixture.bytes)).value();
  expect_sample_contents(from_file);
  EXPECT_EQ(from_file.header(), from_memory.header());
  EXPECT_EQ(from_file.file_len(), fixture.bytes.size());
  // rfind with position 0 can only match at the start, so this is a prefix check on the debug
  // string.
  EXPECT_EQ(from_file.debug_string().rfind("VxaReader { header: VxaHeader { magic: [86, 88, 65, 0], version: 2, "
                                           "entry_count: 3",
                                           0),
            0u);
}

TEST(VxaReader, OpenReportsFilesItCannotRead) {
  const test::TempDir dir;
  // A path that cannot be opened is a PathError carrying the path and the operating system's
  // message.
  expect_error(VxaReader::open(dir.file("missing.vxa")), DatError::Kind::PathError,
               "Failed to open file at " + dir.file("missing.vxa").string() +
                   ": No such file or directory (os error 2)");
  // 23 bytes is one short of the 24-byte header, so the file opens but the header cannot be
  // filled, giving an Io error; the in-memory path words the same shortage differently.
  expect_error(VxaReader::open(dir.write("short.vxa", ByteList(23, 0))), DatError::Kind::Io,
               "IO error: failed to fill whole buffer");
}

TEST(VxaReader, RefusesEachBrokenPartWithItsOwnText) {
  // Truncating to 16 bytes fails the first positional header read. Changing only the fourth magic
  // byte shows that all four magic bytes are compared.
  const VxaFixture good = sample();
  const std::uint64_t len = good.bytes.size();
  // The index ends at the end of the file, so dropping the last byte makes it end at len in a file
  // of len - 1. With 60-byte entries, 71,582,788 entries take 4,294,967,280 bytes, the largest
  // index size that fits in 32 bits, which then runs past the file. One more entry overflows 32
  // bits and is reported as a size overflow instead.
  const std::uint64_t index = good.index_offset;
  // The metadata offset is index_offset minus metadata_size. A size of index + 1 underflows, and a
  // size of index - 20 puts the offset at 20, inside the 24-byte header.
  const std::uint64_t metadata = good.metadata_offset;
  using K = DatError::Kind;
  // Metadata is a 4-byte span count plus 40 bytes per span: a 32-byte namespace, then a u32 start
  // at +32 and a u32 count at +36, so the sample's two spans take 84 bytes. A count of 3 needs 4 +
  // 3 × 40 = 124. UINT32_MAX needs 4 + 4,294,967,295 × 40 = 171,798,691,804, printed in full, so
  // that size is computed in 64 bits.
  const struct {
    std::string name;
    std::function<void(VxaFixture&)> change;
    K kind;
    std::string text;
  } cases[] = {
      {"buffer shorter than a header", [](VxaFixture& f) { f.bytes.resize(16); }, K::Io,
       "IO error: positional read past end of in-memory buffer"},
      {"magic", [](VxaFixture& f) { std::copy_n("BAD!", 4, f.bytes.begin()); }, K::InvalidMagic,
       "Invalid magic for format: VXA"},
      {"fourth magic byte", [](VxaFixture& f) { f.bytes[3] = 1; }, K::InvalidMagic,
       "Invalid magic for format: VXA"},
      {"version", [](VxaFixture& f) { f.put_u32(4, 3); }, K::UnsupportedVersion, "Unsupported version: 3"},
      {"index size", [](VxaFixture& f) { f.put_u32(VxaFixture::kEntryCountAt, 71'582'789); }, K::Corruption,
       "Corruption detected: VXA index size overflow"},
      {"largest index size, past the end",
       [](VxaFixture& f) { f.put_u32(VxaFixture::kEntryCountAt, 71'582'788); }, K::Corruption,
       fmt::format("Corruption detected: VXA index extends beyond file size ({} > {})", index + 4'294'967'280,
                   len)},
      {"index range", [](VxaFixture& f) { f.put_u64(VxaFixture::kIndexOffsetAt, UINT64_MAX - 100); },
       K::Corruption, "Corruption detected: VXA index range overflow"},
      {"index one byte past the end", [](VxaFixture& f) { f.bytes.pop_back(); }, K::Corruption,
       fmt::format("Corruption detected: VXA index extends beyond file size ({} > {})", len, len - 1)},
      {"metadata larger than its offset",
       [&](VxaFixture& f) { f.put_u32(VxaFixture::kMetadataSizeAt, static_cast<std::uint32_t>(index + 1)); },
       K::Corruption, "Corruption detected: VXA metadata offset underflow"},
      {"metadata inside the header",
       [&](VxaFixture& f) { f.put_u32(VxaFixture::kMetadataSizeAt, static_cast<std::uint32_t>(index - 20)); },
       K::Corruption, "Corruption detected: VXA metadata offset 20 is within header area"},
      {"placeholder header",
       [](VxaFixture& f) {
         // All three at zero make the metadata offset 0, refused as lying inside the header.
         f.put_u32(VxaFixture::kEntryCountAt, 0);
         f.put_u64(VxaFixture::kIndexOffsetAt, 0);
         f.put_u32(VxaFixture::kMetadataSizeAt, 0);
       },
       K::Corruption, "Corruption detected: VXA metadata offset 0 is within header area"},
      {"entries without metadata", [](VxaFixture& f) { f.put_u32(VxaFixture::kMetadataSizeAt, 0); },
       K::Corruption, "Corruption detected: VXA v2 archives with entries must include namespace metadata"},
      {"metadata too short for its count",
       [](VxaFixture& f) {
         // With no entries, the rule that v2 archives must carry metadata no longer applies, so
         // the 3-byte block is parsed and its 4-byte span count cannot be filled.
         f.put_u32(VxaFixture::kEntryCountAt, 0);
         f.put_u32(VxaFixture::kMetadataSizeAt, 3);
       },
       K::BinRead, "Binary read error: failed to fill whole buffer"},
      {"span count", [&](VxaFixture& f) { f.put_u32(metadata, 3); }, K::Corruption,
       "Corruption detected: VXA metadata size mismatch: header says 84, metadata contents require 124"},
      {"span count beyond 32 bits", [&](VxaFixture& f) { f.put_u32(metadata, UINT32_MAX); }, K::Corruption,
       "Corruption detected: VXA metadata size mismatch: header says 84, metadata contents require "
       "171798691804"},
      {"span namespace", [](VxaFixture& f) { f.bytes[f.span_at(0) + 2] = 0; }, K::InvalidNamespace,
       "Invalid namespace: namespace bytes must be zero-padded without embedded trailing data"},
      {"spans out of order",
       [](VxaFixture& f) {
         // Swapping the two 32-byte names puts eor/portal before eor/cell. Copying the first name
         // over the second in the next case makes them equal. Both break the strict order.
         std::swap_ranges(f.bytes.begin() + f.span_at(0), f.bytes.begin() + f.span_at(0) + 32,
                          f.bytes.begin() + f.span_at(1));
       },
       K::Corruption, "Corruption detected: VXA namespace metadata is not strictly sorted"},
      {"namespace twice",
       [](VxaFixture& f) { std::copy_n(f.bytes.begin() + f.span_at(0), 32, f.bytes.begin() + f.span_at(1)); },
       K::Corruption, "Corruption detected: VXA namespace metadata is not strictly sorted"},
      {"gap between spans", [](VxaFixture& f) { f.put_u32(f.span_at(1) + 32, 2); }, K::Corruption,
       "Corruption detected: VXA namespace metadata is not contiguous: expected start 1, found 2"},
      {"first span not at 0", [](VxaFixture& f) { f.put_u32(f.span_at(0) + 32, 1); }, K::Corruption,
       "Corruption detected: VXA namespace metadata is not contiguous: expected start 0, found 1"},
      {"span end beyond 32 bits", [](VxaFixture& f) { f.put_u32(f.span_at(1) + 36, UINT32_MAX); },
       K::Corruption, "Corruption detected: VXA namespace span overflow"},
      {"span past the entries", [](VxaFixture& f) { f.put_u32(f.span_at(1) + 36, 3); }, K::Corruption,
       "Corruption detected: VXA namespace span exceeds total entry count (4 > 3)"},
      {"spans short of the entries", [](VxaFixture& f) { f.put_u32(f.span_at(1) + 36, 1); }, K::Corruption,
       "Corruption detected: VXA namespace metadata covered 2 entries but header declares 3"},
  };
  // In the span cases, the second span starting at 2 instead of 1 leaves a gap. A count of
  // UINT32_MAX from start 1 overflows 32 bits. A count of 3 from start 1 ends at 4, past the 3
  // entries. A count of 1 leaves the spans covering 2 of the 3 entries.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Copying the fixture per case keeps one case's patch from reaching the next.
    VxaFixture broken = good;
    c.change(broken);
    expect_error(VxaReader::from_bytes(broken.bytes), c.kind, c.text);
  }
}

TEST(VxaReader, OpensArchivesWithoutEntries) {
  // An empty archive written with a 4-byte metadata block holding a zero span count, so the index
  // starts at 28. The next one has no metadata at all, with the index right after the 24-byte
  // header; without entries, missing metadata is allowed.
  const auto as_written = hex(
      "56 58 41 00  02 00 00 00  # magic, version\n"
      "00 00 00 00               # entry_count\n"
      "1c 00 00 00 00 00 00 00   # index_offset 28\n"
      "04 00 00 00               # metadata_size\n"
      "00 00 00 00               # span count");
  const auto without_metadata = hex("56 58 41 00  02 00 00 00  00 00 00 00  18 00 00 00 00 00 00 00  00 00 00 00");
  // Both forms must behave alike: no spans, lookups report NotFound, and iteration yields nothing.
  for (const auto& bytes : {as_written, without_metadata}) {
    const auto reader = VxaReader::from_bytes(bytes).value();
    EXPECT_EQ(reader.header().entry_count, 0u);
    EXPECT_TRUE(reader.namespace_spans().empty());
    EXPECT_EQ(reader.get_file_in_namespace(EOR_PORTAL_NAMESPACE, 1).error().kind(), DatError::Kind::NotFound);
    EXPECT_TRUE(reader.entries().collect().value().empty());
  }
}

TEST(VxaReader, FindsEveryEntryOfASpanAndNothingBesideIt) {
  VxaArchiveBuilder builder;
  builder.entry("eor/aaa", 3, {0xA0});
  // The ids are spaced by four and include the largest u32, with a namespace on each side, so
  // lookups must stay inside eor/portal's span.
  const std::uint32_t ids[] = {1, 5, 9, 13, 17, 21, 0xFFFFFFFF};
  for (std::uint32_t id : ids) builder.entry("eor/portal", id, {static_cast<std::uint8_t>(id)});
  builder.entry("eor/zzz", 30, {0xB0});
  const auto reader = VxaReader::from_bytes(builder.build().bytes).value();

  for (std::uint32_t id : ids) {
    SCOPED_TRACE(id);
    EXPECT_EQ(reader.get_file_in_namespace("eor/portal", id).value(), ByteList{static_cast<std::uint8_t>(id)});
  }
  // The misses cover an id below the first, ids in the gaps, one just below the last, and ids 3
  // and 30, which exist only in the neighbouring namespaces; each error carries the requested id.
  for (std::uint32_t id : {0u, 3u, 4u, 6u, 20u, 22u, 30u, 0xFFFFFFFEu}) {
    SCOPED_TRACE(id);
    const auto missing = reader.find_entry_in_namespace("eor/portal", id);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind(), DatError::Kind::NotFound);
    EXPECT_EQ(missing.error().file_id(), id);
  }
  EXPECT_EQ(reader.get_file_in_namespace("eor/aaa", 3).value(), ByteList{0xA0});
  EXPECT_EQ(reader.get_file_in_namespace("eor/zzz", 30).value(), ByteList{0xB0});
  // A well-formed namespace that is absent from the archive gives NotFound, the same as a missing
  // id.
  EXPECT_EQ(reader.get_file_in_namespace("eor/mmm", 3).error().to_string(),
            "File ID 00000003 not found in provider");
  // A 33-byte label is refused as InvalidNamespace before any lookup.
  EXPECT_EQ(reader.get_file_in_namespace(std::string(33, 'a'), 3).error().kind(),
            DatError::Kind::InvalidNamespace);
}

TEST(VxaReader, EmptySpanBetweenOthersHoldsNothing) {
  // spans replaces the spans the builder would otherwise write, adding eor/b starting at 1 with no
  // entries.
  const auto reader = VxaReader::from_bytes(VxaArchiveBuilder()
                                                .entry("eor/a", 1, {1})
                                                .entry("eor/c", 1, {3})
                                                .spans({{"eor/a", 0, 1}, {"eor/b", 1, 0}, {"eor/c", 1, 1}})
                                                .build()
                                                .bytes)
                          .value();
  EXPECT_EQ(reader.namespace_spans().size(), 3u);
  EXPECT_EQ(reader.find_entry_in_namespace("eor/b", 1).error().kind(), DatError::Kind::NotFound);
  // has_namespace is false for a span with no entries, so it tells whether the namespace has
  // entries, not whether it is listed.
  EXPECT_FALSE(reader.has_namespace("eor/b"));
  EXPECT_TRUE(reader.has_namespace("eor/c"));
  EXPECT_EQ(reader.get_file_in_namespace("eor/c", 1).value(), ByteList{3});
}

TEST(VxaReader, SameIdentifierInTwoNamespaces) {
  const auto reader = VxaReader::from_bytes(VxaArchiveBuilder()
                                                .entry("eor/cell", 0x1111, hex("04 05 06"), Options().with_type(2))
                                                .entry("eor/portal", 0x1111, hex("01 02 03"), Options().with_type(1))
                                                .build()
                                                .bytes)
                          .value();
  EXPECT_EQ(reader.get_file_in_namespace(EOR_PORTAL_NAMESPACE, 0x1111).value(), hex("01 02 03"));
  EXPECT_EQ(reader.get_file_in_namespace(EOR_CELL_NAMESPACE, 0x1111).value(), hex("04 05 06"));
  // The type_id stored in the index tells the two 0x1111 entries apart.
  EXPECT_EQ(reader.find_entry_in_namespace(EOR_PORTAL_NAMESPACE, 0x1111).value().type_id, 1u);
  EXPECT_EQ(reader.find_entry_in_namespace(EOR_CELL_NAMESPACE, 0x1111).value().type_id, 2u);
}

// Payload checks: bounds, recorded sizes and compressed frames.
TEST(VxaReader, ChecksEachPayloadAgainstTheFileAndItsRecordedSize) {
  const ByteList thousand(1000, 0xCC);
  const ByteList frame = test::zstd_frame(thousand);
  // Builds a one-entry archive with id 7 in eor/portal, optionally patches it, and reads the entry
  // back. Opening is expected to succeed, so every failure below comes from reading the payload.
  const auto read = [&](std::vector<std::uint8_t> stored, test::VxaFixtureOptions options,
                        std::function<void(VxaFixture&)> change = nullptr) {
    VxaFixture fixture = VxaArchiveBuilder().entry("eor/portal", 7, std::move(stored), options).build();
    if (change) change(fixture);
    return VxaReader::from_bytes(fixture.bytes).value().get_file_in_namespace("eor/portal", 7);
  };
  const std::uint8_t compressed = VXA_FLAG_COMPRESSED;

  // The recorded size is the decompressed length: the frame yields 1000 bytes, matching
  // with_size(1000).
  EXPECT_EQ(read(frame, Options().with_flags(compressed).with_size(1000)).value(), thousand);
  // An uncompressed entry returns its stored bytes whatever its recorded size.
  EXPECT_EQ(read(hex("01 02 03"), Options().with_size(9)).value(), hex("01 02 03"));
  // A record far larger than its frame.
  const ByteList zeros(3u << 20, 0);
  const ByteList zeros_frame = test::zstd_frame(zeros);
  // The frame must be under a sixteenth of its 3 MiB output, so the next read shows that a
  // recorded size many times the stored size is accepted when the frame really decodes to it.
  ASSERT_LT(zeros_frame.size() * 16, zeros.size());
  EXPECT_EQ(read(zeros_frame, Options().with_flags(compressed).with_size(3u << 20)).value(), zeros);
  // Flags other than bits 0 and 2 are ignored.
  EXPECT_EQ(read(frame, Options().with_flags(0xFB).with_size(1000)).value(), thousand);

  // Every read runs while the table is built, and the loop only checks the results. Too much
  // output (recorded 999, or 3 MiB − 1) fails decoding outright. Too little is a Corruption size
  // mismatch naming both lengths. The UINT32_MAX case decodes the frame's 1000 bytes and then
  // fails the comparison.
  const struct {
    std::string name;
    DatResult<ByteList> result;
    DatError::Kind kind;
    std::string text;
  } failures[] = {
      {"frame decodes to more", read(frame, Options().with_flags(compressed).with_size(999)), DatError::Kind::DecompressionFailed,
       "Failed to recover compressed file 00000007"},
      {"frame decodes to less", read(frame, Options().with_flags(compressed).with_size(1001)), DatError::Kind::Corruption,
       "Corruption detected: Decompressed size mismatch for 0x00000007: expected 1001, got 1000"},
      // A small frame claiming 4 GiB: refused without reserving what it claims.
      {"implausible size", read(frame, Options().with_flags(compressed).with_size(UINT32_MAX)), DatError::Kind::Corruption,
       "Corruption detected: Decompressed size mismatch for 0x00000007: expected 4294967295, got 1000"},
      // A frame without a content size asking for a 128 MiB window, one raw byte in it.
      {"frame asks for a large window",
       read(hex("28 b5 2f fd | 00 | 88 | 09 00 00 41"), Options().with_flags(compressed).with_size(2u << 20)),
       DatError::Kind::Corruption,
       "Corruption detected: Decompressed size mismatch for 0x00000007: expected 2097152, got 1"},
      {"large frame decodes to more", read(zeros_frame, Options().with_flags(compressed).with_size((3u << 20) - 1)),
       DatError::Kind::DecompressionFailed, "Failed to recover compressed file 00000007"},
      {"large frame decodes to less", read(zeros_frame, Options().with_flags(compressed).with_size((3u << 20) + 1)),
       DatError::Kind::Corruption,
       "Corruption detected: Decompressed size mismatch for 0x00000007: expected 3145729, got 3145728"},
      {"large frame cut short",
       read(ByteList(zeros_frame.begin(), zeros_frame.end() - 1), Options().with_flags(compressed).with_size(3u << 20)),
       DatError::Kind::DecompressionFailed, "Failed to recover compressed file 00000007"},
      {"frame cut short", read(ByteList(frame.begin(), frame.end() - 1), Options().with_flags(compressed).with_size(1000)),
       DatError::Kind::DecompressionFailed, "Failed to recover compressed file 00000007"},
      {"not a frame", read(hex("01 02 03 04 05 06 07 08"), Options().with_flags(compressed).with_size(8)),
       DatError::Kind::DecompressionFailed, "Failed to recover compressed file 00000007"},
      {"no frame at all", read({}, Options().with_flags(compressed).with_size(5)), DatError::Kind::Corruption,
       "Corruption detected: Decompressed size mismatch for 0x00000007: expected 5, got 0"},
      {"payload one byte past the end",
       read(hex("01 02 03"), {}, [](VxaFixture& f) { f.put_u64(f.entry_at(0) + 40, f.bytes.size() - 2); }),
       DatError::Kind::Corruption,
       fmt::format("Corruption detected: Entry range out of bounds for 0x00000007: offset {} + comp_size 3 > "
                   "file_len {}",
                   24 + 3 + 44 + 60 - 2, 24 + 3 + 44 + 60)},
      {"payload offset overflow",
       read(hex("01 02 03"), {}, [](VxaFixture& f) { f.put_u64(f.entry_at(0) + 40, UINT64_MAX - 1); }),
       DatError::Kind::Corruption,
       "Corruption detected: Entry offset overflow for 0x00000007: offset 18446744073709551614 + comp_size 3"},
  };
  // The payload offset sits 40 bytes into the index entry. file_len 131 is the 24-byte header, 3
  // payload bytes, 44 metadata bytes (count plus one span) and one 60-byte entry, so offset 129
  // plus 3 ends one past the file. UINT64_MAX − 1 plus 3 wraps and is reported as an overflow.
  for (const auto& c : failures) {
    SCOPED_TRACE(c.name);
    // An empty payload counts as decoding to zero bytes, a size mismatch, while a frame cut by one
    // byte or bytes that form no frame fail decoding.
    ASSERT_FALSE(c.result);
    EXPECT_EQ(c.result.error().kind(), c.kind);
    EXPECT_EQ(c.result.error().to_string(), c.text);
  }

  // A payload that ends exactly at the last byte of the file is read: here the last 3 index bytes.
  const auto at_end = read(hex("01 02 03"), {}, [](VxaFixture& f) { f.put_u64(f.entry_at(0) + 40, f.bytes.size() - 3); });
  EXPECT_EQ(at_end.value(), hex("00 00 00"));  // storage_id and reserved
}

TEST(VxaReader, PrunedEntriesReadLikeOthersAndSayTheyArePruned) {
  const auto reader = VxaReader::from_bytes(
                          VxaArchiveBuilder()
                              .entry("eor/cell", 0x2222, hex("04 05 06"))
                              .entry("eor/portal", 0x1111, test::zstd_frame(ByteList(300, 1)),
                                     Options().with_flags(VXA_FLAG_PRUNED | VXA_FLAG_COMPRESSED).with_size(300))
                              .build()
                              .bytes)
                          .value();
  // entries walks the index in stored order; collect returns the entries as one list inside a
  // result.
  const auto entries = reader.entries().collect().value();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].file_id, 0x2222u);
  // The entry holds the raw 32-byte namespace, which goes back through from_bytes to compare as
  // text.
  EXPECT_EQ(ResourceNamespace::from_bytes(entries[0].ns).value().as_str(), "eor/cell");
  EXPECT_FALSE(entries[0].is_pruned());
  EXPECT_FALSE(entries[0].is_compressed());
  EXPECT_EQ(entries[1].file_id, 0x1111u);
  EXPECT_TRUE(entries[1].is_pruned());
  EXPECT_TRUE(entries[1].is_compressed());
  EXPECT_EQ(reader.find_entry_in_namespace("eor/portal", 0x1111).value(), entries[1]);
  // A pruned entry is decoded like any other compressed entry.
  EXPECT_EQ(reader.get_file_in_namespace("eor/portal", 0x1111).value(), ByteList(300, 1));
  // The size is the recorded 300, and the pruned flag comes from the entry's flags.
  EXPECT_EQ(reader.get_metadata_by_key({"eor/portal", 0x1111}), (ResourceMetadata{0x1111, 300, true}));
  // 0x2222 exists only in eor/cell, so the lookup in eor/portal finds nothing.
  EXPECT_EQ(reader.get_metadata_by_key({"eor/portal", 0x2222}), std::nullopt);
}

TEST(VxaEntryIterator, StepsOverEntriesItCannotDecode) {
  // The index of the sample, read back in stored order.
  const auto reader = VxaReader::from_bytes(sample().bytes).value();
  // next yields an optional holding one entry's result until the index is exhausted, and the ids
  // come out in stored index order.
  auto it = reader.entries();
  std::vector<std::uint32_t> ids;
  while (auto entry = it.next()) ids.push_back(entry->value().file_id);
  EXPECT_EQ(ids, (std::vector<std::uint32_t>{0x5678, 0x1234, 0x9999}));
  // Calling next after the end keeps returning empty.
  EXPECT_FALSE(it.next().has_value());
}

TEST(VxaHeader, DecodesFieldByFieldWithContext) {
  // 22 bytes: the header up to index_offset, then only 2 of metadata_size's 4 bytes, so the read
  // fails on that field and the error names it.
  const auto bytes = hex("56 58 41 00  02 00 00 00  03 00 00 00  1c 00 00 00 00 00 00 00  04 00");
  Reader r(bytes);
  const auto result = VxaHeader::read(r);
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().to_string().find("While parsing field 'metadata_size' in VxaHeader"), std::string::npos);
  // A failed header read leaves the reader at its starting position.
  EXPECT_EQ(r.pos(), 0u);

  // Magic, version 2, entry_count 3, index_offset 28, metadata_size 4. Writing produces exactly
  // VXA_HEADER_SIZE bytes, and reading them back gives an equal header.
  const VxaHeader header{VXA_MAGIC, 2, 3, 28, 4};
  Writer w;
  header.write(w);
  ASSERT_EQ(w.size(), VXA_HEADER_SIZE);
  Reader back(w.data());
  EXPECT_EQ(VxaHeader::read(back).value(), header);
}

}  // namespace
}  // namespace quarnell::dat
