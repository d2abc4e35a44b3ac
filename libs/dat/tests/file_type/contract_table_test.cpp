/*
 * Tests decoding of the contract table: an id, a u16 contract count and a u16 bucket count, then
 * keyed contracts. Each contract holds three words, eleven length-prefixed texts padded to
 * four-byte boundaries, and three 32-byte world positions. The helpers write each piece in that
 * order, so a whole record can be built from a key, two words, the texts and the positions. The
 * tests cover an empty record, every field of one contract, the wide text length, repeated keys,
 * truncation at each kind of field, and WorldPosition's own word reader.
 */
#include "quarnell/dat/file_type/contract_table.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

#include "support/bytes.hpp"
#include "support/field_path.hpp"

namespace quarnell::dat {
namespace {

constexpr std::uint32_t kContractTableId = 0x0E00001D;

using Texts = std::array<std::string_view, 11>;

void aligned_string(test::Bytes& b, std::string_view text) {
  // Writes a u16 length and the text, then zeros up to the next multiple of four in the builder.
  // An empty text takes two length bytes plus two padding bytes.
  b.u16(static_cast<std::uint16_t>(text.size())).ascii(text).align(4);
}

WorldPosition position(std::uint32_t cell, Vector3 origin, Quaternion orientation) {
  return WorldPosition{cell, Frame{origin, orientation}};
}

void add_position(test::Bytes& b, const WorldPosition& p) {
  const Frame& f = p.frame;
  // Writes 32 bytes: cell id, origin x, y and z, then the orientation with w first, followed by x,
  // y and z.
  b.u32(p.cell_id).f32(f.origin.x).f32(f.origin.y).f32(f.origin.z);
  b.f32(f.orientation.w).f32(f.orientation.x).f32(f.orientation.y).f32(f.orientation.z);
}

// One keyed entry: key, the two words, the eleven texts in field order, the three positions.
void add_contract(test::Bytes& b, std::uint32_t key, std::uint32_t unknown,
                  std::uint32_t contract_id, const Texts& texts, const WorldPosition& start = {},
                  const WorldPosition& end = {}, const WorldPosition& area = {}) {
  b.u32(key).u32(unknown).u32(contract_id);
  for (std::string_view text : texts) aligned_string(b, text);
  // Positions default to WorldPosition{}, so tests that ignore locations still build a full-length
  // entry.
  for (const WorldPosition* p : {&start, &end, &area}) add_position(b, *p);
}

test::Bytes table_header(std::uint16_t count, std::uint16_t buckets) {
  return std::move(test::Bytes().u32(kContractTableId).u16(count).u16(buckets));
}

const Texts kFirstTexts = {"Contract 1",  "Description 1", "Description Progress 1",
                           "NPC Start 1", "NPC End 1",     "Stamped 1",
                           "Started 1",   "Finished 1",    "Progress 1",
                           "Timer 1",     "Repeat Time 1"};

const WorldPosition kDock = position(0x00010100, {0, 0, 1}, {1, 0, 0, 0});

// Builds the 272-byte record used by the decoding and truncation tests, with bucket count 8 and
// kDock in all three positions.
std::vector<std::uint8_t> one_contract_record() {
  auto b = table_header(1, 8);
  add_contract(b, 1, 1, 1, kFirstTexts, kDock, kDock, kDock);
  return b.take();
}

TEST(ContractTable, EightByteRecordHoldsNoContracts) {
  const auto bytes = test::hex("1D 00 00 0E  00 00  00 00");
  auto table = ContractTable::unpack(bytes);
  ASSERT_TRUE(table) << table.error().to_string();
  EXPECT_EQ(table->id, kContractTableId);
  EXPECT_TRUE(table->contracts.empty());
}

TEST(ContractTable, DecodesEveryFieldOfAContract) {
  auto bytes = one_contract_record();
  bytes.insert(bytes.end(), {0xDE, 0xAD});  // after the last entry: not examined
  auto table = ContractTable::unpack(bytes);
  ASSERT_TRUE(table) << table.error().to_string();
  EXPECT_EQ(table->id, kContractTableId);
  ASSERT_EQ(table->contracts.size(), 1u);
  const Contract expected{
      ._unknown = 1,
      .contract_id = 1,
      .name = "Contract 1",
      .description = "Description 1",
      .description_progress = "Description Progress 1",
      .name_npc_start = "NPC Start 1",
      .name_npc_end = "NPC End 1",
      .questflag_stamped = "Stamped 1",
      .questflag_started = "Started 1",
      .questflag_finished = "Finished 1",
      .questflag_progress = "Progress 1",
      .questflag_timer = "Timer 1",
      .questflag_repeat_time = "Repeat Time 1",
      .location_npc_start = kDock,
      .location_npc_end = kDock,
      .location_quest_area = kDock,
  };
  const Contract& contract = table->contracts.at(1);
  EXPECT_EQ(contract, expected);
  EXPECT_EQ(contract.location_npc_start.cell_id, 0x00010100u);
  EXPECT_EQ(contract.location_npc_end.frame.origin, (Vector3{0, 0, 1}));
  EXPECT_EQ(contract.location_quest_area.frame.orientation, (Quaternion{1, 0, 0, 0}));
}

TEST(ContractTable, EmptyTextsAndPlaceholdersStayAsStored) {
  const Texts texts = {"Task: Harbour Warden",
                       "Defeat the Large Grey Brute in the Harbour Jail.",
                       "%d/1 Large Grey Brute",
                       "Quartermaster",
                       "Quartermaster",
                       "",
                       "",
                       "",
                       "HarbourKillTaskBoss10809",
                       "",
                       "HarbourKillTaskBoss1Wait0809"};
  // This uses bucket count 64 and key 200. The positions stay at their defaults, so
  // location_quest_area must decode as WorldPosition{}.
  auto b = table_header(1, 64);
  add_contract(b, 200, 0, 200, texts);
  auto table = ContractTable::unpack(b.take());
  ASSERT_TRUE(table) << table.error().to_string();
  const Contract& c = table->contracts.at(200);
  EXPECT_EQ(c._unknown, 0u);
  EXPECT_EQ(c.contract_id, 200u);
  EXPECT_EQ(c.name, "Task: Harbour Warden");
  EXPECT_EQ(c.description, "Defeat the Large Grey Brute in the Harbour Jail.");
  EXPECT_EQ(c.description_progress, "%d/1 Large Grey Brute");
  EXPECT_EQ(c.name_npc_start, "Quartermaster");
  EXPECT_EQ(c.name_npc_end, "Quartermaster");
  EXPECT_EQ(c.questflag_stamped, "");
  EXPECT_EQ(c.questflag_started, "");
  EXPECT_EQ(c.questflag_finished, "");
  EXPECT_EQ(c.questflag_progress, "HarbourKillTaskBoss10809");
  EXPECT_EQ(c.questflag_timer, "");
  EXPECT_EQ(c.questflag_repeat_time, "HarbourKillTaskBoss1Wait0809");
  EXPECT_EQ(c.location_quest_area, WorldPosition{});
}

TEST(ContractTable, LongTextUsesTheWideLength) {
  const std::string long_name(65536, 'N');
  auto b = table_header(1, 1);
  b.u32(7).u32(0).u32(7);  // key, _unknown, contract_id: the text starts at offset 20
  // 0xFFFF in the u16 length slot is followed by a u32 length, here 65536, which no u16 length can
  // express.
  b.hex("FF FF  00 00 01 00").ascii(long_name).hex("00 00");  // ends at 65562, padded to 65564
  ASSERT_EQ(b.size(), 65564u);
  // Ten empty texts and three kDock positions complete the entry after the long name.
  for (int i = 0; i < 10; ++i) aligned_string(b, "");
  for (int i = 0; i < 3; ++i) add_position(b, kDock);
  auto table = ContractTable::unpack(b.take());
  ASSERT_TRUE(table) << table.error().to_string();
  EXPECT_EQ(table->contracts.at(7).name, long_name);
  EXPECT_EQ(table->contracts.at(7).location_npc_start, kDock);
}

TEST(ContractTable, LaterEntryUnderTheSameKeyWins) {
  auto b = table_header(2, 1);
  Texts first{};
  first[0] = "First";
  Texts second{};
  second[0] = "Second";
  add_contract(b, 5, 1, 5, first);
  // Key 5 appears twice. The checks on _unknown and contract_id show the whole second entry
  // replaces the first, not just its name.
  add_contract(b, 5, 2, 6, second);
  auto table = ContractTable::unpack(b.take());
  ASSERT_TRUE(table) << table.error().to_string();
  ASSERT_EQ(table->contracts.size(), 1u);
  EXPECT_EQ(table->contracts.at(5).name, "Second");
  EXPECT_EQ(table->contracts.at(5)._unknown, 2u);
  EXPECT_EQ(table->contracts.at(5).contract_id, 6u);
}

TEST(ContractTable, ShortRecordsFailWithoutFieldContext) {
  const auto whole = one_contract_record();
  auto cut = [&](std::size_t n) {
    return std::vector<std::uint8_t>(whole.begin(), whole.begin() + n);
  };
  struct Case {
    std::string name;
    std::vector<std::uint8_t> bytes;
  };
  // Offsets in the one-contract record: key 8, _unknown 12, contract_id 16, "Contract 1" 20
  // (length, then the text 22-31), the positions 176, 208 and 240.
  ASSERT_EQ(whole.size(), 272u);
  // Every cut must fail the same way: an Io error with the plain short-read message and an empty
  // field path. Cut 190 is inside the first position, and cut 240 ends exactly where the third one
  // starts. The wide cases stop inside the u32 length, and inside text whose length reads 256 with
  // one byte present. The last case declares two contracts but holds one.
  const Case cases[] = {
      {"id", cut(3)},
      {"bucket count", cut(7)},
      {"key", cut(10)},
      {"contract_id", cut(19)},
      {"text length", cut(21)},
      {"text bytes", cut(26)},
      {"first position", cut(190)},
      {"third position missing", cut(240)},
      {"last position", cut(whole.size() - 1)},
      {"wide text length", table_header(1, 1).u32(1).u32(0).u32(1).hex("FF FF 00 01").take()},
      {"wide text bytes",
       table_header(1, 1).u32(1).u32(0).u32(1).hex("FF FF 00 01 00 00 4E").take()},
      {"count beyond the entries",
       [&] {
         auto b = table_header(2, 8);
         add_contract(b, 1, 1, 1, kFirstTexts);
         return b.take();
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto table = ContractTable::unpack(c.bytes);
    ASSERT_FALSE(table);
    EXPECT_EQ(table.error().kind(), RecordError::Kind::Io);
    EXPECT_EQ(table.error().to_string(), "failed to fill whole buffer");
    EXPECT_EQ(test::field_path(table.error()), std::vector<std::string>{});
  }
}

TEST(WorldPosition, WordsAreTakenWholeOrNotAtAll) {
  // A cell id, origin (1, 2, 3), orientation w of 1 and twelve zero bytes for x, y and z make
  // exactly the 32 bytes read_words consumes.
  const auto bytes = test::Bytes().u32(0xA9B4001F).f32(1).f32(2).f32(3).f32(1).zeros(12).take();
  Reader r(bytes);
  auto p = WorldPosition::read_words(r);
  ASSERT_TRUE(p);
  EXPECT_EQ(r.pos(), 32u);
  EXPECT_EQ(*p, position(0xA9B4001F, {1, 2, 3}, {1, 0, 0, 0}));

  // With one byte missing the read fails and the reader stays at 0, so a position is taken whole
  // or not at all.
  Reader short_reader{std::span(bytes).first(31)};
  auto cut = WorldPosition::read_words(short_reader);
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error().to_string(), "failed to fill whole buffer");
  EXPECT_EQ(short_reader.pos(), 0u);
}

}  // namespace
}  // namespace quarnell::dat
