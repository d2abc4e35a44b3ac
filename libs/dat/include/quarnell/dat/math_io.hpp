// Reading and writing the math value types of quarnell_common: little-endian 32-bit floats in
// declaration order, moved bit for bit. Readers are declared field by field.
#pragma once

#include "quarnell/common/math.hpp"
#include "quarnell/dat/error.hpp"
#include "quarnell/dat/reader.hpp"
#include "quarnell/dat/writer.hpp"

namespace quarnell::dat {

using common::Plane;
using common::Quaternion;
using common::Sphere;
using common::Vector3;

RecordResult<Vector3> read_vector3(Reader& reader);
RecordResult<Quaternion> read_quaternion(Reader& reader);
RecordResult<Plane> read_plane(Reader& reader);
RecordResult<Sphere> read_sphere(Reader& reader);

RecordResult<void> write_vector3(Writer& writer, const Vector3& v);
RecordResult<void> write_quaternion(Writer& writer, const Quaternion& q);
RecordResult<void> write_plane(Writer& writer, const Plane& p);
RecordResult<void> write_sphere(Writer& writer, const Sphere& s);

}  // namespace quarnell::dat
