/*
 * Tests decoding of the chat pose table, which holds a record id and then two hash tables. Each
 * table is a u16 entry count and a u16 bucket count, followed by keyed entries of u16-length ASCII
 * strings padded to four-byte boundaries. wave_table builds a 56-byte record whose bucket counts
 * can vary, and decode wraps a fresh Reader around a byte span. The tests cover full decoding,
 * empty tables, zero-stripped and repeated keys, and the error path reported for each kind of
 * truncation.
 */
#include "quarnell/dat/file_type/chat_pose_table.hpp"

#include <gtest/gtest.h>

#include "support/bytes.hpp"
#include "support/records.hpp"

namespace quarnell::dat {
namespace {

// The 56-byte table with one pose and one emote.
std::vector<std::uint8_t> wave_table(std::uint16_t pose_buckets = 1,
                                     std::uint16_t emote_buckets = 1) {
  test::Bytes b;
  b.u32(0x0E000007);
  b.u16(1).u16(pose_buckets);
  b.u16(6).ascii("*wave*");         // ends at 16, aligned
  b.u16(4).ascii("Wave").zeros(2);  // 22 padded to 24
  b.u16(1).u16(emote_buckets);
  b.u16(4).ascii("Wave").zeros(2);       // 34 padded to 36
  b.u16(9).ascii("You wave.").zeros(1);  // 47 padded to 48
  b.u16(6).ascii("waves.");              // ends at 56
  return b.take();
}

RecordResult<ChatPoseTable> decode(std::span<const std::uint8_t> bytes) {
  Reader r(bytes);
  return ChatPoseTable::read(r);
}

TEST(ChatPoseTable, DecodesTheWaveTableWhateverItsBucketCounts) {
  ASSERT_EQ(wave_table().size(), 56u);
  // The same record is decoded with bucket counts 1, 0 and 0xFFFF, and each one must give
  // identical maps and stop at byte 56.
  for (const auto& [pose_buckets, emote_buckets] :
       {std::pair<std::uint16_t, std::uint16_t>{1, 1}, {0, 0}, {0xFFFF, 0xFFFF}}) {
    SCOPED_TRACE(pose_buckets);
    const auto bytes = wave_table(pose_buckets, emote_buckets);
    Reader r(bytes);
    auto table = ChatPoseTable::read(r);
    ASSERT_TRUE(table) << table.error().to_string();
    EXPECT_EQ(r.pos(), 56u);
    EXPECT_EQ(table->id, ChatPoseTable::FILE_ID);
    EXPECT_EQ(table->chat_pose_hash,
              (HashMap<std::string, std::string>{{"*wave*", "Wave"}}));
    EXPECT_EQ(table->chat_emote_hash,
              (HashMap<std::string, ChatEmoteData>{{"Wave", {"You wave.", "waves."}}}));
  }
}

TEST(ChatPoseTable, EmptyTablesAndStrippedZerosAndRepeatedKeys) {
  auto empty = decode(test::hex("07 00 00 0E  00 00 00 00  00 00 00 00"));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->id, 0x0E000007u);
  EXPECT_TRUE(empty->chat_pose_hash.empty() && empty->chat_emote_hash.empty());

  test::Bytes b;
  // The pose table here has two entries and bucket count 0. The first key's length of 8 covers
  // "Wave" plus four zero bytes, running from offset 8 to 18 and aligned to 20. The second entry
  // repeats that key with value "b".
  b.u32(0x0E000007).u16(2).u16(0);
  b.u16(8).ascii("Wave").zeros(4).align(4);  // trailing zeros inside the length are dropped
  b.u16(1).ascii("a").zeros(1);
  b.u16(4).ascii("Wave").align(4);
  b.u16(1).ascii("b").zeros(1);  // the later value wins
  b.u16(0).u16(0);
  const auto bytes = b.take();
  auto table = decode(bytes);
  ASSERT_TRUE(table) << table.error().to_string();
  EXPECT_EQ(table->chat_pose_hash, (HashMap<std::string, std::string>{{"Wave", "b"}}));
}

TEST(ChatPoseTable, FailuresNameWhereTheyHappenedAndRewind) {
  const auto bytes = wave_table();
  struct Case {
    std::size_t cut;
    std::vector<std::string> context;
  };
  const std::vector<std::string> pose = {"chat_pose_hash in ChatPoseTable"};
  const std::vector<std::string> emote = {"chat_emote_hash in ChatPoseTable"};
  // Cut offsets in the 56-byte record: 3 is inside the id and 6 is inside the pose bucket count.
  // 12 and 21 fall in the pose key and value text, and 17 in the value's length. 26 is inside the
  // emote bucket count, 30 in the emote key, 40 in my_emote's text, 49 in other_emote's length and
  // 55 in its text. Pose-entry failures name only the table field, while emote value failures put
  // their ChatEmoteData field first.
  const Case cases[] = {
      {3, {"id in ChatPoseTable"}},
      {6, pose},  // the bucket count must be present
      {12, pose},
      {17, pose},
      {21, pose},
      {26, emote},
      {30, emote},
      {40, {"my_emote in ChatEmoteData", "chat_emote_hash in ChatPoseTable"}},
      {49, {"other_emote in ChatEmoteData", "chat_emote_hash in ChatPoseTable"}},
      {55, {"other_emote in ChatEmoteData", "chat_emote_hash in ChatPoseTable"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cut);
    test::expect_cut_short(bytes, c.cut, ChatPoseTable::read, c.context, 0);
  }
  // Padding is never required: the last text may end where the record ends.
  auto unpadded = bytes;
  // Keeping the first 48 bytes drops other_emote. The 7-byte string that follows (length 5, then
  // "wave.") makes a 55-byte record, one byte short of the next four-byte boundary.
  unpadded.resize(48);
  test::Bytes tail;
  tail.u16(5).ascii("wave.");  // ends at 55, its padding byte absent
  unpadded.insert(unpadded.end(), tail.bytes().begin(), tail.bytes().end());
  auto table = decode(unpadded);
  ASSERT_TRUE(table) << table.error().to_string();
  EXPECT_EQ(table->chat_emote_hash.at("Wave").other_emote, "wave.");
}

}  // namespace
}  // namespace quarnell::dat
