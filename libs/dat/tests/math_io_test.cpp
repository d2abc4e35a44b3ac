/*
 * Checks the binary forms of Vector3, Quaternion, Sphere and Plane. Each value is read from
 * consecutive 32-bit floats in field order and written back to the same bytes. A short input fails
 * with the path of the field where it ran out and leaves the reader at its start. debug_string
 * gives a nested, struct-like text. The written helper pairs a value with its writer function, so
 * one round-trip check serves all four types.
 */
#include "quarnell/dat/math_io.hpp"

#include <gtest/gtest.h>

#include "support/bytes.hpp"

namespace quarnell::dat {
namespace {

// Writes value with the given writer function, marks the test failed if the write fails, and
// returns the bytes written so far.
template <class T>
std::vector<std::uint8_t> written(const T& value, RecordResult<void> (*write)(Writer&, const T&)) {
  Writer w;
  EXPECT_TRUE(write(w, value));
  return std::move(w).take();
}

TEST(MathIo, ValuesReadAndWriteInDeclarationOrder) {
  const auto vec_bytes = test::hex("00 00 80 3f | 00 00 00 40 | 00 00 40 40");
  Reader vr(vec_bytes);
  const Vector3 v = read_vector3(vr).value();
  EXPECT_EQ(v, (Vector3{1.0f, 2.0f, 3.0f}));
  EXPECT_EQ(written(v, write_vector3), vec_bytes);

  const auto quat_bytes = test::hex("00 00 80 3f | 00 00 00 00 | 00 00 00 00 | 00 00 00 00");
  Reader qr(quat_bytes);
  const Quaternion q = read_quaternion(qr).value();
  EXPECT_EQ(q, (Quaternion{1.0f, 0.0f, 0.0f, 0.0f}));  // w first
  EXPECT_EQ(written(q, write_quaternion), quat_bytes);

  // The sphere's three center floats come first, then the radius.
  const auto sphere_bytes = test::hex("00 00 00 00 | 00 00 20 41 | 00 00 00 00 | 00 00 a0 41");
  Reader sr(sphere_bytes);
  EXPECT_EQ(read_sphere(sr).value(), (Sphere{{0.0f, 10.0f, 0.0f}, 20.0f}));
  EXPECT_EQ(written(Sphere{{0.0f, 10.0f, 0.0f}, 20.0f}, write_sphere), sphere_bytes);

  const auto plane_bytes = test::hex("00 00 00 00 | 00 00 80 3f | 00 00 00 00 | 00 00 20 c1");
  Reader pr(plane_bytes);
  EXPECT_EQ(read_plane(pr).value(), (Plane{{0.0f, 1.0f, 0.0f}, -10.0f}));
  EXPECT_EQ(written(Plane{{0.0f, 1.0f, 0.0f}, -10.0f}, write_plane), plane_bytes);
}

// The bytes are compared rather than the floats, because a NaN never equals itself and -0.0 equals
// 0.0; only a byte match proves that every bit pattern survived.
TEST(MathIo, NanPayloadsAndNegativeZeroSurvive) {
  const auto bytes = test::hex("01 00 c0 7f | 00 00 00 80 | ff ff ff ff");
  Reader r(bytes);
  EXPECT_EQ(written(read_vector3(r).value(), write_vector3), bytes);
}

TEST(MathIo, TruncationNamesTheFieldsAndRewinds) {
  struct Case {
    std::string name;
    std::vector<std::uint8_t> bytes;
    RecordResult<void> (*read)(Reader&);
    std::vector<std::string> frames;  // "Type.field", innermost first
  };
  // Each cut ends inside the named field. Eleven bytes stop one short of z at 8..12, three bytes
  // cannot hold w at 0..4, six bytes fall inside the normal's y at 4..8, and thirteen bytes fall
  // inside the radius at 12..16.
  const Case cases[] = {
      {"vector3 cut in z", std::vector<std::uint8_t>(11, 0),
       [](Reader& r) -> RecordResult<void> { QN_TRY(read_vector3(r)); return {}; },
       {"Vector3.z"}},
      {"quaternion cut in w", std::vector<std::uint8_t>(3, 0),
       [](Reader& r) -> RecordResult<void> { QN_TRY(read_quaternion(r)); return {}; },
       {"Quaternion.w"}},
      {"plane cut in normal y", std::vector<std::uint8_t>(6, 0),
       [](Reader& r) -> RecordResult<void> { QN_TRY(read_plane(r)); return {}; },
       {"Vector3.y", "Plane.normal"}},
      {"sphere cut in radius", std::vector<std::uint8_t>(13, 0),
       [](Reader& r) -> RecordResult<void> { QN_TRY(read_sphere(r)); return {}; },
       {"Sphere.radius"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reader r(c.bytes);
    auto result = c.read(r);
    ASSERT_FALSE(result);
    // The root is the reader's end-of-input text; the frames above it add the field path.
    EXPECT_EQ(result.error().root().to_string(), "failed to fill whole buffer");
    std::vector<std::string> frames;
    for (const auto& f : result.error().frames()) frames.push_back(f.type + "." + f.field);
    EXPECT_EQ(frames, c.frames);
    // The plane case has read x fully before failing, yet the cursor must still be 0: the whole
    // value is rewound, not just the last field.
    EXPECT_EQ(r.pos(), 0u);
  }
}

TEST(MathIo, DiagnosticForms) {
  // Floats print in shortest form (1, not 1.0), and a nested value prints with its own type name.
  EXPECT_EQ(common::debug_string(Quaternion{1.0f, 0.0f, 0.5f, -2.0f}),
            "Quaternion { w: 1, x: 0, y: 0.5, z: -2 }");
  EXPECT_EQ(common::debug_string(Plane{{0.0f, 1.0f, 0.0f}, -10.0f}),
            "Plane { normal: Vector3 { x: 0, y: 1, z: 0 }, d: -10 }");
}

}  // namespace
}  // namespace quarnell::dat
