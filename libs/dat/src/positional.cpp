/*
 * Provides reads that fill a whole buffer from a given offset, either from an open file descriptor
 * through `pread` or from an in-memory byte span. `FileSource` owns its descriptor from `open`
 * until its destructor closes it, and it records the file size at open time. Neither source moves
 * a shared cursor, so reads at different offsets do not depend on call order.
 */
#include "quarnell/dat/positional.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quarnell::dat {

IoResult<std::unique_ptr<FileSource>> FileSource::open(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(IoError::from_errno(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    // errno is saved before `close`, which may overwrite it.
    const int err = errno;
    ::close(fd);
    return std::unexpected(IoError::from_errno(err));
  }
  // On POSIX, opening a directory read-only succeeds, so it is rejected here explicitly with
  // EISDIR.
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    return std::unexpected(IoError::from_errno(EISDIR));
  }
  return std::unique_ptr<FileSource>(new FileSource(fd, static_cast<std::uint64_t>(st.st_size)));
}

FileSource::~FileSource() { ::close(fd_); }

IoResult<void> FileSource::read_exact_at_compat(std::span<std::uint8_t> destination,
                                                std::uint64_t offset) const {
  // `pread` takes a signed `off_t`, so both the offset and offset plus length must fit in int64.
  if (offset > static_cast<std::uint64_t>(INT64_MAX) ||
      destination.size() > static_cast<std::uint64_t>(INT64_MAX) - offset) {
    return std::unexpected(IoError::invalid_input("offset+len overflow"));
  }
  std::size_t filled = 0;
  // `pread` may return fewer bytes than asked, so it loops until full. EINTR retries, and a return
  // of 0 means the file ended first.
  while (filled < destination.size()) {
    const ssize_t n = ::pread(fd_, destination.data() + filled, destination.size() - filled,
                              static_cast<off_t>(offset + filled));
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(IoError::from_errno(errno));
    }
    if (n == 0) return std::unexpected(IoError::unexpected_eof(std::string(kFailedToFillWholeBuffer)));
    filled += static_cast<std::size_t>(n);
  }
  return {};
}

IoResult<void> read_exact_at_compat(std::span<const std::uint8_t> source,
                                    std::span<std::uint8_t> destination, std::uint64_t offset) {
  // Rejects a request whose end would wrap around 2^64 before the bounds check below.
  if (destination.size() > UINT64_MAX - offset) {
    return std::unexpected(IoError::invalid_input("offset+len overflow"));
  }
  const std::uint64_t end = offset + destination.size();
  if (end > source.size()) {
    return std::unexpected(IoError::unexpected_eof("positional read past end of in-memory buffer"));
  }
  // Skipping the copy for an empty destination avoids forming a pointer from a possibly empty
  // span.
  if (!destination.empty()) std::memcpy(destination.data(), source.data() + offset, destination.size());
  return {};
}

IoResult<void> MemorySource::read_exact_at_compat(std::span<std::uint8_t> destination,
                                                  std::uint64_t offset) const {
  return dat::read_exact_at_compat(bytes_, destination, offset);
}

}  // namespace quarnell::dat
