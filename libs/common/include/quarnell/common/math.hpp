// The math value types of geometric records: 32-bit float fields, stored little-endian in
// declaration order. They carry no arithmetic; the data library reads and writes them bit for bit.
#pragma once

#include <cfloat>
#include <string>

namespace quarnell::common {

// Float results must match another program's bit for bit: no excess precision anywhere.
static_assert(FLT_EVAL_METHOD == 0, "float expressions must be evaluated in their own precision");

struct Vector3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  friend bool operator==(const Vector3&, const Vector3&) = default;
};

// The scalar part comes first, in memory and on disk.
struct Quaternion {
  float w = 0.0f;
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  friend bool operator==(const Quaternion&, const Quaternion&) = default;
};

struct Plane {
  Vector3 normal;
  float d = 0.0f;
  friend bool operator==(const Plane&, const Plane&) = default;
};

struct Sphere {
  Vector3 center;
  float radius = 0.0f;
  friend bool operator==(const Sphere&, const Sphere&) = default;
};

// Diagnostic forms: "Vector3 { x: 1, y: 2, z: 3 }" and likewise, fields in declaration order.
std::string debug_string(const Vector3& v);
std::string debug_string(const Quaternion& q);
std::string debug_string(const Plane& p);
std::string debug_string(const Sphere& s);

}  // namespace quarnell::common
