/*
 * Reads and writes the small geometry records as consecutive f32 values. Each reader labels its
 * fields through `Fields` under the record's name and stops at the first field that fails. The
 * writers put the fields in the same order the readers expect. A Plane is its normal followed by
 * `d`, and a Sphere is its centre followed by `radius`.
 */
#include "quarnell/dat/math_io.hpp"

#include "quarnell/dat/fields.hpp"

namespace quarnell::dat {

RecordResult<Vector3> read_vector3(Reader& r) {
  Fields f(r, "Vector3");
  Vector3 v;
  v.x = QN_TRY(f("x", [&] { return r.f32(); }));
  v.y = QN_TRY(f("y", [&] { return r.f32(); }));
  v.z = QN_TRY(f("z", [&] { return r.f32(); }));
  return v;
}

RecordResult<Quaternion> read_quaternion(Reader& r) {
  Fields f(r, "Quaternion");
  Quaternion q;
  // The order is w, x, y, z, not x first; `write_quaternion` must keep the same order.
  q.w = QN_TRY(f("w", [&] { return r.f32(); }));
  q.x = QN_TRY(f("x", [&] { return r.f32(); }));
  q.y = QN_TRY(f("y", [&] { return r.f32(); }));
  q.z = QN_TRY(f("z", [&] { return r.f32(); }));
  return q;
}

RecordResult<Plane> read_plane(Reader& r) {
  Fields f(r, "Plane");
  Plane p;
  // Nested read: a failure inside `read_vector3` is reported under this record's "normal" field.
  p.normal = QN_TRY(f("normal", [&] { return read_vector3(r); }));
  p.d = QN_TRY(f("d", [&] { return r.f32(); }));
  return p;
}

RecordResult<Sphere> read_sphere(Reader& r) {
  Fields f(r, "Sphere");
  Sphere s;
  s.center = QN_TRY(f("center", [&] { return read_vector3(r); }));
  s.radius = QN_TRY(f("radius", [&] { return r.f32(); }));
  return s;
}

RecordResult<void> write_vector3(Writer& w, const Vector3& v) {
  w.f32(v.x);
  w.f32(v.y);
  w.f32(v.z);
  return {};
}

RecordResult<void> write_quaternion(Writer& w, const Quaternion& q) {
  w.f32(q.w);
  w.f32(q.x);
  w.f32(q.y);
  w.f32(q.z);
  return {};
}

namespace {

// Plane and Sphere store the same four floats: a vector, then one more.
RecordResult<void> write_vector3_then(Writer& w, const Vector3& v, float last) {
  // Passes on any error from the vector write before the fourth float is written.
  QN_TRY_VOID(write_vector3(w, v));
  w.f32(last);
  return {};
}

}  // namespace

RecordResult<void> write_plane(Writer& w, const Plane& p) { return write_vector3_then(w, p.normal, p.d); }

RecordResult<void> write_sphere(Writer& w, const Sphere& s) {
  return write_vector3_then(w, s.center, s.radius);
}

}  // namespace quarnell::dat
