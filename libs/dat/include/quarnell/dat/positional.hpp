// Positional sources: "exactly n bytes at absolute offset k" over a file or an in-memory buffer.
// No read moves a shared position, so any number of threads may read one source at once.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "quarnell/dat/error.hpp"

namespace quarnell::dat {

class PositionalSource {
 public:
  virtual ~PositionalSource() = default;

  // Fills the whole destination with the bytes that begin at `offset`, or fails.
  virtual IoResult<void> read_exact_at_compat(std::span<std::uint8_t> destination,
                                              std::uint64_t offset) const = 0;
  // The source's length in bytes (for a file, its length when it was opened).
  virtual std::uint64_t length() const = 0;
};

// A file read with pread, retried until the range is filled.
class FileSource final : public PositionalSource {
 public:
  static IoResult<std::unique_ptr<FileSource>> open(const std::filesystem::path& path);
  ~FileSource() override;
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  IoResult<void> read_exact_at_compat(std::span<std::uint8_t> destination,
                                      std::uint64_t offset) const override;
  std::uint64_t length() const override { return length_; }

 private:
  FileSource(int fd, std::uint64_t length) : fd_(fd), length_(length) {}
  int fd_;
  std::uint64_t length_;
};

// A byte buffer held in memory.
class MemorySource final : public PositionalSource {
 public:
  explicit MemorySource(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

  IoResult<void> read_exact_at_compat(std::span<std::uint8_t> destination,
                                      std::uint64_t offset) const override;
  std::uint64_t length() const override { return bytes_.size(); }
  std::span<const std::uint8_t> bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

// The in-memory read on any byte span: overflow of offset + length and a range past the end fail.
IoResult<void> read_exact_at_compat(std::span<const std::uint8_t> source,
                                    std::span<std::uint8_t> destination, std::uint64_t offset);

}  // namespace quarnell::dat
