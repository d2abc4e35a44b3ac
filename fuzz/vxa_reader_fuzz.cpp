// Opening a Vxa archive held in memory and reading every entry: each step must fail cleanly or
// succeed, within the reader's bounds on memory.
#include <cstdint>
#include <vector>

#include "quarnell/dat/archive/vxa.hpp"

#include "fuzz_target.hpp"

using namespace quarnell::dat;

namespace {

// Decoding is bounded by what the entries record; the harness keeps the total within the fuzzer's
// memory and time limits.
constexpr std::uint64_t kDecodeBudget = std::uint64_t{64} << 20;

}  // namespace

int quarnell::dat::fuzz::test_one_input(const std::uint8_t* data, std::size_t size) {
  auto reader = VxaReader::from_bytes(std::vector<std::uint8_t>(data, data + size));
  if (!reader) return 0;
  (void)reader->debug_string();
  std::uint64_t decoded = 0;
  auto entries = reader->entries();
  while (auto entry = entries.next()) {
    if (!*entry) continue;
    const VxaEntry& e = **entry;
    if (decoded + e.size <= kDecodeBudget) {
      decoded += e.size;
      // A read holds the recorded size once: the output is the decoder's only buffer.
      fuzz::allow_heap(e.size);
      (void)reader->read_entry_data(e);
    }
    if (auto ns = ResourceNamespace::from_bytes(e.ns)) {
      (void)reader->has_namespace(ns->as_str());
      (void)reader->get_metadata_by_key({ns->as_str(), e.file_id});
    }
  }
  for (const auto& span : reader->namespace_spans()) {
    (void)reader->find_entry_in_namespace(span.ns.as_str(), 0);
    (void)reader->find_entry_in_namespace(span.ns.as_str(), UINT32_MAX);
  }
  return 0;
}
