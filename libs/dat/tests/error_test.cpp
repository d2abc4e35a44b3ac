/*
 * Tests how archive-level errors (DatError) and record-parse errors (RecordError) render as text,
 * as format output and as debug strings. It also tests how the Fields helper wraps a failing field
 * read with frames naming the field and the type, and rewinds the reader. The last tests show
 * QN_TRY returning a value or passing an error up, turning a RecordError into a DatError of kind
 * BinRead on the way.
 */
#include "quarnell/dat/error.hpp"

#include <gtest/gtest.h>

#include "quarnell/dat/fields.hpp"
#include "support/bytes.hpp"

namespace quarnell::dat {
namespace {

// Each error must give the same text from to_string() and from fmt, and a debug form that isn't
// empty. File ids print as eight upper-case hex digits, so 0x1234 becomes 00001234.
TEST(DatError, TextForms) {
  struct Case {
    DatError error;
    DatError::Kind kind;
    std::string text;
  };
  // A RecordError becomes a DatError of kind BinRead, and its position is printed in lower-case
  // hex.
  const Case cases[] = {
      {IoError::unexpected_eof("boom"), DatError::Kind::Io, "IO error: boom"},
      {RecordError::rejected(0x1f, "bad"), DatError::Kind::BinRead, "Binary read error: bad at 0x1f"},
      {DatError::not_found(0x1234), DatError::Kind::NotFound, "File ID 00001234 not found in provider"},
      {DatError::not_found(0x0E000002), DatError::Kind::NotFound,
       "File ID 0E000002 not found in provider"},
      {DatError::duplicate_id(0xAB), DatError::Kind::DuplicateId, "Duplicate File ID 000000AB detected"},
      {DatError::duplicate_namespaced_id("eor/portal", 0x0E000002),
       DatError::Kind::DuplicateNamespacedId, "Duplicate namespaced file eor/portal:0E000002 detected"},
      {DatError::invalid_magic("VXA"), DatError::Kind::InvalidMagic, "Invalid magic for format: VXA"},
      {DatError::unsupported_version(3), DatError::Kind::UnsupportedVersion, "Unsupported version: 3"},
      {DatError::invalid_namespace(
           "namespace bytes must be zero-padded without embedded trailing data"),
       DatError::Kind::InvalidNamespace,
       "Invalid namespace: namespace bytes must be zero-padded without embedded trailing data"},
      {DatError::corruption("index out of bounds"), DatError::Kind::Corruption,
       "Corruption detected: index out of bounds"},
      {DatError::decompression_failed(0x06001234), DatError::Kind::DecompressionFailed,
       "Failed to recover compressed file 06001234"},
      {DatError::path_error("/no/such.dat", IoError::from_errno(ENOENT)), DatError::Kind::PathError,
       "Failed to open file at /no/such.dat: No such file or directory (os error 2)"},
      {DatError::other("mine"), DatError::Kind::Other, "Other error: mine"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.error.kind(), c.kind);
    EXPECT_EQ(c.error.to_string(), c.text);
    EXPECT_EQ(fmt::format("{}", c.error), c.text);
    EXPECT_FALSE(c.error.debug_string().empty());
  }
}

// Debug forms print ids in decimal, so 0x1234 appears as 4660.
TEST(DatError, DiagnosticFormsNameTheVariantAndPayload) {
  EXPECT_EQ(DatError::not_found(0x1234).debug_string(), "NotFound(4660)");
  EXPECT_EQ(DatError::duplicate_namespaced_id("eor/cell", 7).debug_string(),
            "DuplicateNamespacedId { namespace: \"eor/cell\", file_id: 7 }");
  EXPECT_EQ(DatError::corruption("x").debug_string(), "Corruption(\"x\")");
  EXPECT_EQ(DatError(RecordError::assertion(2, "m")).debug_string(),
            "BinRead(Assertion { position: 2, message: \"m\" })");
  // Only the start of the path error's debug text is compared, using rfind at position 0.
  EXPECT_EQ(DatError::path_error("p", IoError::from_errno(ENOENT)).debug_string().rfind("PathError { path: \"p\", source: IoError { kind: NotFound", 0), 0u);
}

// A variant failure lists each tried variant on its own indented line, after the position where
// matching began.
TEST(RecordError, TextForms) {
  EXPECT_EQ(RecordError::unexpected_eof().to_string(), "failed to fill whole buffer");
  EXPECT_EQ(RecordError::assertion(0x1A0, "invalid .NET BinaryReader string length").to_string(),
            "invalid .NET BinaryReader string length at 0x1a0");
  EXPECT_EQ(RecordError::rejected(0, "Unsupported thing").to_string(), "Unsupported thing at 0x0");
  EXPECT_EQ(RecordError::no_variant(0x10).to_string(), "no variants matched at 0x10");
  EXPECT_EQ(RecordError::no_variant(0x10, {{"Leaf", RecordError::unexpected_eof()},
                                           {"Node", RecordError::rejected(0x14, "bad tag")}})
                .to_string(),
            "no variants matched at 0x10:\n  Leaf: failed to fill whole buffer\n  Node: bad tag at 0x14");
}

// A three-field record declared field by field, the third field nested.
struct Inner {
  std::uint32_t value;
  // Fields names the type "Inner", so a failure here adds a frame for the field and this type.
  static RecordResult<Inner> read(Reader& r) {
    Fields f(r, "Inner");
    Inner v;
    v.value = QN_TRY(f("value", [&] { return r.u32(); }));
    return v;
  }
};
// The inner field is read last, after four bytes for a and b, so a short buffer fails inside
// Inner.
struct Outer {
  std::uint16_t a, b;
  Inner inner;
  static RecordResult<Outer> read(Reader& r) {
    Fields f(r, "Outer");
    Outer v;
    v.a = QN_TRY(f("a", [&] { return r.u16(); }));
    v.b = QN_TRY(f("b", [&] { return r.u16(); }));
    v.inner = QN_TRY(f("inner", [&] { return Inner::read(r); }));
    return v;
  }
};

// The six bytes give a = 1 and b = 2, leaving 2 of the 4 bytes Inner's u32 needs. The error holds
// two frames, Inner's first, and the reader is back at 0, where Outer began.
TEST(RecordError, FieldContextFramesRunInnermostFirstAndRewind) {
  const auto bytes = test::hex("01 00  02 00  03 00");  // a, b, then an inner u32 cut short
  Reader r(bytes, 0);
  auto result = Outer::read(r);
  ASSERT_FALSE(result);
  const RecordError& e = result.error();
  EXPECT_EQ(e.kind(), RecordError::Kind::FieldContext);
  ASSERT_EQ(e.frames().size(), 2u);
  EXPECT_EQ(e.frames()[0].field, "value");
  EXPECT_EQ(e.frames()[0].type, "Inner");
  EXPECT_EQ(e.frames()[1].field, "inner");
  EXPECT_EQ(e.frames()[1].type, "Outer");
  EXPECT_EQ(e.root().kind(), RecordError::Kind::Io);
  EXPECT_EQ(e.root().to_string(), "failed to fill whole buffer");
  EXPECT_EQ(r.pos(), 0u);

  // The DatError text starts with the root error, then adds one "While parsing field" line per
  // frame, innermost first.
  const std::string text = DatError(e).to_string();
  EXPECT_EQ(text.rfind("Binary read error: failed to fill whole buffer\nWhile parsing field 'value' in Inner", 0), 0u) << text;
  EXPECT_NE(text.find("\nWhile parsing field 'inner' in Outer"), std::string::npos);
}

TEST(RecordError, ThirdFieldFailureHasOneFrame) {
  const auto bytes = test::hex("01 00 02 00");
  Reader r(bytes);
  auto result = Outer::read(r);
  ASSERT_FALSE(result);
  // Inner::read fails on its first field: the Inner frame, then the Outer frame.
  EXPECT_EQ(result.error().frames().size(), 2u);

  // With three bytes, a is read and b finds only one of its two bytes, so the only frame is b's in
  // Outer.
  const auto short_bytes = test::hex("01 00 02");  // the reader borrows: the bytes must outlive it
  Reader short_b(short_bytes);
  auto cut = Outer::read(short_b);
  ASSERT_FALSE(cut);
  ASSERT_EQ(cut.error().frames().size(), 1u);
  EXPECT_EQ(cut.error().frames()[0].field, "b");
}

// QN_TRY yields the contained value or returns the error unchanged from add_one.
RecordResult<int> add_one(RecordResult<int> in) { return QN_TRY(std::move(in)) + 1; }
// Here QN_TRY returns a RecordError from a function returning DatResult, which converts it to a
// DatError of kind BinRead.
DatResult<int> through_archive(RecordResult<int> in) { return QN_TRY(std::move(in)); }

TEST(RecordError, TryPropagatesAndConverts) {
  EXPECT_EQ(add_one(41).value(), 42);
  EXPECT_EQ(add_one(std::unexpected(RecordError::rejected(3, "no"))).error().to_string(), "no at 0x3");
  auto converted = through_archive(std::unexpected(RecordError::unexpected_eof()));
  ASSERT_FALSE(converted);
  EXPECT_EQ(converted.error().kind(), DatError::Kind::BinRead);
  EXPECT_EQ(converted.error().to_string(), "Binary read error: failed to fill whole buffer");
}

}  // namespace
}  // namespace quarnell::dat
