// Fields: the helper of decoders declared field by field. Each field is read through it; when a
// field fails, the reader goes back to where the record part began and the error gains one frame
// "While parsing field '{field}' in {Type}", so nested parts show the whole path, innermost first.
//
//   RecordResult<Frame> Frame::read(Reader& r) {
//     Fields f(r, "Frame");
//     Frame v;
//     v.origin = QN_TRY(f("origin", [&] { return read_vector3(r); }));
//     v.orientation = QN_TRY(f("orientation", [&] { return read_quaternion(r); }));
//     return v;
//   }
#pragma once

#include <source_location>
#include <string_view>
#include <type_traits>
#include <utility>

#include "quarnell/dat/reader.hpp"

namespace quarnell::dat {

class Fields {
 public:
  Fields(Reader& reader, std::string_view type) : reader_(reader), start_(reader.pos()), type_(type) {}

  std::uint64_t start() const { return start_; }

  // Runs one field's reader (a callable returning a RecordResult) and adds the field's context to
  // its error.
  template <class ReadField>
  std::invoke_result_t<ReadField&> operator()(
      std::string_view field, ReadField&& read_field,
      std::source_location where = std::source_location::current()) {
    auto result = read_field();
    if (!result.has_value()) return std::unexpected(fail(std::move(result).error(), field, where));
    return result;
  }

  // Adds this part's context to an error raised outside a field reader (a failed condition, say).
  RecordError fail(RecordError error, std::string_view field,
                   std::source_location where = std::source_location::current()) {
    reader_.seek(start_);
    return std::move(error).with_context(field, type_, where);
  }

 private:
  Reader& reader_;
  std::uint64_t start_;
  std::string_view type_;
};

}  // namespace quarnell::dat
