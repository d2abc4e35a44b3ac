/*
 * Builds and formats three layers of errors: IoError pairs an IoErrorKind with a message,
 * RecordError describes a failed record read at a byte position, and DatError is the top level
 * that can hold either. RecordError adds field context by wrapping the failing error once in a
 * FieldContext node and then appending one frame per enclosing field, so root() reaches the
 * underlying error in one step. Each type has to_string for people, with positions in hex, and
 * debug_string, a structured form with positions in decimal and text quoted by quote_text.
 */
#include "quarnell/dat/error.hpp"

#include <cerrno>
#include <cstring>

namespace quarnell::dat {

namespace {

// Escapes only double quotes and backslashes; newlines and other control characters pass through
// unchanged.
std::string quote_text(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

// The return after the switch covers values outside the enumerators.
std::string_view io_kind_name(IoErrorKind kind) {
  switch (kind) {
    case IoErrorKind::UnexpectedEof: return "UnexpectedEof";
    case IoErrorKind::InvalidInput: return "InvalidInput";
    case IoErrorKind::NotFound: return "NotFound";
    case IoErrorKind::PermissionDenied: return "PermissionDenied";
    case IoErrorKind::Other: return "Other";
  }
  return "Other";
}

// Splits on the last '/' only, so a path that uses backslashes comes back whole.
std::string_view file_name_of(std::string_view path) {
  auto slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

// ---------------------------------------------------------------------------------------- IoError

IoError IoError::unexpected_eof(std::string message) {
  return {IoErrorKind::UnexpectedEof, std::move(message)};
}

IoError IoError::invalid_input(std::string message) {
  return {IoErrorKind::InvalidInput, std::move(message)};
}

// Maps a few errno values to kinds and leaves the rest as Other; the tests are disjoint, so their
// order does not matter. The message is strerror's text followed by the number in parentheses.
IoError IoError::from_errno(int os_error) {
  IoErrorKind kind = IoErrorKind::Other;
  if (os_error == ENOENT) kind = IoErrorKind::NotFound;
  if (os_error == EACCES || os_error == EPERM) kind = IoErrorKind::PermissionDenied;
  if (os_error == EINVAL) kind = IoErrorKind::InvalidInput;
  return {kind, fmt::format("{} (os error {})", std::strerror(os_error), os_error)};
}

std::string IoError::debug_string() const {
  return fmt::format("IoError {{ kind: {}, message: {} }}", io_kind_name(kind), quote_text(message));
}

// ------------------------------------------------------------------------------------ RecordError

RecordError::RecordError(IoError io) : kind_(Kind::Io), io_(std::move(io)) {}

// Assertion and Rejected store the same position and message and differ only in kind.
RecordError RecordError::assertion(std::uint64_t position, std::string message) {
  RecordError e(Kind::Assertion);
  e.position_ = position;
  e.message_ = std::move(message);
  return e;
}

RecordError RecordError::rejected(std::uint64_t position, std::string message) {
  RecordError e(Kind::Rejected);
  e.position_ = position;
  e.message_ = std::move(message);
  return e;
}

// With no alternatives, to_string prints neither a colon nor any alternative lines.
RecordError RecordError::no_variant(std::uint64_t position) { return no_variant(position, {}); }

RecordError RecordError::no_variant(std::uint64_t position, std::vector<Alternative> alternatives) {
  RecordError e(Kind::NoVariant);
  e.position_ = position;
  e.alternatives_ = std::move(alternatives);
  return e;
}

// Consumes the error. If it is already a FieldContext the frame is appended in place, so frames
// run from the innermost field outward; otherwise the error moves behind a shared const pointer
// and becomes the inner error of a new FieldContext holding this one frame. Only the file name of
// the source location is kept, not its directories.
RecordError RecordError::with_context(std::string_view field, std::string_view type,
                                      std::source_location where) && {
  ContextFrame frame{std::string(field), std::string(type), std::string(file_name_of(where.file_name())),
                     where.line()};
  if (kind_ == Kind::FieldContext) {
    frames_.push_back(std::move(frame));
    return std::move(*this);
  }
  RecordError wrapped(Kind::FieldContext);
  wrapped.inner_ = std::make_shared<const RecordError>(std::move(*this));
  wrapped.frames_.push_back(std::move(frame));
  return wrapped;
}

// with_context never wraps a FieldContext inside another, so inner_ is already the underlying
// error.
const RecordError& RecordError::root() const {
  return kind_ == Kind::FieldContext ? *inner_ : *this;
}

std::string RecordError::to_string() const {
  switch (kind_) {
    case Kind::Io:
      return io_.message;
    case Kind::Assertion:
    case Kind::Rejected:
      // Positions print as lowercase hex, e.g. "bad length at 0x1c".
      return fmt::format("{} at 0x{:x}", message_, position_);
    case Kind::NoVariant: {
      std::string out = fmt::format("no variants matched at 0x{:x}", position_);
      if (!alternatives_.empty()) {
        out += ':';
        for (const auto& alt : alternatives_) {
          // Each alternative's error is formatted recursively on its own indented line.
          out += fmt::format("\n  {}: {}", alt.name, alt.error.to_string());
        }
      }
      return out;
    }
    case Kind::FieldContext: {
      // The underlying message comes first, then one "While parsing" line per frame, innermost
      // field first.
      std::string out = inner_->to_string();
      for (const auto& f : frames_) {
        out += fmt::format("\nWhile parsing field '{}' in {} ({}:{})", f.field, f.type, f.file, f.line);
      }
      return out;
    }
  }
  return {};
}

std::string RecordError::debug_string() const {
  switch (kind_) {
    case Kind::Io:
      return fmt::format("Io({})", io_.debug_string());
    case Kind::Assertion:
    case Kind::Rejected:
      // Unlike to_string, the position here is decimal and the message is quoted.
      return fmt::format("{} {{ position: {}, message: {} }}", kind_name(kind_), position_,
                         quote_text(message_));
    case Kind::NoVariant: {
      std::string out = fmt::format("NoVariant {{ position: {}, alternatives: [", position_);
      for (std::size_t i = 0; i < alternatives_.size(); ++i) {
        if (i != 0) out += ", ";
        out += fmt::format("({}, {})", quote_text(alternatives_[i].name),
                           alternatives_[i].error.debug_string());
      }
      return out + "] }";
    }
    case Kind::FieldContext: {
      std::string out = fmt::format("FieldContext {{ inner: {}, frames: [", inner_->debug_string());
      for (std::size_t i = 0; i < frames_.size(); ++i) {
        if (i != 0) out += ", ";
        // Each frame prints as type.field followed by its file and line.
        out += fmt::format("{}.{} ({}:{})", frames_[i].type, frames_[i].field, frames_[i].file,
                           frames_[i].line);
      }
      return out + "] }";
    }
  }
  return {};
}

std::string_view kind_name(RecordError::Kind kind) {
  switch (kind) {
    case RecordError::Kind::Io: return "Io";
    case RecordError::Kind::Assertion: return "Assertion";
    case RecordError::Kind::Rejected: return "Rejected";
    case RecordError::Kind::NoVariant: return "NoVariant";
    case RecordError::Kind::FieldContext: return "FieldContext";
  }
  return "?";
}

// --------------------------------------------------------------------------------------- DatError

DatError::DatError(IoError io) : kind_(Kind::Io), io_(std::move(io)) {}

// The record is held through a shared const pointer, so copies of a DatError share one
// RecordError.
DatError::DatError(RecordError record)
    : kind_(Kind::BinRead), record_(std::make_shared<const RecordError>(std::move(record))) {}

DatError DatError::not_found(std::uint32_t file_id) {
  DatError e(Kind::NotFound);
  e.number_ = file_id;
  return e;
}

DatError DatError::duplicate_id(std::uint32_t file_id) {
  DatError e(Kind::DuplicateId);
  e.number_ = file_id;
  return e;
}

DatError DatError::duplicate_namespaced_id(std::string ns, std::uint32_t file_id) {
  DatError e(Kind::DuplicateNamespacedId);
  e.text_ = std::move(ns);
  e.number_ = file_id;
  return e;
}

DatError DatError::invalid_magic(std::string format) {
  DatError e(Kind::InvalidMagic);
  e.text_ = std::move(format);
  return e;
}

DatError DatError::unsupported_version(std::uint32_t version) {
  DatError e(Kind::UnsupportedVersion);
  e.number_ = version;
  return e;
}

DatError DatError::invalid_namespace(std::string message) {
  DatError e(Kind::InvalidNamespace);
  e.text_ = std::move(message);
  return e;
}

DatError DatError::corruption(std::string message) {
  DatError e(Kind::Corruption);
  e.text_ = std::move(message);
  return e;
}

DatError DatError::decompression_failed(std::uint32_t file_id) {
  DatError e(Kind::DecompressionFailed);
  e.number_ = file_id;
  return e;
}

DatError DatError::path_error(std::filesystem::path path, IoError source) {
  DatError e(Kind::PathError);
  e.path_ = std::move(path);
  e.io_ = std::move(source);
  return e;
}

DatError DatError::other(std::string message) {
  DatError e(Kind::Other);
  e.text_ = std::move(message);
  return e;
}

std::string DatError::to_string() const {
  switch (kind_) {
    case Kind::Io: return fmt::format("IO error: {}", io_.message);
    case Kind::BinRead: return fmt::format("Binary read error: {}", record_->to_string());
    // File ids print as eight uppercase hex digits, so 0x127D shows as 0000127D.
    case Kind::NotFound: return fmt::format("File ID {:08X} not found in provider", number_);
    case Kind::DuplicateId: return fmt::format("Duplicate File ID {:08X} detected", number_);
    case Kind::DuplicateNamespacedId:
      return fmt::format("Duplicate namespaced file {}:{:08X} detected", text_, number_);
    case Kind::InvalidMagic: return fmt::format("Invalid magic for format: {}", text_);
    case Kind::UnsupportedVersion: return fmt::format("Unsupported version: {}", number_);
    case Kind::InvalidNamespace: return fmt::format("Invalid namespace: {}", text_);
    case Kind::Corruption: return fmt::format("Corruption detected: {}", text_);
    case Kind::DecompressionFailed:
      return fmt::format("Failed to recover compressed file {:08X}", number_);
    case Kind::PathError:
      // PathError uses io_ for the source error that goes with the path.
      return fmt::format("Failed to open file at {}: {}", path_.string(), io_.message);
    case Kind::Other: return fmt::format("Other error: {}", text_);
  }
  return {};
}

std::string DatError::debug_string() const {
  switch (kind_) {
    case Kind::Io: return fmt::format("Io({})", io_.debug_string());
    case Kind::BinRead: return fmt::format("BinRead({})", record_->debug_string());
    case Kind::NotFound:
    case Kind::DuplicateId:
    case Kind::UnsupportedVersion:
    case Kind::DecompressionFailed:
      // These kinds carry only number_, printed here in decimal.
      return fmt::format("{}({})", kind_name(kind_), number_);
    case Kind::DuplicateNamespacedId:
      return fmt::format("DuplicateNamespacedId {{ namespace: {}, file_id: {} }}", quote_text(text_),
                         number_);
    case Kind::InvalidMagic:
    case Kind::InvalidNamespace:
    case Kind::Corruption:
    case Kind::Other:
      return fmt::format("{}({})", kind_name(kind_), quote_text(text_));
    case Kind::PathError:
      return fmt::format("PathError {{ path: {}, source: {} }}", quote_text(path_.string()),
                         io_.debug_string());
  }
  return {};
}

// The "?" return covers values outside the enumerators.
std::string_view kind_name(DatError::Kind kind) {
  switch (kind) {
    case DatError::Kind::Io: return "Io";
    case DatError::Kind::BinRead: return "BinRead";
    case DatError::Kind::NotFound: return "NotFound";
    case DatError::Kind::DuplicateId: return "DuplicateId";
    case DatError::Kind::DuplicateNamespacedId: return "DuplicateNamespacedId";
    case DatError::Kind::InvalidMagic: return "InvalidMagic";
    case DatError::Kind::UnsupportedVersion: return "UnsupportedVersion";
    case DatError::Kind::InvalidNamespace: return "InvalidNamespace";
    case DatError::Kind::Corruption: return "Corruption";
    case DatError::Kind::DecompressionFailed: return "DecompressionFailed";
    case DatError::Kind::PathError: return "PathError";
    case DatError::Kind::Other: return "Other";
  }
  return "?";
}

}  // namespace quarnell::dat
