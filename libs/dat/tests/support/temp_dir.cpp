/*
 * Creates a uniquely named directory under the system temporary directory with mkdtemp, writes
 * whole files into it, and deletes the whole tree in the destructor; read_file reads any file
 * whole.
 */
#include "support/temp_dir.hpp"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace quarnell::dat::test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "quarnell-test-XXXXXX").string();
  // mkdtemp replaces the trailing XXXXXX in place, so afterwards pattern holds the real directory
  // name.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload reports failure instead of throwing, which keeps the destructor from
  // throwing.
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempDir::write(std::string_view name, std::span<const std::uint8_t> bytes) const {
  const auto target = file(name);
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A single check after the write also catches a failed open.
  if (!out) throw std::runtime_error("cannot write " + target.string());
  return target;
}

std::vector<std::uint8_t> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  // istreambuf_iterator keeps every byte, including whitespace and zeros.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace quarnell::dat::test
