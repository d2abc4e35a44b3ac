/*
 * Turns the math value types into diagnostic text: each debug_string joins the type name and its
 * fields in declaration order, each float written by float_text, and Plane and Sphere nest the
 * text of their Vector3.
 */
#include "quarnell/common/math.hpp"

#include <charconv>

namespace quarnell::common {

namespace {

// Shortest text that reads back to the same float.
std::string float_text(float f) {
  char buf[32];
  // With no format given, std::to_chars writes the shortest text that reads back to the same
  // float; 32 bytes leave room for it, and any error result gives "?" instead.
  auto [end, ec] = std::to_chars(buf, buf + sizeof(buf), f);
  return ec == std::errc() ? std::string(buf, end) : std::string("?");
}

}  // namespace

std::string debug_string(const Vector3& v) {
  return "Vector3 { x: " + float_text(v.x) + ", y: " + float_text(v.y) + ", z: " + float_text(v.z) +
         " }";
}

std::string debug_string(const Quaternion& q) {
  return "Quaternion { w: " + float_text(q.w) + ", x: " + float_text(q.x) + ", y: " +
         float_text(q.y) + ", z: " + float_text(q.z) + " }";
}

std::string debug_string(const Plane& p) {
  return "Plane { normal: " + debug_string(p.normal) + ", d: " + float_text(p.d) + " }";
}

std::string debug_string(const Sphere& s) {
  return "Sphere { center: " + debug_string(s.center) + ", radius: " + float_text(s.radius) + " }";
}

}  // namespace quarnell::common
