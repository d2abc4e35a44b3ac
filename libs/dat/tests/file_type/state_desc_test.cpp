/*
 * Checks StateDesc::read_le on hand-built little-endian bytes. The bytes hold a state id, a
 * pass-to-children byte, an unknown word, a block of properties whose value types come from a
 * MasterProperty, and a list of media. One test decodes an empty state and one decodes properties
 * and media. The last test makes sure each inner read error comes back unchanged, with its text
 * and offset.
 */
#include "quarnell/dat/file_type/state_desc.hpp"

#include <gtest/gtest.h>

#include "support/bytes.hpp"
#include "support/interface_fixtures.hpp"

namespace quarnell::dat {
namespace {

using test::Bytes;
using test::hex;
using P = BaseProperty;

TEST(StateDesc, DecodesTheEmptyState) {
  // Twelve bytes: state_id 1, pass_to_children 0, unknown_int 0x3e, a two-byte property header
  // whose second byte is the count 0, and a media count of 0.
  const auto stored = hex("01 00 00 00  00  3e 00 00 00  00 00  00");
  const MasterProperty master;
  Reader r(stored);
  const StateDesc state = StateDesc::read_le(r, master).value();
  EXPECT_EQ(state.state_id, 1u);
  EXPECT_FALSE(state.pass_to_children);
  EXPECT_EQ(state.unknown_int, 62u);
  EXPECT_TRUE(state.properties.empty());
  EXPECT_TRUE(state.media.empty());
  // The read stops right after the media count, so exactly the twelve bytes are consumed.
  EXPECT_EQ(r.pos(), 12u);
}

TEST(StateDesc, PropertiesThroughTheMasterAndMedia) {
  const MasterProperty master = test::master_of({{0x100, BasePropertyType::DataId},
                                                 {0x200, BasePropertyType::Bool}});
  const auto stored = Bytes()
                          .u32(0x10000002).u8(5).u32(0)       // state_id, pass_to_children, unknown
                          .hex("99 03")                       // three properties, any first byte
                          .u32(1).u32(0x100).u32(0x06001234)  //   1: data id
                          .u32(2).u32(0x200).u8(1)            //   2: true
                          .u32(1).u32(0x200).u8(0)            //   1 again: false replaces it
                          .u8(2)                              // two media
                          .u32(5).u32(5).u32(0x06000001).u32(0)
                          .u32(9).u32(9).u32(0x0A000001).u32(1)
                          .take();
  Reader r(stored);
  const StateDesc state = StateDesc::read_le(r, master).value();
  EXPECT_TRUE(state.pass_to_children);
  // Key 1 ends as Bool false because the third entry reuses key 1 and replaces the data id. Each
  // value's width follows the type the master gives its key: four bytes for DataId and one for
  // Bool.
  EXPECT_EQ(state.properties, (HashMap<std::uint32_t, BaseProperty>{
                                  {1, P{P::Bool{false}}}, {2, P{P::Bool{true}}}}));
  // Each media entry carries its type twice before its fields; type 5 reads as an Image and type 9
  // as a Sound.
  EXPECT_EQ(state.media, (std::vector<MediaDesc>{MediaDesc{MediaDesc::Image{0x06000001, 0}},
                                                 MediaDesc{MediaDesc::Sound{0x0A000001, 1}}}));
  EXPECT_EQ(r.pos(), stored.size());
}

TEST(StateDesc, ErrorsOfPropertiesAndMediaPassThrough) {
  const MasterProperty master = test::master_of({{0x100, BasePropertyType::Integer}});
  // A nine-byte head (state_id, pass_to_children, unknown_int), so the property header starts at
  // 0x9.
  const auto head = Bytes().u32(1).u8(0).u32(0).take();
  struct Case {
    const char* name;
    std::vector<std::uint8_t> rest;
    std::string text;
  };
  // The offsets in the texts are where the reader stands after the failing word. For the unknown
  // key, 9 head bytes + 2 header bytes + key + master key give 0x13. For the bad media, 9 + 2 +
  // the media count byte + both type words give 0x14.
  const Case cases[] = {
      {"unknown master key", Bytes().hex("00 01").u32(1).u32(0x777).take(),
       "BaseProperty references unknown MasterProperty key 0x00000777 at 0x13"},
      {"property value cut", Bytes().hex("00 01").u32(1).u32(0x100).u16(0).take(),
       "failed to fill whole buffer"},
      {"header cut", hex("00"), "failed to fill whole buffer"},
      {"media count missing", hex("00 00"), "failed to fill whole buffer"},
      {"bad media", Bytes().hex("00 00  01").u32(2).u32(3).take(),
       "MediaDesc duplicate-type mismatch: _media_type=0x00000002 but Type=0x00000003 at 0x14"},
      {"second media missing", Bytes().hex("00 00  02").u32(2).u32(2).u32(0).take(),
       "failed to fill whole buffer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto stored = Bytes().raw(head).raw(c.rest).take();
    Reader r(stored);
    auto result = StateDesc::read_le(r, master);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().to_string(), c.text);
  }
}

}  // namespace
}  // namespace quarnell::dat
