/*
 * Tests the SetupModel decoder and writer against kModel, a hand-built record that fills every
 * list, map and optional field, and against small variants of it. The section offsets below are
 * summed from field sizes, so any edit to the fixture must keep them in step; the first test
 * asserts the total. Decoding, byte-exact packing, map ordering, flag-gated lists, rejected
 * counts, truncation positions and contexts, pruning and trailing ids are each checked against
 * these bytes.
 */
#include "quarnell/dat/file_type/setup_model.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>

#include "support/bytes.hpp"
#include "support/records.hpp"

namespace quarnell::dat {
namespace {

using test::Bytes;
using test::hex;
using test::written;

using ByteList = std::vector<std::uint8_t>;

// A frame at (x, 0, 0) with the identity orientation.
ByteList frame_at(float x) { return Bytes().f32(x).zeros(8).f32(1.0f).zeros(12).take(); }

// Signed key, part id, then a 28-byte frame whose x equals the part id: 36 bytes.
ByteList location(std::int32_t key, std::uint32_t part_id) {
  return Bytes().i32(key).u32(part_id).raw(frame_at(static_cast<float>(part_id))).take();
}

// Key, frame, color, then intensity, falloff and cone angle 1, 2 and 3: 48 bytes, of which the 44
// after the key are the LightInfo.
ByteList light(std::int32_t key, std::uint32_t color) {
  return Bytes().i32(key).raw(frame_at(0.5f)).u32(color).f32(1.0f).f32(2.0f).f32(3.0f).take();
}

// clang-format off
// Two parts; unnamed flag bit 0x100 beside both list bits; every map keyed -1, then larger keys.
const ByteList kModel = Bytes()
                            // id, flags, two parts, their parent indexes and default scales
                            .hex("10 00 00 02  03 01 00 00  02 00 00 00")
                            .hex("01 00 00 01  02 00 00 01  FF FF FF FF  00 00 00 00")
                            .f32(1.0f).f32(1.0f).f32(1.0f).f32(2.0f).f32(2.0f).f32(2.0f)
                            // first_locations, then second_locations
                            .u32(2).raw(location(-1, 7)).raw(location(3, 8))
                            .u32(1).raw(location(0, 9))
                            // two placement poses, the first with a replace-object hook
                            .i32(2)
                            .i32(-1).raw(frame_at(1.0f)).raw(frame_at(2.0f))
                            .u32(1).hex("05 00 00 00  00 00 00 00  07 34 12 00")
                            .i32(0x65).raw(frame_at(3.0f)).raw(frame_at(4.0f)).u32(0)
                            // one cylinder, then one sphere
                            .u32(1).f32(0.0f).f32(0.0f).f32(0.5f).f32(0.25f).f32(2.0f)
                            .u32(1).f32(0.0f).f32(0.0f).f32(1.0f).f32(1.5f)
                            // height, radius, the two unknown floats, sorting and selection spheres
                            .f32(2.0f).f32(0.75f).f32(0.1f).f32(0.2f)
                            .zeros(12).f32(3.0f)
                            .zeros(12).f32(4.0f)
                            // two lights, then the trailing identifiers, two of them present
                            .u32(2).raw(light(-7, 0xFF00FF00)).raw(light(1, 0xFFFFFFFF))
                            .hex("00 00 00 00  01 00 00 0A  00 00 00 00  00 00 00 00  23 01 00 0E")
                            .take();
// clang-format on

// Offsets of kModel's parts, for the truncation table.
constexpr std::size_t kFirstLocationsAt = 12 + 8 + 8 + 24;
// Both location lists: a count, two 36-byte locations, a count and one location, so 52 + 116 =
// 168.
constexpr std::size_t kPlacementsAt = kFirstLocationsAt + 4 + 2 * 36 + 4 + 36;
// The first pose carries a 12-byte hook (type, a zero word, four payload bytes) and the second
// none: 168 + 144 = 312.
constexpr std::size_t kCylindersAt = kPlacementsAt + 4 + (4 + 56 + 4 + 12) + (4 + 56 + 4);
// One 20-byte cylinder and one 16-byte sphere, each behind its count: 312 + 44 = 356.
constexpr std::size_t kFloatsAt = kCylindersAt + 4 + 20 + 4 + 16;
// Four floats, then the sorting and selection spheres: 356 + 48 = 404.
constexpr std::size_t kLightsAt = kFloatsAt + 16 + 32;
// Two 48-byte lights after their count: 404 + 100 = 504. Five 4-byte trailing ids bring the total
// to 524.
constexpr std::size_t kTrailersAt = kLightsAt + 4 + 2 * 48;

constexpr auto unpacked = &test::unpacked_whole<SetupModel>;

// Besides decoding, both pack() and written() must reproduce kModel byte for byte.
TEST(SetupModel, DecodesEveryPartAndPacksItBack) {
  ASSERT_EQ(kModel.size(), kTrailersAt + 20);
  const SetupModel model = unpacked(kModel);
  EXPECT_EQ(model.id, 0x02000010u);
  // 0x103 keeps the unnamed 0x100 bit next to the two list bits.
  EXPECT_EQ(model.flags, 0x103u);
  EXPECT_EQ(model.parts, (std::vector<std::uint32_t>{0x01000001, 0x01000002}));
  EXPECT_EQ(model.parent_indexes, (std::vector<std::uint32_t>{0xFFFFFFFF, 0}));
  EXPECT_EQ(model.default_scales[1], (Vector3{2.0f, 2.0f, 2.0f}));
  // Map keys are signed: the stored FF FF FF FF becomes key -1.
  EXPECT_EQ(model.first_locations.at(-1).part_id, 7u);
  EXPECT_EQ(model.first_locations.at(3).frame.origin.x, 8.0f);
  EXPECT_EQ(model.second_locations.size(), 1u);
  ASSERT_EQ(model.placement_frames.size(), 2u);
  const AnimationFrame& pose = model.placement_frames.at(-1).animation_frame;
  EXPECT_EQ(pose.frames.size(), 2u);
  ASSERT_EQ(pose.hooks.size(), 1u);
  // Only the four payload bytes are kept; the type word 5 and the zero word before them are not
  // part of payload.
  EXPECT_EQ(pose.hooks[0].payload, hex("07 34 12 00"));
  EXPECT_EQ(model.cyl_spheres, (std::vector<CylSphere>{{{0.0f, 0.0f, 0.5f}, 0.25f, 2.0f}}));
  EXPECT_EQ(model.spheres.size(), 1u);
  EXPECT_EQ(model.height, 2.0f);
  EXPECT_EQ(model.radius, 0.75f);
  EXPECT_EQ(model.unknown_float_2, 0.2f);
  EXPECT_EQ(model.selection_sphere.radius, 4.0f);
  EXPECT_EQ(model.lights.at(-7).color, 0xFF00FF00u);
  EXPECT_EQ(model.lights.at(1).cone_angle, 3.0f);
  using Trailers = std::array<std::optional<std::uint32_t>, 5>;
  // A zero word reads as absent, so only the second and fifth of the five ids are present.
  EXPECT_EQ(model.trailer_ids,
            (Trailers{std::nullopt, 0x0A000001, std::nullopt, std::nullopt, 0x0E000123}));
  EXPECT_EQ(model.pack().value(), kModel);
  EXPECT_EQ(written(model), kModel);
}

// Every empty list is still written as a zero count, and flags 0 means the single part gets no
// parent index or scale: 8 + 8 + 12 + 8 + 16 + 32 + 4 + 20 = 108.
TEST(SetupModel, PacksTheSmallModelIn108Bytes) {
  SetupModel model;
  model.id = 0x02000002;
  model.parts = {0};
  model.height = 1.0f;
  model.radius = 1.0f;
  model.unknown_float_1 = 0.1f;
  model.unknown_float_2 = 0.1f;
  model.sorting_sphere = {{0.0f, 0.0f, 0.0f}, 1.0f};
  model.selection_sphere = {{0.0f, 0.0f, 0.0f}, 1.0f};
  model.trailer_ids[4] = 0x0E000123;
  const ByteList expected = hex(R"(
    02 00 00 02  00 00 00 00              # id, flags
    01 00 00 00  00 00 00 00              # one part, 0
    00 00 00 00  00 00 00 00  00 00 00 00 # locations, locations, placements
    00 00 00 00  00 00 00 00              # cylinders, spheres
    00 00 80 3F  00 00 80 3F  CD CC CC 3D  CD CC CC 3D  # height, radius, unknown floats
    00 00 00 00  00 00 00 00  00 00 00 00  00 00 80 3F  # sorting sphere
    00 00 00 00  00 00 00 00  00 00 00 00  00 00 80 3F  # selection sphere
    00 00 00 00                           # lights
    00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00  23 01 00 0E  # trailing ids
  )");
  ASSERT_EQ(expected.size(), 108u);
  EXPECT_EQ(model.pack().value(), expected);
  // The reverse direction: the same bytes decode back to an equal model.
  EXPECT_EQ(unpacked(expected), model);
}

TEST(SetupModel, MapsAreWrittenInAscendingSignedKeysAndRepeatsKeepTheLater) {
  // first_locations stored with keys 5, -1, 0 and 5 again; written -1, 0, 5 with the later 5.
  ByteList stored = Bytes()
                        .u32(0x02000003)
                        .u32(0)
                        .u32(0)
                        .u32(4)
                        .raw(location(5, 1))
                        .raw(location(-1, 2))
                        .raw(location(0, 3))
                        .raw(location(5, 4))
                        .zeros(4 + 4 + 4 + 4 + 16 + 32 + 4 + 20)
                        .take();
  const ByteList expected = Bytes()
                                .u32(0x02000003)
                                .u32(0)
                                .u32(0)
                                .u32(3)
                                .raw(location(-1, 2))
                                .raw(location(0, 3))
                                .raw(location(5, 4))
                                .zeros(4 + 4 + 4 + 4 + 16 + 32 + 4 + 20)
                                .take();
  const SetupModel model = unpacked(stored);
  EXPECT_EQ(model.first_locations.size(), 3u);
  EXPECT_EQ(model.first_locations.at(5).part_id, 4u);
  // The written count is 3, not the stored 4, so the packed record is one 36-byte location shorter
  // than the stored one.
  EXPECT_EQ(model.pack().value(), expected);
}

TEST(SetupModel, FlagBitsFollowThePartCount) {
  // Parent indexes and scales flagged, no parts: nothing is read for them.
  const ByteList bytes = Bytes().u32(0x02000004).u32(0xF3).u32(0).zeros(92).take();
  const SetupModel model = unpacked(bytes);
  EXPECT_TRUE(model.parent_indexes.empty());
  EXPECT_TRUE(model.default_scales.empty());
  // Flags 0xF3 are written back unchanged, including bits that announce lists for which nothing
  // was read.
  EXPECT_EQ(model.pack().value(), bytes);
}

// The placement count is read as signed, so 0xFFFFFFFF is -1. It is rejected with the position
// just past the count and the model id in hex in the message.
TEST(SetupModel, RefusesANegativePlacementCount) {
  const ByteList fixture = Bytes().raw(kModel).put_u32_at(kPlacementsAt, 0xFFFFFFFF).take();
  Reader r(fixture);
  const auto model = SetupModel::unpack(r);
  ASSERT_FALSE(model);
  EXPECT_EQ(model.error().kind(), RecordError::Kind::Rejected);
  EXPECT_EQ(model.error().position(), kPlacementsAt + 4);
  EXPECT_EQ(model.error().message(), "SetupModel 0x02000010 declared negative placement count -1");
}

TEST(SetupModel, HookErrorsInAPlacementPassThroughUnchanged) {
  // The hook of the first placement pose, type 5, becomes type 27.
  const std::size_t hook_at = kPlacementsAt + 4 + 4 + 56 + 4;
  const ByteList fixture = Bytes().raw(kModel).put_u32_at(hook_at, 27).take();
  Reader r(fixture);
  const auto model = SetupModel::unpack(r);
  ASSERT_FALSE(model);
  // The hook's error reaches the caller with no SetupModel context added, placed 8 bytes past the
  // type word.
  EXPECT_EQ(model.error().to_string(),
            fmt::format("Unsupported AnimationHook type: 0x0000001B at 0x{:x}", hook_at + 8));
}

TEST(SetupModel, TruncationAtEachField) {
  // Each row names a field, the byte offset at which the record is cut, and the expected context,
  // innermost field first. For example, scale at 28 + 16 = 44 is the y of the second default
  // scale, since scales start at 28 and take 12 bytes each.
  const test::CutShort rows[] = {
      {"id", 0, {}},
      {"part count", 8, {}},
      {"part", 16, {}},
      {"parent index", 20, {}},
      {"scale", 28 + 16, {"y in Vector3"}},
      {"location count", kFirstLocationsAt, {}},
      {"location key", kFirstLocationsAt + 4, {}},
      {"location part_id", kFirstLocationsAt + 8, {"part_id in LocationType"}},
      {"location frame",
       kFirstLocationsAt + 8 + 4 + 12,
       {"w in Quaternion", "orientation in Frame", "frame in LocationType"}},
      {"placement count", kPlacementsAt + 1, {}},
      {"placement frame", kPlacementsAt + 8 + 28, {"x in Vector3", "origin in Frame"}},
      {"placement hook count", kPlacementsAt + 8 + 56, {}},
      {"placement hook", kPlacementsAt + 8 + 56 + 4 + 10, {}},
      {"cylinder count", kCylindersAt, {}},
      {"cylinder radius", kCylindersAt + 4 + 12, {"radius in CylSphere"}},
      {"cylinder height", kCylindersAt + 4 + 16, {"height in CylSphere"}},
      {"sphere", kCylindersAt + 4 + 20 + 4 + 12, {"radius in Sphere"}},
      {"height", kFloatsAt, {}},
      {"unknown_float_2", kFloatsAt + 12, {}},
      {"sorting sphere", kFloatsAt + 16, {"x in Vector3", "center in Sphere"}},
      {"selection sphere", kFloatsAt + 16 + 16 + 12, {"radius in Sphere"}},
      {"light count", kLightsAt, {}},
      {"light frame",
       kLightsAt + 8,
       {"x in Vector3", "origin in Frame", "viewer_space_location in LightInfo"}},
      {"light color", kLightsAt + 8 + 28, {"color in LightInfo"}},
      {"light intensity", kLightsAt + 8 + 32, {"intensity in LightInfo"}},
      {"light falloff", kLightsAt + 8 + 36, {"falloff in LightInfo"}},
      {"light cone angle", kLightsAt + 8 + 40, {"cone_angle in LightInfo"}},
      {"first trailing id", kTrailersAt, {}},
      {"last trailing id", kModel.size() - 1, {}},
  };
  test::expect_each_cut_short(
      kModel, [](Reader& r) { return SetupModel::unpack(r); }, rows);
}

TEST(SetupModel, DeclaredPartsRewindToTheirStart) {
  // A light cut in its falloff goes back to the light's first byte, after its key.
  Reader r(std::span<const std::uint8_t>(kModel).first(kLightsAt + 8 + 38));
  r.seek(kLightsAt + 8);
  ASSERT_FALSE(LightInfo::read(r));
  // A failed LightInfo::read puts the reader back at the light's first byte, not where the read
  // stopped.
  EXPECT_EQ(r.pos(), kLightsAt + 8);
}

TEST(SetupModel, PruningRemovesTheLights) {
  SetupModel model;
  model.id = 0x02000001;
  model.parts = {0, 1};
  model.lights[1] = LightInfo{{}, 0xFFFFFFFF, 1.0f, 1.0f, 1.0f};
  // prune empties lights; the packed record then holds a zero light count, and parts survive the
  // round trip.
  model.prune();
  EXPECT_TRUE(model.lights.empty());
  const SetupModel reread = unpacked(model.pack().value());
  EXPECT_TRUE(reread.lights.empty());
  EXPECT_EQ(reread.parts, (std::vector<std::uint32_t>{0, 1}));

  SetupModel full = unpacked(kModel);
  full.prune();
  // Pruning kModel removes exactly its two 48-byte lights; no other section changes size.
  EXPECT_EQ(full.pack().value().size(), kModel.size() - 2 * 48);
}

TEST(SetupModel, AbsentAndZeroTrailingIdentifiersAreOneForm) {
  SetupModel model = unpacked(kModel);
  model.trailer_ids[1] = 0;  // a present zero writes as 0 and reads back absent
  const SetupModel reread = unpacked(model.pack().value());
  // A model holding a present zero therefore does not come back equal after a round trip.
  EXPECT_FALSE(reread.trailer_ids[1]);
}

// Each case edits a copy of the decoded kModel so that a list contradicts the count the writer
// would store. pack must refuse with Rejected and a message giving both numbers; the counts follow
// the part count and the flag bits, as clearing 0x1 turns 2 into 0.
TEST(SetupModel, WriterRefusesListsThePartCountContradicts) {
  const SetupModel model = unpacked(kModel);
  struct Case {
    const char* name;
    std::function<void(SetupModel&)> change;
    std::string message;
  };
  const Case cases[] = {
      {"a parent index short", [](SetupModel& m) { m.parent_indexes.pop_back(); },
       "SetupModel stores a count of 2 but holds 1 parent_indexes"},
      {"parent indexes without their flag", [](SetupModel& m) { m.flags = 0x102; },
       "SetupModel stores a count of 0 but holds 2 parent_indexes"},
      {"a scale too many", [](SetupModel& m) { m.default_scales.push_back({}); },
       "SetupModel stores a count of 2 but holds 3 default_scales"},
      {"a pose short of a frame",
       [](SetupModel& m) { m.placement_frames.at(0x65).animation_frame.frames.pop_back(); },
       "SetupModel stores a count of 2 but holds 1 frames in a placement pose"},
      {"a hook that would not read back",
       [](SetupModel& m) { m.placement_frames.at(-1).animation_frame.hooks[0].payload.pop_back(); },
       "AnimationHook of type 5 holds 3 payload bytes but its type stores 4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy per case keeps each edit from leaking into the next.
    SetupModel changed = model;
    c.change(changed);
    const auto packed = changed.pack();
    ASSERT_FALSE(packed);
    EXPECT_EQ(packed.error().kind(), RecordError::Kind::Rejected);
    EXPECT_EQ(packed.error().message(), c.message);
  }
}

}  // namespace
}  // namespace quarnell::dat
