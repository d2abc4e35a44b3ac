/*
 * Reads VXA archives from a file or an in-memory buffer. Opening validates the header and the file
 * layout, then loads the sorted namespace span table into memory, while index entries stay in the
 * source and are read one at a time on demand. A lookup binary-searches the spans for the
 * namespace, then binary-searches that span's index positions for the file id, and finally reads
 * the record's stored bytes, decompressing zstd frames into exactly the recorded size. The reader
 * also serves as a record source for the layered resolver, and an iterator walks every index
 * position in order.
 */
#include "quarnell/dat/archive/vxa.hpp"

#include <zstd.h>

#include <algorithm>

#include "quarnell/dat/fields.hpp"

namespace quarnell::dat {

namespace {

template <std::size_t N>
RecordResult<std::array<std::uint8_t, N>> read_array(Reader& r) {
  // Fails without copying if fewer than N bytes remain.
  const auto bytes = QN_TRY(r.bytes(N));
  std::array<std::uint8_t, N> out;
  std::copy(bytes.begin(), bytes.end(), out.begin());
  return out;
}

// One decompression context per thread, reused by every lookup on that thread: lookups stay free of
// locks and of a context allocation per record.
ZSTD_DCtx* thread_decompression_context() {
  struct Context {
    // May be null if zstd cannot allocate; decompress_exact checks for that on each call.
    ZSTD_DCtx* dctx = ZSTD_createDCtx();
    ~Context() { ZSTD_freeDCtx(dctx); }
  };
  // Created on each thread's first call and freed when that thread exits.
  thread_local Context context;
  return context.dctx;
}

// The most a zstd frame can regenerate per stored byte: every block takes at least 4 stored bytes
// (a 3-byte header and one byte of content) and regenerates at most 128 KiB.
constexpr std::uint64_t kMaxZstdExpansion = (std::uint64_t{128} << 10) / 4;
// The largest frame read through the per-thread buffer.
constexpr std::uint32_t kKeptFrameBuffer = 1u << 20;

// Decompresses stored frames single-shot into exactly `size` bytes: a frame that decodes to more is
// a decompression failure, one that decodes to fewer a size mismatch. The output buffer is the only
// buffer: single-shot decoding keeps no window of its own, whatever window the frame asks for. The
// buffer holds the recorded size, or less when the stored bytes could not regenerate that much, so
// a few stored bytes that claim megabytes reserve no more than they could decode to.
DatResult<std::vector<std::uint8_t>> decompress_exact(std::span<const std::uint8_t> frame,
                                                      std::uint32_t size, std::uint32_t file_id) {
  ZSTD_DCtx* dctx = thread_decompression_context();
  if (dctx == nullptr) return std::unexpected(DatError::decompression_failed(file_id));
  std::vector<std::uint8_t> out;
  if (!frame.empty()) {  // no frame decodes to nothing
    // Example: a 10-byte frame claiming 100 MB gets a buffer of 10 * 32768 = 327680 bytes. A frame
    // that really decodes to more than the buffer holds makes zstd fail, which is reported as a
    // decompression failure.
    const std::uint64_t capacity = std::min<std::uint64_t>(size, frame.size() * kMaxZstdExpansion);
    out.resize(static_cast<std::size_t>(capacity));
    const std::size_t produced =
        ZSTD_decompressDCtx(dctx, out.data(), out.size(), frame.data(), frame.size());
    if (ZSTD_isError(produced)) return std::unexpected(DatError::decompression_failed(file_id));
    // Shrinks the buffer to what was produced, so a short result reaches the size check below.
    out.resize(produced);
  }
  // An empty frame leaves out empty, so it passes only when the recorded size is also 0.
  if (out.size() != size) {
    return std::unexpected(DatError::corruption(fmt::format(
        "Decompressed size mismatch for 0x{:08X}: expected {}, got {}", file_id, size, out.size())));
  }
  return out;
}

DatError corruption(std::string message) { return DatError::corruption(std::move(message)); }

}  // namespace

// -------------------------------------------------------------------------------- record codecs

RecordResult<VxaHeader> VxaHeader::read(Reader& r) {
  // Each field is read through f under its name. Field order here must match write below, because
  // the two define the on-disk layout.
  Fields f(r, "VxaHeader");
  VxaHeader v;
  v.magic = QN_TRY(f("magic", [&] { return read_array<4>(r); }));
  v.version = QN_TRY(f("version", [&] { return r.u32(); }));
  v.entry_count = QN_TRY(f("entry_count", [&] { return r.u32(); }));
  v.index_offset = QN_TRY(f("index_offset", [&] { return r.u64(); }));
  v.metadata_size = QN_TRY(f("metadata_size", [&] { return r.u32(); }));
  return v;
}

void VxaHeader::write(Writer& w) const {
  // Writes the same fields, in the same order and widths, that read consumes.
  w.bytes(magic);
  w.u32(version);
  w.u32(entry_count);
  w.u64(index_offset);
  w.u32(metadata_size);
}

std::string VxaHeader::debug_string() const {
  return fmt::format(
      "VxaHeader {{ magic: [{}], version: {}, entry_count: {}, index_offset: {}, metadata_size: {} }}",
      fmt::join(magic, ", "), version, entry_count, index_offset, metadata_size);
}

RecordResult<VxaNamespaceIndexEntry> VxaNamespaceIndexEntry::read(Reader& r) {
  Fields f(r, "VxaNamespaceIndexEntry");
  VxaNamespaceIndexEntry v;
  v.ns = QN_TRY(f("namespace", [&] { return read_array<32>(r); }));
  v.start_index = QN_TRY(f("start_index", [&] { return r.u32(); }));
  v.entry_count = QN_TRY(f("entry_count", [&] { return r.u32(); }));
  return v;
}

void VxaNamespaceIndexEntry::write(Writer& w) const {
  w.bytes(ns);
  w.u32(start_index);
  w.u32(entry_count);
}

std::string VxaNamespaceSpan::debug_string() const {
  return fmt::format("VxaNamespaceSpan {{ namespace: {}, start_index: {}, entry_count: {} }}",
                     ns.debug_string(), start_index, entry_count);
}

RecordResult<VxaEntry> VxaEntry::read(Reader& r) {
  Fields f(r, "VxaEntry");
  VxaEntry v;
  // Read order here must stay the same as in VxaEntry::write.
  v.ns = QN_TRY(f("namespace", [&] { return read_array<32>(r); }));
  v.file_id = QN_TRY(f("file_id", [&] { return r.u32(); }));
  v.type_id = QN_TRY(f("type_id", [&] { return r.u32(); }));
  v.offset = QN_TRY(f("offset", [&] { return r.u64(); }));
  v.size = QN_TRY(f("size", [&] { return r.u32(); }));
  v.comp_size = QN_TRY(f("comp_size", [&] { return r.u32(); }));
  v.flags = QN_TRY(f("flags", [&] { return r.u8(); }));
  v.storage_id = QN_TRY(f("storage_id", [&] { return r.u8(); }));
  v.reserved = QN_TRY(f("reserved", [&] { return r.u16(); }));
  return v;
}

void VxaEntry::write(Writer& w) const {
  w.bytes(ns);
  w.u32(file_id);
  w.u32(type_id);
  w.u64(offset);
  w.u32(size);
  w.u32(comp_size);
  w.u8(flags);
  w.u8(storage_id);
  w.u16(reserved);
}

// -------------------------------------------------------------------------------------- opening

DatResult<VxaReader> VxaReader::open(const std::filesystem::path& path) {
  auto file = FileSource::open(path);
  // Keeps the path in the error, so the failure says which file could not be opened.
  if (!file) return std::unexpected(DatError::path_error(path, std::move(file).error()));
  return validate(VxaReader(std::move(*file), path.string()));
}

DatResult<VxaReader> VxaReader::from_bytes(std::vector<std::uint8_t> bytes) {
  std::string description = fmt::format("in-memory buffer of {} bytes", bytes.size());
  return validate(VxaReader(std::make_unique<MemorySource>(std::move(bytes)), std::move(description)));
}

DatResult<VxaReader> VxaReader::validate(VxaReader reader) {
  std::array<std::uint8_t, VXA_HEADER_SIZE> raw_header;
  // The header is read from offset 0 of the source, whichever kind of source it is.
  QN_TRY_VOID(reader.source_->read_exact_at_compat(raw_header, 0));
  Reader header_reader(raw_header);
  const VxaHeader header = QN_TRY(VxaHeader::read(header_reader));
  if (header.magic != VXA_MAGIC) return std::unexpected(DatError::invalid_magic("VXA"));
  if (header.version != VXA_VERSION) return std::unexpected(DatError::unsupported_version(header.version));
  const std::uint64_t file_len = reader.source_->length();

  // Computed in 64 bits, so a large entry_count cannot wrap before it is compared. Capping it at
  // UINT32_MAX also keeps every index offset that read_index_entry later computes from a 32-bit
  // position within that bound.
  const std::uint64_t index_size = std::uint64_t{header.entry_count} * VXA_ENTRY_SIZE;
  if (index_size > UINT32_MAX) return std::unexpected(corruption("VXA index size overflow"));
  // Checks the addition before it is made, so index_end below cannot wrap.
  if (header.index_offset > UINT64_MAX - index_size) {
    return std::unexpected(corruption("VXA index range overflow"));
  }
  const std::uint64_t index_end = header.index_offset + index_size;
  if (index_end > file_len) {
    return std::unexpected(corruption(
        fmt::format("VXA index extends beyond file size ({} > {})", index_end, file_len)));
  }
  // The metadata ends exactly where the index begins, so it starts metadata_size bytes before
  // index_offset, and that start must lie at or past the end of the header.
  if (header.index_offset < header.metadata_size) {
    return std::unexpected(corruption("VXA metadata offset underflow"));
  }
  const std::uint64_t metadata_offset = header.index_offset - header.metadata_size;
  if (metadata_offset < VXA_HEADER_SIZE) {
    return std::unexpected(
        corruption(fmt::format("VXA metadata offset {} is within header area", metadata_offset)));
  }
  // Every entry must be covered by a namespace span, so entries with no span table cannot be
  // looked up.
  if (header.entry_count > 0 && header.metadata_size == 0) {
    return std::unexpected(corruption("VXA v2 archives with entries must include namespace metadata"));
  }

  // header_ and file_len_ must be set before read_namespace_spans, which reads metadata_size and
  // entry_count from header_.
  reader.header_ = header;
  reader.file_len_ = file_len;
  QN_TRY_VOID(reader.read_namespace_spans(metadata_offset));
  return reader;
}

// The span table lies inside the file (it ends at index_offset, which opening checked), so what is
// read here is bounded by the file's length. The span count is checked against metadata_size before
// the spans are read.
DatResult<void> VxaReader::read_namespace_spans(std::uint64_t metadata_offset) {
  const std::uint32_t metadata_size = header_.metadata_size;
  if (metadata_size == 0) return {};
  // A non-empty table must hold at least its 4-byte span count.
  if (metadata_size < 4) return std::unexpected(DatError(RecordError::unexpected_eof()));

  std::array<std::uint8_t, 4> raw_count;
  QN_TRY_VOID(source_->read_exact_at_compat(raw_count, metadata_offset));
  Reader count_reader(raw_count);
  const std::uint32_t span_count = QN_TRY(count_reader.u32());
  const std::uint64_t required = 4 + VXA_SPAN_RECORD_SIZE * span_count;
  // The count and the header must agree exactly; neither trailing bytes nor a short table are
  // accepted.
  if (required != metadata_size) {
    return std::unexpected(
        corruption(fmt::format("VXA metadata size mismatch: header says {}, metadata contents require {}",
                               metadata_size, required)));
  }

  std::vector<std::uint8_t> raw_spans(metadata_size - 4);
  QN_TRY_VOID(source_->read_exact_at_compat(raw_spans, metadata_offset + 4));
  Reader r(raw_spans);
  std::vector<VxaNamespaceSpan> spans;
  spans.reserve(span_count);
  std::uint32_t expected_start = 0;
  for (std::uint32_t i = 0; i < span_count; ++i) {
    const auto stored = QN_TRY(VxaNamespaceIndexEntry::read(r));
    // Each stored label must pass from_bytes, so padding and UTF-8 are checked here as well.
    auto ns = QN_TRY(ResourceNamespace::from_bytes(stored.ns));
    // Strictly increasing order rules out duplicate namespaces, and find_span's lower_bound
    // depends on it.
    if (!spans.empty() && spans.back().ns >= ns) {
      return std::unexpected(corruption("VXA namespace metadata is not strictly sorted"));
    }
    // Spans must tile the index without gaps or overlaps. Example: spans of 3 and 2 entries must
    // start at 0 and 3, which leaves expected_start at 5.
    if (stored.start_index != expected_start) {
      return std::unexpected(corruption(fmt::format(
          "VXA namespace metadata is not contiguous: expected start {}, found {}", expected_start,
          stored.start_index)));
    }
    if (stored.entry_count > UINT32_MAX - stored.start_index) {
      return std::unexpected(corruption("VXA namespace span overflow"));
    }
    const std::uint32_t end = stored.start_index + stored.entry_count;
    if (end > header_.entry_count) {
      return std::unexpected(corruption(fmt::format(
          "VXA namespace span exceeds total entry count ({} > {})", end, header_.entry_count)));
    }
    spans.push_back({std::move(ns), stored.start_index, stored.entry_count});
    expected_start = end;
  }
  // The spans together must cover every index entry, so no entry lies outside every namespace.
  if (expected_start != header_.entry_count) {
    return std::unexpected(corruption(fmt::format(
        "VXA namespace metadata covered {} entries but header declares {}", expected_start,
        header_.entry_count)));
  }
  namespace_spans_ = std::move(spans);
  return {};
}

// -------------------------------------------------------------------------------------- lookups

const VxaNamespaceSpan* VxaReader::find_span(const ResourceNamespace& ns) const {
  const auto it = std::lower_bound(namespace_spans_.begin(), namespace_spans_.end(), ns,
                                   [](const VxaNamespaceSpan& span, const ResourceNamespace& wanted) {
                                     return span.ns < wanted;
                                   });
  // lower_bound gives only the first span not less than ns; the equality test separates a hit from
  // the next namespace.
  return it != namespace_spans_.end() && it->ns == ns ? &*it : nullptr;
}

DatResult<VxaEntry> VxaReader::read_index_entry(std::uint32_t position) const {
  std::array<std::uint8_t, VXA_ENTRY_SIZE> raw;
  // Reads one fixed-size record at its position in the index; nothing from the index is cached.
  QN_TRY_VOID(source_->read_exact_at_compat(raw, header_.index_offset + position * VXA_ENTRY_SIZE));
  Reader r(raw);
  return QN_TRY(VxaEntry::read(r));
}

// The span alone decides which index positions belong to the namespace; the identifier order inside
// it is trusted. A lookup reads at most floor(log2 n) + 1 entries of a span of n.
DatResult<VxaEntry> VxaReader::find_entry_in_namespace(std::string_view ns, std::uint32_t file_id) const {
  // An unusable name, such as an empty one, fails with the namespace error rather than not_found.
  const auto wanted = QN_TRY(ResourceNamespace::create(ns));
  const VxaNamespaceSpan* span = find_span(wanted);
  if (span == nullptr || span->entry_count == 0) return std::unexpected(DatError::not_found(file_id));
  // Opening proved start_index + entry_count <= the header's entry_count, so nothing overflows.
  std::uint32_t lo = span->start_index;
  // Inclusive upper bound, which is why the loop runs while lo <= hi.
  std::uint32_t hi = span->start_index + span->entry_count - 1;
  while (lo <= hi) {
    const std::uint32_t mid = lo + (hi - lo) / 2;
    // A failed read ends the lookup with that error rather than not_found.
    const VxaEntry entry = QN_TRY(read_index_entry(mid));
    if (entry.file_id == file_id) return entry;
    if (entry.file_id < file_id) {
      lo = mid + 1;
    } else {
      // When mid equals lo, the search range is already exhausted. Stopping here also keeps hi
      // from wrapping below zero when mid is 0.
      if (mid == lo) break;
      hi = mid - 1;
    }
  }
  return std::unexpected(DatError::not_found(file_id));
}

DatResult<std::vector<std::uint8_t>> VxaReader::read_entry_data(const VxaEntry& entry) const {
  // Checks the addition before it is made, so the bounds test below cannot wrap.
  if (entry.comp_size > UINT64_MAX - entry.offset) {
    return std::unexpected(corruption(fmt::format("Entry offset overflow for 0x{:08X}: offset {} + comp_size {}",
                                                  entry.file_id, entry.offset, entry.comp_size)));
  }
  if (entry.offset + entry.comp_size > file_len_) {
    return std::unexpected(corruption(fmt::format(
        "Entry range out of bounds for 0x{:08X}: offset {} + comp_size {} > file_len {}", entry.file_id,
        entry.offset, entry.comp_size, file_len_)));
  }
  if (!entry.is_compressed()) {
    // Uncompressed entries are returned as they are stored, comp_size bytes long.
    std::vector<std::uint8_t> stored(entry.comp_size);
    if (!stored.empty()) QN_TRY_VOID(source_->read_exact_at_compat(stored, entry.offset));
    return stored;
  }
  // A frame is only an intermediate: small ones go through a buffer each thread keeps, sparing an
  // allocation per lookup; larger ones get their own so no thread holds on to a large buffer.
  thread_local std::vector<std::uint8_t> frame_buffer;
  std::vector<std::uint8_t> large_frame;
  // Any frame up to 1 MiB reuses the thread's buffer, so that buffer never grows past that size.
  std::vector<std::uint8_t>& frame = entry.comp_size <= kKeptFrameBuffer ? frame_buffer : large_frame;
  // The buffer is only grown, never shrunk; the span below uses just the first comp_size bytes.
  if (frame.size() < entry.comp_size) frame.resize(entry.comp_size);
  const std::span<std::uint8_t> stored(frame.data(), entry.comp_size);
  // A zero-length frame is never read, and decompress_exact accepts it only when the recorded size
  // is 0.
  if (!stored.empty()) QN_TRY_VOID(source_->read_exact_at_compat(stored, entry.offset));
  return decompress_exact(stored, entry.size, entry.file_id);
}

DatResult<std::vector<std::uint8_t>> VxaReader::get_file_in_namespace(std::string_view ns,
                                                                      std::uint32_t file_id) const {
  const VxaEntry entry = QN_TRY(find_entry_in_namespace(ns, file_id));
  return read_entry_data(entry);
}

// ---------------------------------------------------------------------------- as a record source

DatResult<std::vector<std::uint8_t>> VxaReader::get_file_by_key(const ResourceKey& key) const {
  return get_file_in_namespace(key.ns, key.file_id);
}

std::optional<ResourceMetadata> VxaReader::get_metadata_by_key(const ResourceKey& key) const {
  // Any failure, whether not found, a bad name or an unreadable index entry, is reported as no
  // metadata.
  const auto entry = find_entry_in_namespace(key.ns, key.file_id);
  if (!entry) return std::nullopt;
  return ResourceMetadata{entry->file_id, entry->size, entry->is_pruned()};
}

bool VxaReader::has_namespace(std::string_view ns) const {
  // A name that create rejects cannot be in the archive, so it yields false instead of an error.
  const auto wanted = ResourceNamespace::create(ns);
  if (!wanted) return false;
  const VxaNamespaceSpan* span = find_span(*wanted);
  // A span with no entries counts as absent, matching the not_found returned by lookups.
  return span != nullptr && span->entry_count > 0;
}

std::string VxaReader::debug_string() const {
  std::vector<std::string> spans;
  for (const auto& span : namespace_spans_) spans.push_back(span.debug_string());
  return fmt::format("VxaReader {{ header: {}, file: {}, file_len: {}, namespace_spans: [{}] }}",
                     header_.debug_string(), source_description_, file_len_, fmt::join(spans, ", "));
}

// -------------------------------------------------------------------------------------- iterating

std::optional<DatResult<VxaEntry>> VxaEntryIterator::next() {
  // Positions run from 0 to the header's entry_count, in the writer's sorted order.
  if (position_ >= reader_->header().entry_count) return std::nullopt;
  // The position advances even when the read fails, so the next call moves on to the following
  // entry.
  return reader_->read_index_entry(position_++);
}

DatResult<std::vector<VxaEntry>> VxaEntryIterator::collect() {
  std::vector<VxaEntry> entries;
  while (auto entry = next()) entries.push_back(QN_TRY(std::move(*entry)));
  return entries;
}

}  // namespace quarnell::dat
