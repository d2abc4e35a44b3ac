/*
 * Writes VXA archives. VxaStreamWriter first writes a placeholder header, then appends each
 * record's bytes as they arrive, compressed with zstd when that makes them smaller, while keeping
 * its index entry in memory. Finishing sorts the entries by namespace and id, writes the namespace
 * span table and the index after the data, truncates the file there and rewrites the header with
 * the final counts and offsets. VxaWriter collects records in memory and then hands them all to a
 * stream writer. Entries are checked for size, capacity and duplicate keys before anything is
 * written for them.
 */
#include "quarnell/dat/archive/vxa_writer.hpp"

#include <fcntl.h>
#include <spdlog/spdlog.h>
#include <unistd.h>
#include <zstd.h>
#include <zstd_errors.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string_view>

#include "quarnell/dat/writer.hpp"

namespace quarnell::dat {

namespace {

constexpr int kCompressionLevel = 3;
constexpr std::uint64_t kTableBufferSize = 8192;

// pwrite may write less than asked, so the loop continues from where it stopped and retries calls
// interrupted by a signal. A zero-byte write would never make progress, so it is reported as an
// error.
IoResult<void> write_all_at(int fd, std::span<const std::uint8_t> bytes, std::uint64_t offset) {
  while (!bytes.empty()) {
    const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(IoError::from_errno(errno));
    }
    if (n == 0) return std::unexpected(IoError{IoErrorKind::Other, "failed to write whole buffer"});
    bytes = bytes.subspan(static_cast<std::size_t>(n));
    offset += static_cast<std::uint64_t>(n);
  }
  return {};
}

// The header goes through the record writer: its failure is a record-writing error.
DatResult<void> write_header(int fd, const VxaHeader& header) {
  Writer w;
  header.write(w);
  // The header always goes at offset 0, both the placeholder and the final version.
  const auto written = write_all_at(fd, w.data(), 0);
  if (!written) return std::unexpected(DatError(RecordError::io(written.error())));
  return {};
}

// Tables go out through a buffer of kTableBufferSize bytes, flushed whenever it fills.
class TableOutput {
 public:
  TableOutput(int fd, std::uint64_t& position) : fd_(fd), position_(position) {}

  Writer& writer() { return buffer_; }
  // Flushes only once at least kTableBufferSize bytes are pending, so the buffer can exceed that
  // size by up to one record before it is written.
  IoResult<void> flush_if_full() { return buffer_.pos() >= kTableBufferSize ? flush() : IoResult<void>{}; }
  IoResult<void> flush() {
    const auto pending = buffer_.data().first(static_cast<std::size_t>(buffer_.pos()));
    QN_TRY_VOID(write_all_at(fd_, pending, position_));
    // position_ refers to the stream writer's own position, so each flush moves the writer forward
    // as well.
    position_ += pending.size();
    buffer_.seek(0);
    return {};
  }

 private:
  int fd_;
  std::uint64_t& position_;
  Writer buffer_;
};

bool entry_order(const VxaEntry& a, const VxaEntry& b) {
  // Orders by namespace bytes first, then by file id, which groups each namespace into one
  // contiguous run.
  return std::tie(a.ns, a.file_id) < std::tie(b.ns, b.file_id);
}

}  // namespace

DatResult<void> check_vxa_entry_fits(std::string_view ns, std::uint32_t file_id, std::uint64_t record_size,
                                     std::uint64_t entries_before) {
  if (record_size > VXA_MAX_RECORD_SIZE) {
    return std::unexpected(DatError::other(
        fmt::format("Record {}:0x{:08X} holds {} bytes; a Vxa entry holds at most {}", ns, file_id,
                    record_size, VXA_MAX_RECORD_SIZE)));
  }
  // entries_before counts the entries already accepted, so the entry that would exceed
  // VXA_MAX_ENTRIES is the one refused.
  if (entries_before >= VXA_MAX_ENTRIES) {
    return std::unexpected(DatError::other(fmt::format(
        "Vxa archive is full: its index holds at most {} entries, {}:0x{:08X} is one more", VXA_MAX_ENTRIES,
        ns, file_id)));
  }
  return {};
}

// ------------------------------------------------------------------------------------- Compressor

// One zstd streaming context reused for every record of a writer, and the buffer its frames go to.
class VxaStreamWriter::Compressor {
 public:
  Compressor() : cctx_(ZSTD_createCCtx()) {
    // A failed allocation leaves cctx_ null; compress then reports an allocation error and the
    // record is stored uncompressed.
    if (cctx_ == nullptr) return;
    ZSTD_CCtx_setParameter(cctx_, ZSTD_c_compressionLevel, kCompressionLevel);
    ZSTD_CCtx_setParameter(cctx_, ZSTD_c_checksumFlag, 0);
    // No checksum and no content size are written into frames; the index records the size instead.
    ZSTD_CCtx_setParameter(cctx_, ZSTD_c_contentSizeFlag, 0);
  }
  ~Compressor() { ZSTD_freeCCtx(cctx_); }
  Compressor(const Compressor&) = delete;
  Compressor& operator=(const Compressor&) = delete;

  // One complete frame of `record`, or the compressor's error text. The buffer holds the worst case,
  // so zstd compresses straight into it in one pass.
  std::expected<std::span<const std::uint8_t>, std::string_view> compress(std::span<const std::uint8_t> record) {
    if (cctx_ == nullptr) return std::unexpected(ZSTD_getErrorString(ZSTD_error_memory_allocation));
    // Resetting the session before each record makes every frame independent of the ones before
    // it.
    const std::size_t reset = ZSTD_CCtx_reset(cctx_, ZSTD_reset_session_only);
    if (ZSTD_isError(reset)) return std::unexpected(ZSTD_getErrorName(reset));
    const std::size_t bound = ZSTD_compressBound(record.size());
    // ZSTD_compressBound is the worst-case frame size, so the output buffer cannot run out and the
    // loop only drains what zstd has buffered. The buffer is only grown, never shrunk.
    if (frame_.size() < bound) frame_.resize(bound);
    ZSTD_inBuffer in{record.data(), record.size(), 0};
    ZSTD_outBuffer out{frame_.data(), frame_.size(), 0};
    std::size_t remaining;
    do {
      remaining = ZSTD_compressStream2(cctx_, &out, &in, ZSTD_e_end);
      if (ZSTD_isError(remaining)) return std::unexpected(ZSTD_getErrorName(remaining));
    } while (remaining != 0);
    // The returned span points into frame_ and remains valid only until the next call to compress.
    return std::span<const std::uint8_t>(frame_.data(), out.pos);
  }

 private:
  ZSTD_CCtx* cctx_;
  std::vector<std::uint8_t> frame_;
};

// -------------------------------------------------------------------------------- VxaStreamWriter

std::size_t VxaStreamWriter::KeyHash::operator()(const Key& key) const {
  // Hashes the whole fixed-size namespace array, padding included, and mixes the hash with a
  // multiple of the file id.
  const std::string_view bytes(reinterpret_cast<const char*>(key.ns.bytes().data()), key.ns.bytes().size());
  return std::hash<std::string_view>{}(bytes) ^ (std::size_t{key.file_id} * 0x9E3779B97F4A7C15ull);
}

VxaStreamWriter::VxaStreamWriter(int fd, std::unique_ptr<Compressor> compressor)
    : fd_(fd), compressor_(std::move(compressor)) {}

VxaStreamWriter::VxaStreamWriter(VxaStreamWriter&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      position_(other.position_),
      pending_(std::move(other.pending_)),
      written_keys_(std::move(other.written_keys_)),
      compress_(other.compress_),
      compressor_(std::move(other.compressor_)) {}

VxaStreamWriter& VxaStreamWriter::operator=(VxaStreamWriter&& other) noexcept {
  if (this != &other) {
    // Closes this writer's own file first so that its descriptor is not leaked.
    close_file();
    fd_ = std::exchange(other.fd_, -1);
    position_ = other.position_;
    pending_ = std::move(other.pending_);
    written_keys_ = std::move(other.written_keys_);
    compress_ = other.compress_;
    compressor_ = std::move(other.compressor_);
  }
  return *this;
}

VxaStreamWriter::~VxaStreamWriter() { close_file(); }

void VxaStreamWriter::close_file() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

DatResult<VxaStreamWriter> VxaStreamWriter::create(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return std::unexpected(DatError(IoError::from_errno(errno)));
  VxaStreamWriter writer(fd, std::make_unique<Compressor>());
  // The header written here is a placeholder; write_tables overwrites it once the offsets are
  // known.
  QN_TRY_VOID(write_header(fd, VxaHeader{}));
  return writer;
}

DatResult<void> VxaStreamWriter::write_entry(std::string_view ns, std::uint32_t file_id, std::uint32_t type_id,
                                             std::vector<std::uint8_t> bytes, bool is_pruned) {
  auto namespace_value = QN_TRY(ResourceNamespace::create(ns));
  QN_TRY_VOID(check_vxa_entry_fits(ns, file_id, bytes.size(), pending_.size()));
  // The key is recorded before the record's bytes are written, and an id that is already in use in
  // this namespace is refused.
  if (!written_keys_.insert({namespace_value, file_id}).second) {
    return std::unexpected(DatError::duplicate_namespaced_id(std::string(ns), file_id));
  }

  VxaEntry entry;
  entry.ns = namespace_value.bytes();
  entry.file_id = file_id;
  entry.type_id = type_id;
  entry.size = static_cast<std::uint32_t>(bytes.size());
  entry.flags = is_pruned ? VXA_FLAG_PRUNED : 0;
  std::span<const std::uint8_t> stored = bytes;
  // Empty records are never compressed. A compression failure is only logged, and the record is
  // then stored as it is.
  if (compress_ && !bytes.empty()) {
    const auto frame = compressor_->compress(bytes);
    if (!frame) {
      if (auto logger = spdlog::get("quarnell_dat::archive")) {
        logger->warn("Compression failed for {}:0x{:08X}: {}", ns, file_id, frame.error());
      }
    } else if (frame->size() < bytes.size()) {
      stored = *frame;
      entry.flags |= VXA_FLAG_COMPRESSED;
    }
  }
  // Records are laid out one after another, and each entry's offset is the write position before
  // its bytes.
  entry.offset = position_;
  entry.comp_size = static_cast<std::uint32_t>(stored.size());
  QN_TRY_VOID(write_all_at(fd_, stored, position_));
  position_ += stored.size();
  pending_.push_back(entry);
  return {};
}

DatResult<void> VxaStreamWriter::write_tables() {
  // Sorting puts the index into the order that the reader's span lookup and binary search require.
  std::stable_sort(pending_.begin(), pending_.end(), entry_order);
  std::vector<VxaNamespaceIndexEntry> spans;
  for (std::uint32_t i = 0; i < pending_.size(); ++i) {
    // Each span starts at the first sorted position of its namespace. Example: (a,1), (a,5), (b,2)
    // give spans a at 0 with 2 entries and b at 2 with 1 entry.
    if (spans.empty() || spans.back().ns != pending_[i].ns) spans.push_back({pending_[i].ns, i, 0});
    ++spans.back().entry_count;
  }

  const std::uint64_t metadata_offset = position_;
  TableOutput output(fd_, position_);
  output.writer().u32(static_cast<std::uint32_t>(spans.size()));
  for (const auto& span : spans) {
    span.write(output.writer());
    QN_TRY_VOID(output.flush_if_full());
  }
  // This flush must happen before index_offset is taken, so that the index begins right after the
  // whole span table.
  QN_TRY_VOID(output.flush());

  const std::uint64_t index_offset = position_;
  for (const auto& entry : pending_) {
    entry.write(output.writer());
    QN_TRY_VOID(output.flush_if_full());
  }
  QN_TRY_VOID(output.flush());
  // A record whose write failed part-way may have left bytes past the index; the index ends the file.
  if (::ftruncate(fd_, static_cast<off_t>(position_)) != 0) {
    return std::unexpected(DatError(IoError::from_errno(errno)));
  }

  VxaHeader header;
  header.entry_count = static_cast<std::uint32_t>(pending_.size());
  header.index_offset = index_offset;
  // The distance between the two offsets is the size of the span table, its 4-byte count included,
  // which is what the reader compares against the header.
  header.metadata_size = static_cast<std::uint32_t>(index_offset - metadata_offset);
  return write_header(fd_, header);
}

DatResult<void> VxaStreamWriter::finish() && {
  const auto written = write_tables();
  // The descriptor is taken out first, so the destructor will not close it a second time.
  const int fd = std::exchange(fd_, -1);
  const int closed = ::close(fd);
  // errno is saved right after close, before anything else can change it.
  const int close_error = errno;
  // A table-writing error is reported ahead of a close error; the file is closed either way.
  QN_TRY_VOID(written);
  if (closed != 0) return std::unexpected(DatError(IoError::from_errno(close_error)));
  return {};
}

// -------------------------------------------------------------------------------------- VxaWriter

DatResult<void> VxaWriter::add(std::string_view ns, std::uint32_t file_id, std::uint32_t type_id,
                               std::vector<std::uint8_t> bytes) {
  auto namespace_value = QN_TRY(ResourceNamespace::create(ns));
  QN_TRY_VOID(check_vxa_entry_fits(ns, file_id, bytes.size(), records_.size()));
  // The record is inserted with empty bytes, and the caller's bytes are moved in only once the key
  // has proved new.
  const auto [it, inserted] = records_.try_emplace({std::move(namespace_value), file_id}, Record{type_id, {}});
  if (!inserted) return std::unexpected(DatError::duplicate_namespaced_id(std::string(ns), file_id));
  it->second.bytes = std::move(bytes);
  return {};
}

DatResult<void> VxaWriter::write(const std::filesystem::path& path) && {
  auto stream = QN_TRY(VxaStreamWriter::create(path));
  stream.set_compression(compress_);
  for (auto& [key, record] : records_) {
    // The stream writer checks each record again and sorts them itself, so the iteration order of
    // records_ does not affect the archive.
    QN_TRY_VOID(stream.write_entry(key.first.as_str(), key.second, record.type_id, std::move(record.bytes),
                                   /*is_pruned=*/false));
  }
  // Each record's bytes have already been moved out, so only the emptied records are dropped here.
  records_.clear();
  return std::move(stream).finish();
}

}  // namespace quarnell::dat
