/*
 * Checks that KeyMap::read decodes a key map stored as an id, a length-prefixed name, a map guid,
 * counted devices, counted meta keys and counted input maps. It also checks that a failed read
 * reports where it failed. default_map_head builds the shared prefix up to the input-map count,
 * and guid_of turns the same annotated hex into a Guid for comparison. The cut-record test limits
 * a Reader to chosen prefix lengths, then checks the error's frames and the position the reader is
 * rewound to.
 */
#include "quarnell/dat/file_type/keymap.hpp"

#include <gtest/gtest.h>

#include "support/bytes.hpp"

namespace quarnell::dat {
namespace {

using test::Bytes;
using test::hex;

constexpr const char* kKeyboardGuid = "61 2b 1d 6f a0 d5 cf 11 bf c7 44 45 53 54 00 00";
constexpr const char* kMouseGuid = "60 2b 1d 6f a0 d5 cf 11 bf c7 44 45 53 54 00 00";

// The key map up to its input-map count: id, name, guid, two devices, no meta keys.
Bytes default_map_head() {
  // The head is 73 bytes: a 4-byte id, a 1-byte length plus 10 name bytes, a 16-byte guid, a
  // 4-byte device count, two devices of 1 plus 16 bytes, and a 4-byte meta-key count.
  Bytes b;
  b.u32(0x14000002).u8(0x0A).ascii("DefaultMap");
  b.hex("00 11 22 33 44 55 66 77 88 99 aa bb cc dd ee ff");
  b.u32(2).u8(1).hex(kKeyboardGuid).u8(2).hex(kMouseGuid);
  b.u32(0);  // meta keys
  return b;
}

// Copies the parsed bytes into a value-initialised Guid, so annotated hex can be compared with
// decoded guids.
Guid guid_of(const char* annotated) {
  const auto bytes = hex(annotated);
  Guid g{};
  std::copy(bytes.begin(), bytes.end(), g.begin());
  return g;
}

TEST(KeyMap, DecodesTheDefaultMap) {
  // Appending an input-map count of zero makes the complete 77-byte record.
  const auto stored = default_map_head().u32(0).take();
  ASSERT_EQ(stored.size(), 77u);
  Reader r(stored);
  const KeyMap map = KeyMap::read(r, Endian::Little).value();
  EXPECT_EQ(map.id, 0x14000002u);
  EXPECT_EQ(map.name, "DefaultMap");
  EXPECT_EQ(map.guid, guid_of("00 11 22 33 44 55 66 77 88 99 aa bb cc dd ee ff"));
  ASSERT_EQ(map.devices.size(), 2u);
  EXPECT_EQ(map.devices[0], (DeviceKeyMapEntry{1, guid_of(kKeyboardGuid)}));
  EXPECT_EQ(map.devices[1], (DeviceKeyMapEntry{2, guid_of(kMouseGuid)}));
  // Reads bytes 10 to 13 of the first device guid as characters and compares them with the
  // expected text.
  EXPECT_EQ(std::string(map.devices[0].guid.begin() + 10, map.devices[0].guid.begin() + 14),
            "DEST");
  EXPECT_TRUE(map.meta_keys.empty());
  EXPECT_TRUE(map.input_maps.empty());
  EXPECT_EQ(r.pos(), 77u);
}

TEST(KeyMap, RefusesBigEndianBeforeReading) {
  const auto stored = default_map_head().u32(0).take();
  Reader r(stored);
  auto result = KeyMap::read(r, Endian::Big);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), RecordError::Kind::Assertion);
  EXPECT_EQ(result.error().to_string(), "KeyMap is little-endian only at 0x0");
  // The refusal is reported at offset 0 with the reader untouched, so the endianness check happens
  // before any field is read.
  EXPECT_EQ(r.pos(), 0u);
}

TEST(KeyMap, MetaKeysAndInputMaps) {
  const auto stored = Bytes()
                          .u32(0x14000003).u8(0).zeros(16)  // id, empty name, guid
                          .u32(0)                           // no devices
                          .u32(1).u32(0x11).u32(0x22)       // one meta key
                          .u32(3)                           // three input maps
                          .u32(5).u32(0)                    //   5: no mappings
                          .u32(6).u32(2)                    //   6: two mappings
                          .u32(1).u32(2).u32(3).u32(4)      //      key, modifier, activation, hash
                          .u32(5).u32(6).u32(7).u32(8)
                          .u32(5).u32(1)                    //   5 again, replacing the first
                          .u32(9).u32(0).u32(10).u32(11)
                          .take();
  Reader r(stored);
  const KeyMap map = KeyMap::read(r, Endian::Little).value();
  EXPECT_EQ(map.meta_keys, (std::vector<ControlSpecification>{{0x11, 0x22}}));
  // Input map 5 is stored twice, so the map ends with two keys, and the later entry for 5, with
  // one mapping, is the one kept.
  ASSERT_EQ(map.input_maps.size(), 2u);
  // The first CInputMap value equals the stored mapping count. Each mapping reads as a two-field
  // ControlSpecification followed by an activation word and a hash word.
  EXPECT_EQ(map.input_maps.at(6), (CInputMap{2, {{{1, 2}, 3, 4}, {{5, 6}, 7, 8}}}));
  EXPECT_EQ(map.input_maps.at(5), (CInputMap{1, {{{9, 0}, 10, 11}}}));
  EXPECT_EQ(r.pos(), stored.size());
}

TEST(KeyMap, CutRecordsNameTheFailingPartAndRewindIt) {
  using Frames = std::vector<std::pair<std::string, std::string>>;
  // In full, this input map's key sits at 77 to 80. Its CInputMap body starts at 81 with the
  // count, followed by one mapping spanning 85 to 100.
  const auto input_map =
      Bytes().u32(7).u32(1).u32(1).u32(2).u32(3).u32(4).take();  // key 7, one mapping
  const auto full = default_map_head().u32(1).raw(input_map).take();
  struct Case {
    const char* name;
    std::size_t length;
    Frames frames;         // innermost first
    std::size_t position;  // where the reader stands after the failure
  };
  // Worked offsets: name bytes 5 to 14, map guid 15 to 30, device count 31 to 34, first device
  // entry 35 to 51, the mapping's modifier 89 to 92 and its action hash 97 to 100. A failing part
  // is rewound to its own start, so a cut device guid leaves the reader at 35, and any failure
  // inside the CInputMap leaves it at 81. Top-level fields report no frames.
  const Case cases[] = {
      {"in the id", 3, {}, 0},
      {"in the name", 10, {}, 5},
      {"in the map guid", 20, {}, 15},
      {"in the device count", 33, {}, 31},
      {"in a device guid", 40, {{"guid", "DeviceKeyMapEntry"}}, 35},
      {"in the input-map key", 78, {}, 77},
      {"in num_mappings", 83, {{"num_mappings", "CInputMap"}}, 81},
      {"in a modifier",
       91,
       {{"modifier", "ControlSpecification"},
        {"key", "QualifiedControl"},
        {"mappings", "CInputMap"}},
       81},
      {"in an action hash",
       100,
       {{"action_hash", "QualifiedControl"}, {"mappings", "CInputMap"}},
       81},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Limits the reader to the first c.length bytes, so the read runs out inside the named part.
    Reader r(std::span<const std::uint8_t>(full).first(c.length));
    auto result = KeyMap::read(r, Endian::Little);
    ASSERT_FALSE(result);
    const RecordError& e = result.error();
    // Whatever the frames, the root cause is the short read.
    EXPECT_EQ(e.root().to_string(), "failed to fill whole buffer");
    Frames frames;
    for (const auto& f : e.frames()) frames.emplace_back(f.field, f.type);
    EXPECT_EQ(frames, c.frames);
    EXPECT_EQ(r.pos(), c.position);
  }
  Reader whole(full);
  // The uncut record reads successfully, so each failure above comes from the cut alone.
  EXPECT_TRUE(KeyMap::read(whole, Endian::Little));
}

}  // namespace
}  // namespace quarnell::dat
