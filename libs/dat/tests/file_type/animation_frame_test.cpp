/*
 * Tests reading and writing AnimationHook and AnimationFrame. A frame is a list of 28-byte part
 * frames (origin, then orientation w, x, y, z) followed by a word counting hooks. Each hook is a
 * type word, a second word and a payload whose size the type fixes. In these cases the type 5
 * payload grows from 4 to 8 bytes when its first part word has the high bit set, and the alignment
 * bytes that pad a hook to a multiple of 4 from its own start belong to the payload. Decoded
 * values must write back byte for byte, truncation must fail with only part-frame field context,
 * and unsupported or mis-sized hooks are rejected on both sides.
 */
#include "quarnell/dat/file_type/animation_frame.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "support/bytes.hpp"
#include "support/records.hpp"

namespace quarnell::dat {
namespace {

using test::Bytes;
using test::hex;
using test::written;

using ByteList = std::vector<std::uint8_t>;

const ByteList kFrame = hex(R"(
  00 00 80 3F  00 00 00 40  00 00 40 40               # origin (1, 2, 3)
  00 00 80 3F  00 00 00 00  00 00 00 00  00 00 00 00  # orientation (1, 0, 0, 0)
)");

// Two parts, two hooks: a sound hook (type 1) and an extended replace-object hook.
const ByteList kTwoPartFrame = Bytes()
                                   .raw(kFrame)
                                   .raw(kFrame)
                                   .hex(R"(
  02 00 00 00                          # hook count
  01 00 00 00  FF FF FF FF  34 12 00 0A  # type 1, second word, 4 payload bytes
  05 00 00 00  01 00 00 00  09 01 80 45 23 00 00 00  # type 5, extended part word
)")
                                   .take();

// Each case is exactly one hook, and the payload checked is everything after its first 8 bytes.
// Fixed sizes run from 0 (types 0, 4 and 17) up to 40 (type 26).
TEST(AnimationHook, DecodesEachPayloadSizeAndWritesItBack) {
  struct Case {
    const char* name;
    ByteList bytes;  // exactly one hook
    std::uint32_t hook_type;
    std::uint32_t second_word;
  };
  // In the hex strings `|` marks where the type 5 alignment begins. A compact hook is 8+3 = 11
  // bytes and pads to 12. An extended hook with part words 0x8001 and 0x2345 is 8+5 = 13 bytes and
  // pads to 16.
  const Case cases[] = {
      {"compact replace-object", hex("05 00 00 00  FF FF FF FF  03 42 42 | 00"), 5, 0xFFFFFFFF},
      {"compact part word 0x1234", hex("05 00 00 00  00 00 00 00  07 34 12 | 00"), 5, 0},
      {"extended part word", hex("05 00 00 00  01 00 00 00  09 01 80 45 23 | 00 00 00"), 5, 1},
      {"alignment bytes kept as they stand", hex("05 00 00 00  00 00 00 00  07 34 12 | A5"), 5, 0},
      {"type 0 is empty", hex("00 00 00 00  07 00 00 00"), 0, 7},
      {"type 4 is empty", hex("04 00 00 00  07 00 00 00"), 4, 7},
      {"type 17 is empty", hex("11 00 00 00  07 00 00 00"), 17, 7},
      {"type 12 has 8 bytes", Bytes().u32(12).u32(0).fill(8, 0xC1).take(), 12, 0},
      {"type 24 has 12 bytes", Bytes().u32(24).u32(0).fill(12, 0xC1).take(), 24, 0},
      {"type 21 has 16 bytes", Bytes().u32(21).u32(0).fill(16, 0xC1).take(), 21, 0},
      {"type 3 has 28 bytes", Bytes().u32(3).u32(2).fill(28, 0xC1).take(), 3, 2},
      {"type 26 has 40 bytes", Bytes().u32(26).u32(3).fill(40, 0xC1).take(), 26, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The trailing 0xEE must stay unread, so the position check shows the reader stops exactly at
    // the hook's last byte.
    const ByteList input = Bytes().raw(c.bytes).hex("EE").take();  // a byte of what follows
    Reader r(input);
    const AnimationHook hook = AnimationHook::read(r).value();
    EXPECT_EQ(r.pos(), c.bytes.size());
    EXPECT_EQ(hook.hook_type, c.hook_type);
    EXPECT_EQ(hook.second_word, c.second_word);
    EXPECT_EQ(hook.payload, ByteList(c.bytes.begin() + 8, c.bytes.end()));
    // Writing must give back the input unchanged, including an alignment byte that isn't zero, as
    // in the A5 case.
    EXPECT_EQ(written(hook), c.bytes);
  }
}

TEST(AnimationHook, AlignsFromItsOwnFirstByte) {
  // The hook starts at buffer position 6: its one alignment byte brings it to 12 bytes, position
  // 18, where buffer-relative alignment would have stopped at 16.
  const auto bytes = Bytes().zeros(6).hex("05 00 00 00  00 00 00 00  07 34 12  00").zeros(4).take();
  // The reader begins at offset 6, the hook's first byte, so alignment is measured from there.
  Reader r(bytes, 6);
  const AnimationHook hook = AnimationHook::read(r).value();
  EXPECT_EQ(r.pos(), 18u);
  EXPECT_EQ(hook.payload, hex("07 34 12 00"));
}

// The hook starts at 4, and the error comes only after both words are read, at 12 (0xc). The type
// prints as eight uppercase hex digits.
TEST(AnimationHook, RefusesUnsupportedTypesAfterTheSecondWord) {
  for (const auto& [type, message] :
       {std::pair<std::uint32_t, const char*>{27,
                                              "Unsupported AnimationHook type: 0x0000001B at 0xc"},
        {0xFFFFFFFF, "Unsupported AnimationHook type: 0xFFFFFFFF at 0xc"}}) {
    SCOPED_TRACE(type);
    const auto bytes = Bytes().zeros(4).u32(type).u32(0).zeros(40).take();
    Reader r(bytes, 4);
    const auto hook = AnimationHook::read(r);
    ASSERT_FALSE(hook);
    EXPECT_EQ(hook.error().kind(), RecordError::Kind::Rejected);
    EXPECT_EQ(hook.error().position(), 12u);
    EXPECT_EQ(hook.error().to_string(), message);
  }
}

// The part count comes from the caller. With 2, the reader takes 56 bytes of part frames and the
// hook count, then a 12-byte type 1 hook and a 16-byte type 5 hook: 88 bytes in all.
TEST(AnimationFrame, DecodesPartsAndHooksAndWritesThemBack) {
  Reader r(kTwoPartFrame);
  const AnimationFrame frame = AnimationFrame::read(r, 2).value();
  EXPECT_EQ(r.pos(), kTwoPartFrame.size());
  ASSERT_EQ(frame.frames.size(), 2u);
  EXPECT_EQ(frame.frames[1].origin, (Vector3{1.0f, 2.0f, 3.0f}));
  ASSERT_EQ(frame.hooks.size(), 2u);
  EXPECT_EQ(frame.hooks[0].payload, hex("34 12 00 0A"));
  EXPECT_EQ(frame.hooks[1].payload, hex("09 01 80 45 23 00 00 00"));
  EXPECT_EQ(written(frame), kTwoPartFrame);

  // A placement pose is stored exactly as its frame.
  Reader pr(kTwoPartFrame);
  // Given the same part count, a placement reads the same bytes and holds the result as its
  // animation_frame.
  const PlacementType placement = PlacementType::read(pr, 2).value();
  EXPECT_EQ(placement.animation_frame, frame);
  EXPECT_EQ(written(placement), kTwoPartFrame);
}

// With no parts the first word is the hook count, so reading stops at 4 and leaves the EE unread.
TEST(AnimationFrame, WithoutPartsGoesStraightToTheHookCount) {
  const auto bytes = hex("00 00 00 00  EE");
  Reader r(bytes);
  const AnimationFrame frame = AnimationFrame::read(r, 0).value();
  EXPECT_EQ(r.pos(), 4u);
  EXPECT_TRUE(frame.frames.empty());
  EXPECT_TRUE(frame.hooks.empty());
  EXPECT_EQ(written(frame), hex("00 00 00 00"));
}

// Each case cuts `bytes` to `cut` bytes and expects the read to fail short. `context` names the
// fields only when the cut falls in a part frame; cuts inside hooks add none.
TEST(AnimationFrame, TruncationAtEachField) {
  struct Case {
    const char* name;
    std::function<RecordResult<void>(Reader&)> read;
    const ByteList& bytes;
    std::size_t cut;
    std::vector<std::string> context;
  };
  // These wrappers drop the decoded value so hooks and frames fit one std::function type. QN_TRY
  // returns the error early.
  const auto hook = [](Reader& r) -> RecordResult<void> {
    QN_TRY(AnimationHook::read(r));
    return {};
  };
  const auto frame = [](Reader& r) -> RecordResult<void> {
    QN_TRY(AnimationFrame::read(r, 2));
    return {};
  };
  const ByteList compact = hex("05 00 00 00  00 00 00 00  07 34 12  00");
  const ByteList extended = hex("05 00 00 00  01 00 00 00  09 01 80 45 23  00 00 00");
  // Type 13 carries a 40-byte payload, so cutting at 47 leaves the hook one byte short.
  const ByteList sized = Bytes().u32(13).u32(0).fill(40, 1).take();
  // Two 28-byte frames and the 4-byte hook count put the first hook at 60, so a cut at 65 lands
  // inside its second word.
  const std::size_t hooks_at = 2 * 28 + 4;
  // The second frame starts at 28 and its orientation at 40. w and x fill bytes 40 to 47, so a cut
  // at 48 is reported in y.
  const Case cases[] = {
      {"hook type", hook, compact, 3, {}},
      {"second word", hook, compact, 4, {}},
      {"fixed payload", hook, sized, 47, {}},
      {"replace-object first byte", hook, compact, 8, {}},
      {"replace-object part word", hook, compact, 9, {}},
      {"replace-object alignment", hook, compact, 11, {}},
      {"between the part words", hook, extended, 11, {}},
      {"second part word", hook, extended, 12, {}},
      {"extended alignment", hook, extended, 15, {}},
      {"first frame", frame, kTwoPartFrame, 0, {"x in Vector3", "origin in Frame"}},
      {"second frame orientation",
       frame,
       kTwoPartFrame,
       28 + 20,
       {"y in Quaternion", "orientation in Frame"}},
      {"hook count", frame, kTwoPartFrame, 2 * 28 + 3, {}},
      {"first hook", frame, kTwoPartFrame, hooks_at + 5, {}},
      {"last hook", frame, kTwoPartFrame, kTwoPartFrame.size() - 1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::expect_cut_short(c.bytes, c.cut, c.read, c.context);
  }
}

// The count sits at 28, type 99 at 32 and the second word at 36, so the error comes at 0x28 = 40
// with no frame context added.
TEST(AnimationFrame, HookErrorsPassThroughUnchanged) {
  const auto bytes = Bytes().raw(kFrame).u32(1).u32(99).u32(0).take();
  Reader r(bytes);
  const auto frame = AnimationFrame::read(r, 1);
  ASSERT_FALSE(frame);
  EXPECT_EQ(frame.error().to_string(), "Unsupported AnimationHook type: 0x00000063 at 0x28");
}

// A word written first puts the writer at 4, so every refusal reports 0x4, where the hook would
// start. The writer compares the payload length, alignment included, with what its type would
// consume on reading.
TEST(AnimationHook, WriterRefusesHooksThatWouldNotReadBack) {
  struct Case {
    const char* name;
    AnimationHook hook;
    std::string message;
  };
  // 0x9234 has its high bit set, so reading back would expect the 8-byte extended form.
  const Case cases[] = {
      {"unsupported type", {27, 0, {}}, "Unsupported AnimationHook type: 0x0000001B at 0x4"},
      {"payload too short",
       {1, 0, {1, 2}},
       "AnimationHook of type 1 holds 2 payload bytes but its type stores 4 at 0x4"},
      {"alignment missing",
       {5, 0, {7, 0x34, 0x12}},
       "AnimationHook of type 5 holds 3 payload bytes but its type stores 4 at 0x4"},
      {"extended part word in a compact payload",
       {5, 0, {7, 0x34, 0x92, 0}},
       "AnimationHook of type 5 holds 4 payload bytes but its type stores 8 at 0x4"},
      {"empty type with a payload",
       {17, 0, {0, 0, 0, 0}},
       "AnimationHook of type 17 holds 4 payload bytes but its type stores 0 at 0x4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Writer w;
    w.u32(0);  // the record before
    const auto result = c.hook.write(w);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), RecordError::Kind::Rejected);
    EXPECT_EQ(result.error().to_string(), c.message);
  }
}

}  // namespace
}  // namespace quarnell::dat
