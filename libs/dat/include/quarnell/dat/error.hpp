// Error values of the data library: IoError (an input or output failure), RecordError (the error of
// every record decoder and encoder) and DatError (the error of every archive-level operation), with
// the result aliases and the one-line propagation macros.
#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

namespace quarnell::dat {

// An input or output failure: a kind that callers can test and the text shown to users.
enum class IoErrorKind : std::uint8_t {
  UnexpectedEof,
  InvalidInput,
  NotFound,
  PermissionDenied,
  Other,
};

struct IoError {
  IoErrorKind kind = IoErrorKind::Other;
  std::string message;

  static IoError unexpected_eof(std::string message);
  static IoError invalid_input(std::string message);
  // An operating-system failure: the kind follows errno, the text is strerror's with the code.
  static IoError from_errno(int os_error);

  const std::string& to_string() const { return message; }
  std::string debug_string() const;
  friend bool operator==(const IoError&, const IoError&) = default;
};

// The system's fixed texts of the reader and the positional sources.
inline constexpr std::string_view kFailedToFillWholeBuffer = "failed to fill whole buffer";
inline constexpr std::string_view kNotEnoughBytesInReader = "not enough bytes in reader";
inline constexpr std::string_view kInvalidSeek = "invalid seek to a negative or overflowing position";

template <class T>
using IoResult = std::expected<T, IoError>;

// The error of record decoders and encoders.
//   Io            an I/O error, above all the unexpected end of a record's bytes
//   Assertion     "{message} at 0x{position}": a declared condition on a decoded value failed
//   Rejected      "{message} at 0x{position}": a hand-written decoder refused its input
//   NoVariant     no alternative of a record part decoded
//   FieldContext  an inner error with one "While parsing field ..." frame per failing field,
//                 innermost first
class RecordError {
 public:
  enum class Kind : std::uint8_t { Io, Assertion, Rejected, NoVariant, FieldContext };

  struct Alternative;
  struct ContextFrame {
    std::string field;
    std::string type;
    std::string file;  // where the field is declared, for diagnostics
    std::uint32_t line = 0;
  };

  RecordError(IoError io);  // NOLINT: an I/O error is a record error of kind Io
  // Defined after Alternative: returning a RecordError by value needs it complete (clang checks
  // this where the body stands).
  static RecordError io(IoError io);
  static RecordError unexpected_eof();
  static RecordError assertion(std::uint64_t position, std::string message);
  static RecordError rejected(std::uint64_t position, std::string message);
  // Two overloads rather than a default argument, which would need Alternative complete here.
  static RecordError no_variant(std::uint64_t position);
  static RecordError no_variant(std::uint64_t position, std::vector<Alternative> alternatives);

  // Adds the frame of the enclosing field: a plain error becomes the inner error of a new
  // FieldContext, a FieldContext gets one more frame.
  RecordError with_context(std::string_view field, std::string_view type,
                           std::source_location where = std::source_location::current()) &&;

  Kind kind() const { return kind_; }
  // The innermost error: the error itself unless it is a FieldContext.
  const RecordError& root() const;
  const IoError& io_error() const { return io_; }
  std::uint64_t position() const { return position_; }
  const std::string& message() const { return message_; }
  const std::vector<Alternative>& alternatives() const { return alternatives_; }
  const std::vector<ContextFrame>& frames() const { return frames_; }

  std::string to_string() const;
  std::string debug_string() const;

 private:
  explicit RecordError(Kind kind);

  Kind kind_;
  IoError io_;
  std::uint64_t position_ = 0;
  std::string message_;
  std::vector<Alternative> alternatives_;
  std::shared_ptr<const RecordError> inner_;
  std::vector<ContextFrame> frames_;
};

struct RecordError::Alternative {
  std::string name;
  RecordError error;
};

inline RecordError::RecordError(Kind kind) : kind_(kind) {}
inline RecordError RecordError::io(IoError io) { return RecordError(std::move(io)); }
inline RecordError RecordError::unexpected_eof() {
  return IoError::unexpected_eof(std::string(kFailedToFillWholeBuffer));
}

template <class T>
using RecordResult = std::expected<T, RecordError>;

// The error of archive-level operations. The variants and their order are fixed.
class DatError {
 public:
  enum class Kind : std::uint8_t {
    Io,
    BinRead,
    NotFound,
    DuplicateId,
    DuplicateNamespacedId,
    InvalidMagic,
    UnsupportedVersion,
    InvalidNamespace,
    Corruption,
    DecompressionFailed,
    PathError,
    Other,
  };

  DatError(IoError io);          // NOLINT: converts, keeping the kind Io
  DatError(RecordError record);  // NOLINT: converts to BinRead

  static DatError not_found(std::uint32_t file_id);
  static DatError duplicate_id(std::uint32_t file_id);
  static DatError duplicate_namespaced_id(std::string ns, std::uint32_t file_id);
  static DatError invalid_magic(std::string format);
  static DatError unsupported_version(std::uint32_t version);
  static DatError invalid_namespace(std::string message);
  static DatError corruption(std::string message);
  static DatError decompression_failed(std::uint32_t file_id);
  static DatError path_error(std::filesystem::path path, IoError source);
  static DatError other(std::string message);

  Kind kind() const { return kind_; }
  const IoError& io_error() const { return io_; }             // Io, PathError
  const RecordError& record_error() const { return *record_; }  // BinRead only
  std::uint32_t file_id() const { return number_; }           // NotFound, Duplicate*, Decompression
  std::uint32_t version() const { return number_; }           // UnsupportedVersion
  const std::string& text() const { return text_; }  // namespace, format name or message
  const std::filesystem::path& path() const { return path_; }  // PathError

  std::string to_string() const;
  std::string debug_string() const;

 private:
  explicit DatError(Kind kind) : kind_(kind) {}

  Kind kind_;
  IoError io_;
  std::shared_ptr<const RecordError> record_;
  std::uint32_t number_ = 0;
  std::string text_;
  std::filesystem::path path_;
};

template <class T>
using DatResult = std::expected<T, DatError>;

std::string_view kind_name(RecordError::Kind kind);
std::string_view kind_name(DatError::Kind kind);

}  // namespace quarnell::dat

template <>
struct fmt::formatter<quarnell::dat::IoError> : fmt::formatter<std::string_view> {
  auto format(const quarnell::dat::IoError& e, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(e.message, ctx);
  }
};
template <>
struct fmt::formatter<quarnell::dat::RecordError> : fmt::formatter<std::string_view> {
  auto format(const quarnell::dat::RecordError& e, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(e.to_string(), ctx);
  }
};
template <>
struct fmt::formatter<quarnell::dat::DatError> : fmt::formatter<std::string_view> {
  auto format(const quarnell::dat::DatError& e, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(e.to_string(), ctx);
  }
};

// Propagation: `auto v = QN_TRY(expr);` yields the value of a successful std::expected and returns
// its error from the enclosing function otherwise (converting it where the function's error type
// differs, RecordError into DatError for instance). QN_TRY_VOID does the same for expected<void>.
#define QN_TRY(...)                                                        \
  __extension__({                                                          \
    auto&& qn_try_result_ = (__VA_ARGS__);                                 \
    if (!qn_try_result_.has_value())                                       \
      return ::std::unexpected(::std::move(qn_try_result_).error());       \
    ::std::move(qn_try_result_).value();                                   \
  })

#define QN_TRY_VOID(...)                                                   \
  do {                                                                     \
    auto&& qn_try_result_ = (__VA_ARGS__);                                 \
    if (!qn_try_result_.has_value())                                       \
      return ::std::unexpected(::std::move(qn_try_result_).error());       \
  } while (false)
