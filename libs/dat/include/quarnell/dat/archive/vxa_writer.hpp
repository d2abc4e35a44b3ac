// Writers of Vxa archives.
//
// VxaStreamWriter writes each record's stored bytes to the file while it is handed the record and
// keeps only the 60-byte index entries (and the keys) in memory until finish() writes the span
// table, the sorted index and, last of all, the real header. VxaWriter collects records with their
// bytes in memory and writes them in key order through a streaming writer.
//
// A record is stored as one zstd frame (level 3, no checksum, no dictionary, no content size) when
// compression is on and the frame is strictly shorter than the record; otherwise as it is.
//
// Until finish() has written the header the file starts with the placeholder header (no entries,
// index offset 0), which every reader refuses: a file left by a failed or abandoned write never
// passes for a complete archive. The writers never delete what they wrote.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "quarnell/dat/archive/resource.hpp"
#include "quarnell/dat/archive/vxa.hpp"
#include "quarnell/dat/error.hpp"

namespace quarnell::dat {

// Refuses a record the format cannot describe: one of 2^32 bytes or more, or one more entry when the
// archive already holds VXA_MAX_ENTRIES. Both writers check every record before writing anything.
DatResult<void> check_vxa_entry_fits(std::string_view ns, std::uint32_t file_id, std::uint64_t record_size,
                                     std::uint64_t entries_before);

class VxaStreamWriter {
 public:
  // Creates or truncates the file and writes the placeholder header. Compression starts on.
  static DatResult<VxaStreamWriter> create(const std::filesystem::path& path);

  VxaStreamWriter(VxaStreamWriter&& other) noexcept;
  VxaStreamWriter& operator=(VxaStreamWriter&& other) noexcept;
  // Closes the file without writing anything more: an unfinished archive keeps its placeholder header.
  ~VxaStreamWriter();

  // Writes one record's stored bytes. A refused label, a repeated key or a record that does not fit
  // writes nothing and leaves the writer usable. Once accepted, a key stays taken even when writing
  // its bytes fails.
  DatResult<void> write_entry(std::string_view ns, std::uint32_t file_id, std::uint32_t type_id,
                              std::vector<std::uint8_t> bytes, bool is_pruned);
  // Applies to the records written afterwards.
  void set_compression(bool enabled) { compress_ = enabled; }
  // Writes the span table, the sorted index and the header, then closes the file.
  DatResult<void> finish() &&;

 private:
  struct Key {
    ResourceNamespace ns;
    std::uint32_t file_id;
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& key) const;
  };
  class Compressor;

  VxaStreamWriter(int fd, std::unique_ptr<Compressor> compressor);
  DatResult<void> write_tables();
  void close_file();

  int fd_ = -1;
  std::uint64_t position_ = VXA_HEADER_SIZE;  // where the next stored bytes go
  std::vector<VxaEntry> pending_;
  std::unordered_set<Key, KeyHash> written_keys_;
  bool compress_ = true;
  std::unique_ptr<Compressor> compressor_;
};

class VxaWriter {
 public:
  static VxaWriter create() { return VxaWriter(); }

  // Keeps the record (not pruned) until write(). Refuses a bad label, a repeated key (the earlier
  // record stays) and a record the format cannot describe.
  DatResult<void> add(std::string_view ns, std::uint32_t file_id, std::uint32_t type_id,
                      std::vector<std::uint8_t> bytes);
  // Applies to the whole archive: records are compressed only in write().
  void set_compression(bool enabled) { compress_ = enabled; }
  // Writes every record in key order (namespace bytes, then identifier). The first failure ends the
  // write and leaves the file with its placeholder header.
  DatResult<void> write(const std::filesystem::path& path) &&;

 private:
  VxaWriter() = default;
  struct Record {
    std::uint32_t type_id;
    std::vector<std::uint8_t> bytes;
  };
  std::map<std::pair<ResourceNamespace, std::uint32_t>, Record> records_;
  bool compress_ = true;
};

}  // namespace quarnell::dat
