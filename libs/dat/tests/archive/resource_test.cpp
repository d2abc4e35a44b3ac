/*
 * Tests the namespace label type and the layered resolver built on top of it. ResourceNamespace is
 * checked for how create and from_bytes accept or refuse labels held as 32 zero-padded bytes,
 * which error each check reports first, and how labels order. MapSource is an in-memory
 * ResourceSource keyed by namespace string and file id. It lets tests stack sources in priority
 * order for LayeredResourceResolver and see which source answers a key, including pruned and
 * failing copies. The last test stacks two VxaReader archives instead, showing that archives plug
 * into the same resolver; each test builds its own sources, so no state is shared.
 */
#include "quarnell/dat/archive/resource.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

#include "quarnell/dat/archive/vxa.hpp"
#include "support/vxa_builder.hpp"

namespace quarnell::dat {
namespace {

using Options = test::VxaFixtureOptions;

using Bytes32 = std::array<std::uint8_t, 32>;

// Copies the label into the front of a zeroed 32-byte array, the same fixed form that
// ResourceNamespace::bytes returns; every byte after the label stays zero.
Bytes32 padded(std::string_view raw) {
  Bytes32 out{};
  std::copy(raw.begin(), raw.end(), out.begin());
  return out;
}

TEST(ResourceNamespace, CreatePadsTheLabelWithZeros) {
  const auto ns = ResourceNamespace::create(EOR_PORTAL_NAMESPACE).value();
  EXPECT_EQ(ns.bytes(), padded("eor/portal"));
  EXPECT_EQ(ns.as_str(), "eor/portal");

  // A 32-byte label fills the array with no padding left, the longest that create accepts; the
  // from_bytes round trip shows such a label reads back without needing a terminating zero.
  const std::string full(32, 'n');
  const auto longest = ResourceNamespace::create(full).value();
  EXPECT_EQ(longest.as_str(), full);
  EXPECT_EQ(ResourceNamespace::from_bytes(longest.bytes()).value(), longest);
}

TEST(ResourceNamespace, CreateRefusesBadLabelsWithTheFirstFailingCheck) {
  const std::string too_long(33, 'a');
  std::string two_byte_chars;
  // These refusals come from the byte count, not the character count.
  for (int i = 0; i < 17; ++i) two_byte_chars += "\xC3\xA9";  // 17 characters, 34 bytes
  const struct {
    std::string label;
    std::string text;
  } cases[] = {
      {"", "Invalid namespace: namespace label cannot be empty"},
      {too_long, "Invalid namespace: namespace label '" + too_long + "' exceeds 32 bytes"},
      {two_byte_chars, "Invalid namespace: namespace label '" + two_byte_chars + "' exceeds 32 bytes"},
      {std::string("a\0b", 3),
       "Invalid namespace: namespace label '" + std::string("a\0b", 3) + "' contains a NUL byte"},
      // Length is checked before the zero byte.
      {std::string(32, 'a') + std::string(1, '\0'),
       "Invalid namespace: namespace label '" + std::string(32, 'a') + std::string(1, '\0') +
           "' exceeds 32 bytes"},
  };
  // Every case expects InvalidNamespace; to_string puts the 'Invalid namespace: ' prefix before
  // the message and quotes the label exactly as given, raw bytes included.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto result = ResourceNamespace::create(c.label);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), DatError::Kind::InvalidNamespace);
    EXPECT_EQ(result.error().to_string(), c.text);
  }
}

// from_bytes takes the label up to the first zero byte. A nonzero byte after that zero fails the
// padding check, even when the array starts with zero as in the third case, so padding is checked
// before emptiness. Only an array that is zero throughout gives the empty-label error, and UTF-8
// is checked last, refusing overlong forms, surrogates and values past the Unicode range as well.
TEST(ResourceNamespace, FromBytesChecksPaddingThenEmptinessThenUtf8) {
  const struct {
    std::string raw;
    std::string message;
  } cases[] = {
      {std::string("e\0x", 3), "namespace bytes must be zero-padded without embedded trailing data"},
      {"", "namespace label cannot be empty"},
      {std::string("\0\0\x01", 3), "namespace bytes must be zero-padded without embedded trailing data"},
      {"\xFF", "namespace bytes are not valid UTF-8: invalid utf-8 sequence of 1 bytes from index 0"},
      {"ab\xE2\x82", "namespace bytes are not valid UTF-8: incomplete utf-8 byte sequence from index 2"},
      {"\xE2\x28\xA1", "namespace bytes are not valid UTF-8: invalid utf-8 sequence of 1 bytes from index 0"},
      {"x\xE2\x82\x28", "namespace bytes are not valid UTF-8: invalid utf-8 sequence of 2 bytes from index 1"},
      {"\xF0\x9F\x98\x28", "namespace bytes are not valid UTF-8: invalid utf-8 sequence of 3 bytes from index 0"},
      {"\xED\xA0\x80", "namespace bytes are not valid UTF-8: invalid utf-8 sequence of 1 bytes from index 0"},
      {"\xC0\xAF", "namespace bytes are not valid UTF-8: invalid utf-8 sequence of 1 bytes from index 0"},
      {"\xF4\x90\x80\x80", "namespace bytes are not valid UTF-8: invalid utf-8 sequence of 1 bytes from index 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // Because the label stops at the first zero, 'ab' followed by two bytes of a three-byte
    // sequence is reported as incomplete at index 2 rather than invalid.
    const auto result = ResourceNamespace::from_bytes(padded(c.raw));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), DatError::Kind::InvalidNamespace);
    EXPECT_EQ(result.error().text(), c.message);
  }
  // Valid multibyte sequences, a four-byte one among them, are kept byte for byte.
  const auto accented = ResourceNamespace::from_bytes(padded("derived/na\xC3\xAFve \xF0\x9F\x98\x80")).value();
  EXPECT_EQ(accented.as_str(), "derived/na\xC3\xAFve \xF0\x9F\x98\x80");
}

TEST(ResourceNamespace, OrdersByUnsignedBytesWithPadding) {
  auto ns = [](std::string_view label) { return ResourceNamespace::create(label).value(); };
  // Comparison runs over the 32 padded bytes as unsigned values: 'eor/cell' sorts before
  // 'eor/portal' at byte 4 ('c' below 'p'), and 'eor' sorts before 'eor/cell' because its zero
  // padding is below any label byte.
  EXPECT_LT(ns("eor/cell"), ns("eor/portal"));
  EXPECT_LT(ns("eor"), ns("eor/cell"));
  EXPECT_LT(ns("z"), ns("\xC3\xA9"));  // 0xC3 is above 'z' as an unsigned byte
  EXPECT_EQ(ns("eor/cell"), ns("eor/cell"));
  // debug_string lists all 32 bytes in decimal, padding included, so 'ab' shows as 97 and 98
  // followed by thirty zeros.
  EXPECT_EQ(ns("ab").debug_string(),
            "ResourceNamespace { bytes: [97, 98, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "
            "0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0] }");
}

// A source held in a map. A record may be marked pruned, or to fail when its bytes are asked for.
class MapSource final : public ResourceSource {
 public:
  // The defaults describe a healthy unpruned record, so the brace-initialised records in the tests
  // name only the fields they change, in the order bytes, pruned, fails.
  struct Record {
    std::vector<std::uint8_t> bytes;
    bool is_pruned = false;
    bool fails = false;
  };
  // A second put under the same namespace and id replaces the earlier record; returning *this lets
  // calls be chained.
  MapSource& put(std::string ns, std::uint32_t id, Record record) {
    records_[{std::move(ns), id}] = std::move(record);
    return *this;
  }

  // A missing key gives not_found with the requested id. A present record marked to fail gives a
  // corruption error before its bytes are looked at, so it never serves data, pruned or not.
  DatResult<std::vector<std::uint8_t>> get_file_by_key(const ResourceKey& key) const override {
    const auto it = records_.find({std::string(key.ns), key.file_id});
    if (it == records_.end()) return std::unexpected(DatError::not_found(key.file_id));
    if (it->second.fails) return std::unexpected(DatError::corruption("source broken"));
    return it->second.bytes;
  }
  // The size reported is the stored byte count, and the pruned flag comes from the record; this
  // never fails, even for a record marked to fail, and an unknown key gives nullopt.
  std::optional<ResourceMetadata> get_metadata_by_key(const ResourceKey& key) const override {
    const auto it = records_.find({std::string(key.ns), key.file_id});
    if (it == records_.end()) return std::nullopt;
    return ResourceMetadata{key.file_id, static_cast<std::uint32_t>(it->second.bytes.size()),
                            it->second.is_pruned};
  }
  // Scans every key and is true once any record lives in the namespace, whatever its flags.
  bool has_namespace(std::string_view ns) const override {
    for (const auto& [key, record] : records_) {
      if (key.first == ns) return true;
    }
    return false;
  }

 private:
  // Ordered by namespace string, then id.
  std::map<std::pair<std::string, std::uint32_t>, Record> records_;
};

// Returns a shared handle, so a test can fill a source and also pass it to the resolver.
std::shared_ptr<MapSource> source() { return std::make_shared<MapSource>(); }

TEST(LayeredResourceResolver, FirstUnprunedSourceServesAndPrunedCopiesAreTheLastResort) {
  auto reduced = source();
  // Priority follows the order sources are passed to the resolver. For 0x4321 the reduced copy is
  // pruned, so full's unpruned {2} answers. For 0x5555 reduced holds an unpruned copy and wins
  // over full's {8}.
  reduced->put("eor/portal", 0x4321, {{1}, true})
      .put("eor/portal", 0x2222, {{1, 2, 3}, true})
      .put("eor/portal", 0x5555, {{7}, false});
  auto also_pruned = source();
  also_pruned->put("eor/portal", 0x2222, {{9, 9}, true});
  auto full = source();
  full->put("eor/portal", 0x4321, {{2}, false}).put("eor/portal", 0x5555, {{8}, false});
  const LayeredResourceResolver resolver({reduced, also_pruned, full});

  EXPECT_EQ(resolver.get_file_by_key({EOR_PORTAL_NAMESPACE, 0x4321}).value(), std::vector<std::uint8_t>{2});
  EXPECT_EQ(resolver.get_file_by_key({EOR_PORTAL_NAMESPACE, 0x5555}).value(), std::vector<std::uint8_t>{7});
  // Held only pruned: the first pruned source in priority order serves it.
  EXPECT_EQ(resolver.get_file_by_key({EOR_PORTAL_NAMESPACE, 0x2222}).value(),
            (std::vector<std::uint8_t>{1, 2, 3}));
  // Metadata comes from the source that would serve the bytes: 0x2222 from reduced (3 bytes,
  // pruned), 0x4321 from full (1 byte, unpruned).
  EXPECT_EQ(resolver.get_metadata_in_namespace(EOR_PORTAL_NAMESPACE, 0x2222),
            (ResourceMetadata{0x2222, 3, true}));
  EXPECT_EQ(resolver.get_metadata_in_namespace(EOR_PORTAL_NAMESPACE, 0x4321),
            (ResourceMetadata{0x4321, 1, false}));
  EXPECT_EQ(resolver.get_metadata_in_namespace(EOR_PORTAL_NAMESPACE, 0x9999), std::nullopt);
  const auto missing = resolver.get_file_by_key({EOR_PORTAL_NAMESPACE, 0x9999});
  ASSERT_FALSE(missing);
  // The missing id is printed as eight hex digits.
  EXPECT_EQ(missing.error().to_string(), "File ID 00009999 not found in provider");
}

TEST(LayeredResourceResolver, TheChosenSourcesFailureIsFinal) {
  auto broken = source();
  broken->put("eor/portal", 0x10, {{1}, false, true});
  auto pruned_broken = source();
  pruned_broken->put("eor/portal", 0x20, {{1}, true, true});
  auto healthy = source();
  healthy->put("eor/portal", 0x10, {{2}, false}).put("eor/portal", 0x20, {{3}, true});
  const LayeredResourceResolver resolver({broken, pruned_broken, healthy});
  // For 0x10, broken holds an unpruned copy, so it is chosen and its error is returned without
  // trying healthy. For 0x20, every copy is pruned, so the first pruned one, pruned_broken, is
  // chosen, and its failure is again final.
  for (std::uint32_t id : {0x10u, 0x20u}) {
    SCOPED_TRACE(id);
    const auto result = resolver.get_file_by_key({EOR_PORTAL_NAMESPACE, id});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().to_string(), "Corruption detected: source broken");
  }
}

TEST(LayeredResourceResolver, KeepsNamespacesApart) {
  auto one = source();
  one->put("eor/portal", 0x1234, {{0xAA}}).put("eor/cell", 0x1234, {{0xBB}}).put("derived/test", 0xDEAD, {{0xCC}});
  const LayeredResourceResolver resolver({one});
  EXPECT_EQ(resolver.get_file_by_key({EOR_PORTAL_NAMESPACE, 0x1234}).value(), std::vector<std::uint8_t>{0xAA});
  EXPECT_EQ(resolver.get_file_by_key({EOR_CELL_NAMESPACE, 0x1234}).value(), std::vector<std::uint8_t>{0xBB});
  // Repeating the first lookup after one in another namespace still gives 0xAA, so the same id
  // under different namespaces stays apart.
  EXPECT_EQ(resolver.get_file_by_key({EOR_PORTAL_NAMESPACE, 0x1234}).value(), std::vector<std::uint8_t>{0xAA});
  EXPECT_EQ(resolver.get_file_by_key({"derived/test", 0xDEAD}).value(), std::vector<std::uint8_t>{0xCC});
  EXPECT_TRUE(resolver.has_namespace("derived/test"));
  EXPECT_FALSE(resolver.has_namespace("derived/other"));
  // exists_by_key is called on the source itself, not through the resolver, and must match
  // namespace and id together.
  EXPECT_TRUE(one->exists_by_key({"eor/cell", 0x1234}));
  EXPECT_FALSE(one->exists_by_key({"eor/cell", 0x1235}));
}

TEST(LayeredResourceResolver, WithoutSourcesFindsNothing) {
  // An empty source list is accepted; a lookup then reports NotFound carrying the requested id,
  // and the metadata and namespace queries come back empty.
  const LayeredResourceResolver resolver({});
  const auto result = resolver.get_file_by_key({EOR_PORTAL_NAMESPACE, 7});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), DatError::Kind::NotFound);
  EXPECT_EQ(result.error().file_id(), 7u);
  EXPECT_FALSE(resolver.has_namespace(EOR_PORTAL_NAMESPACE));
  EXPECT_EQ(resolver.get_metadata_in_namespace(EOR_PORTAL_NAMESPACE, 7), std::nullopt);
}

// A reduced archive (pruned stand-ins) over a fuller one: what the resolver exists for.
TEST(LayeredResourceResolver, OverlaysAReducedVxaArchiveWithAFullerOne) {
  using test::VxaArchiveBuilder;
  // Holds pruned copies of 0x01 and 0x04, with one byte each, beside an unpruned 0x02 and a cell
  // entry.
  auto reduced = std::make_shared<VxaReader>(
      VxaReader::from_bytes(VxaArchiveBuilder()
                                .entry("eor/cell", 0x01, {0xC1})
                                .entry("eor/portal", 0x01, {0x00}, Options().with_flags(VXA_FLAG_PRUNED))
                                .entry("eor/portal", 0x02, {0xB2})
                                .entry("eor/portal", 0x04, {0x00}, Options().with_flags(VXA_FLAG_PRUNED))
                                .build()
                                .bytes)
          .value());
  // 0x03 exists only here, stored as a zstd frame with a recorded size of 500.
  auto full = std::make_shared<VxaReader>(
      VxaReader::from_bytes(VxaArchiveBuilder()
                                .entry("eor/portal", 0x01, {0xF1, 0xF1})
                                .entry("eor/portal", 0x02, {0xF2})
                                .entry("eor/portal", 0x03, test::zstd_frame(std::vector<std::uint8_t>(500, 0xF3)),
                                       Options().with_flags(VXA_FLAG_COMPRESSED).with_size(500))
                                .build()
                                .bytes)
          .value());
  const LayeredResourceResolver resolver({reduced, full});
  const auto get = [&](std::string_view ns, std::uint32_t id) { return resolver.get_file_by_key({ns, id}); };
  // 0x01 is pruned in reduced, so full serves it. 0x02 is unpruned in reduced, so 0xB2 wins over
  // full's 0xF2. 0x04 exists only pruned, so reduced's one pruned byte is returned as the last
  // resort.
  EXPECT_EQ(get(EOR_PORTAL_NAMESPACE, 0x01).value(), (std::vector<std::uint8_t>{0xF1, 0xF1}));
  EXPECT_EQ(get(EOR_PORTAL_NAMESPACE, 0x02).value(), (std::vector<std::uint8_t>{0xB2}));
  EXPECT_EQ(get(EOR_PORTAL_NAMESPACE, 0x03).value(), std::vector<std::uint8_t>(500, 0xF3));
  EXPECT_EQ(get(EOR_PORTAL_NAMESPACE, 0x04).value(), (std::vector<std::uint8_t>{0x00}));
  EXPECT_EQ(get(EOR_CELL_NAMESPACE, 0x01).value(), (std::vector<std::uint8_t>{0xC1}));
  EXPECT_EQ(get(EOR_CELL_NAMESPACE, 0x02).error().kind(), DatError::Kind::NotFound);
  // For a compressed entry, the metadata size is its recorded decompressed size of 500, not the
  // frame length.
  EXPECT_EQ(resolver.get_metadata_in_namespace(EOR_PORTAL_NAMESPACE, 0x03), (ResourceMetadata{0x03, 500, false}));
  EXPECT_EQ(resolver.get_metadata_in_namespace(EOR_PORTAL_NAMESPACE, 0x04), (ResourceMetadata{0x04, 1, true}));
  // The resolver reports a namespace if any source has it; here only reduced does.
  EXPECT_TRUE(resolver.has_namespace(EOR_CELL_NAMESPACE));
  EXPECT_FALSE(full->has_namespace(EOR_CELL_NAMESPACE));
}

}  // namespace
}  // namespace quarnell::dat
