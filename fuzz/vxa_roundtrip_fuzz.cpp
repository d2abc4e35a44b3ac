// Arbitrary records written by both Vxa writers, read back and compared. Every check is always on
// and aborts.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "quarnell/dat/archive/vxa.hpp"
#include "quarnell/dat/archive/vxa_writer.hpp"

#include "fuzz_target.hpp"

using namespace quarnell::dat;

namespace {

// Unlike assert, this aborts in every build, so the fuzzer reports any failed condition as a
// crash.
void check(bool condition) {
  if (!condition) std::abort();
}

// Draws values from the input; past its end every value is 0.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return pos_ >= size_; }
  std::uint8_t u8() { return pos_ < size_ ? data_[pos_++] : 0; }
  std::uint16_t u16() { return static_cast<std::uint16_t>(u8() | (u8() << 8)); }
  std::vector<std::uint8_t> take(std::size_t n) {
    // Clamps n to the bytes left, and to 0 once pos_ is past the end: with size 10, pos 8 and n 5,
    // n becomes 2.
    n = std::min(n, size_ - std::min(pos_, size_));
    std::vector<std::uint8_t> out(data_ + pos_, data_ + pos_ + n);
    pos_ += n;
    return out;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// What the reader must find under one key; is_pruned is only expected back from the streaming
// writer.
struct Record {
  std::uint32_t type_id;
  std::vector<std::uint8_t> bytes;
  bool is_pruned;
};
using Key = std::pair<std::string, std::uint32_t>;

// Nested and plain namespace labels, a 32-character label and a two-byte UTF-8 text; choice % 6
// picks one.
const std::string kLabels[] = {"eor/portal", "eor/cell", "derived/test", "eor", std::string(32, 'z'), "\xC3\xA9"};

std::vector<std::uint8_t> record_bytes(Input& in) {
  const std::uint8_t shape = in.u8();
  // The length is below 4096, but an even shape may give fewer bytes if the input runs out.
  const std::size_t length = in.u16() % 4096;
  if (shape % 2 == 0) return in.take(length);  // as the input gives them, usually incompressible
  // A short pattern repeated: compressible.
  auto pattern = in.take(1 + shape % 16);
  // An exhausted input leaves the pattern empty; falling back to shape keeps the modulo below from
  // dividing by zero.
  if (pattern.empty()) pattern.push_back(shape);
  std::vector<std::uint8_t> out(length);
  for (std::size_t i = 0; i < length; ++i) out[i] = pattern[i % pattern.size()];
  return out;
}

// The archive must hold exactly the model's keys, sorted by namespace and then id, each with its
// type, size, pruned flag and bytes; a compressed entry must be strictly smaller than its data.
void check_archive(const std::filesystem::path& path, const std::map<Key, Record>& model, bool pruned_kept) {
  const auto reader = VxaReader::open(path);
  check(reader.has_value());
  check(reader->header().entry_count == model.size());
  const auto entries = reader->entries().collect();
  check(entries.has_value());
  check(std::is_sorted(entries->begin(), entries->end(), [](const VxaEntry& a, const VxaEntry& b) {
    return std::tie(a.ns, a.file_id) < std::tie(b.ns, b.file_id);
  }));
  for (const auto& [key, record] : model) {
    const auto entry = reader->find_entry_in_namespace(key.first, key.second);
    check(entry.has_value());
    check(entry->type_id == record.type_id);
    check(entry->size == record.bytes.size());
    check(entry->is_pruned() == (pruned_kept && record.is_pruned));
    check(!entry->is_compressed() || entry->comp_size < entry->size);
    check(entry->is_compressed() || entry->comp_size == entry->size);
    const auto bytes = reader->read_entry_data(*entry);
    check(bytes.has_value() && *bytes == record.bytes);
  }
}

}  // namespace

int quarnell::dat::fuzz::test_one_input(const std::uint8_t* data, std::size_t size) {
  // Computed once per process; the process id keeps parallel fuzzing processes from writing the
  // same files.
  static const std::filesystem::path dir = std::filesystem::temp_directory_path();
  static const std::string tag = std::to_string(::getpid());
  const auto streamed_path = dir / ("quarnell-vxa-roundtrip-s-" + tag + ".vxa");
  const auto collected_path = dir / ("quarnell-vxa-roundtrip-c-" + tag + ".vxa");

  Input in(data, size);
  auto stream = VxaStreamWriter::create(streamed_path);
  check(stream.has_value());
  auto collecting = VxaWriter::create();
  // Bit 0 fixes compression for the whole collected archive, while the stream's compression can
  // change before any record through bits 0x80 and 0x40 of its choice byte.
  const std::uint8_t settings = in.u8();
  collecting.set_compression(settings & 1);
  std::map<Key, Record> model;
  for (int n = 0; n < 64 && !in.empty(); ++n) {
    const std::uint8_t choice = in.u8();
    if (choice & 0x80) stream->set_compression(choice & 0x40);
    const std::string& label = kLabels[choice % std::size(kLabels)];
    // Both halves repeat the 16-bit value, e.g. 0x1234 becomes 0x12341234.
    const std::uint32_t file_id = in.u16() * 0x10001u;  // few distinct values: repeats happen
    const std::uint32_t type_id = in.u16();
    const bool is_pruned = choice & 0x20;
    auto bytes = record_bytes(in);
    const Key key{label, file_id};
    // Tested before emplace: both writers must refuse a key already added, and the model keeps the
    // first record.
    const bool repeated = model.contains(key);

    const auto added = collecting.add(label, file_id, type_id, bytes);
    const auto written = stream->write_entry(label, file_id, type_id, bytes, is_pruned);
    check(added.has_value() == !repeated && written.has_value() == !repeated);
    if (repeated) {
      check(added.error().kind() == DatError::Kind::DuplicateNamespacedId);
      check(written.error().kind() == DatError::Kind::DuplicateNamespacedId);
      continue;
    }
    model.emplace(key, Record{type_id, std::move(bytes), is_pruned});
  }
  // Both writers are consumed here and must finish before either file is read.
  check(std::move(*stream).finish().has_value());
  check(std::move(collecting).write(collected_path).has_value());

  check_archive(streamed_path, model, /*pruned_kept=*/true);
  // The collecting writer's add takes no pruned flag, so no entry of its archive may be pruned.
  check_archive(collected_path, model, /*pruned_kept=*/false);
  // The collecting writer stores the records back to back in index order.
  std::uint64_t next_offset = VXA_HEADER_SIZE;
  const auto collected = VxaReader::open(collected_path)->entries().collect().value();
  for (const auto& entry : collected) {
    // Each entry starts where the previous one's stored bytes end: after a first entry of
    // comp_size 100, the second sits at VXA_HEADER_SIZE + 100.
    check(entry.offset == next_offset);
    next_offset += entry.comp_size;
  }
  std::filesystem::remove(streamed_path);
  std::filesystem::remove(collected_path);
  return 0;
}
