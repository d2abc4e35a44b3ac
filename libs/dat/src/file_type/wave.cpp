#include "quarnell/dat/file_type/wave.hpp"

#include <algorithm>
#include <string_view>

#include "quarnell/dat/fields.hpp"
#include "quarnell/dat/writer.hpp"

namespace quarnell::dat {

namespace {

// A run of bytes whose signed length the record stores; zero or less stores nothing.
RecordResult<std::vector<std::uint8_t>> read_sized_bytes(Reader& r, std::int32_t size) {
  const auto run =
      QN_TRY(r.counted_bytes(static_cast<std::uint64_t>(std::max<std::int32_t>(size, 0))));
  return std::vector<std::uint8_t>(run.begin(), run.end());
}

void write_tag(Writer& w, std::string_view tag) {
  w.bytes({reinterpret_cast<const std::uint8_t*>(tag.data()), tag.size()});
}

}  // namespace

RecordResult<Wave> Wave::read(Reader& r) {
  Fields f(r, "Wave");
  Wave v;
  v.id = QN_TRY(f("id", [&] { return r.u32(); }));
  v.header_size = QN_TRY(f("header_size", [&] { return r.i32(); }));
  v.data_size = QN_TRY(f("data_size", [&] { return r.i32(); }));
  v.header = QN_TRY(f("header", [&] { return read_sized_bytes(r, v.header_size); }));
  v.data = QN_TRY(f("data", [&] { return read_sized_bytes(r, v.data_size); }));
  return v;
}

RecordResult<Wave> Wave::unpack(std::span<const std::uint8_t> bytes) {
  Reader r(bytes);
  return read(r);
}

std::vector<std::uint8_t> Wave::to_riff_wav() const {
  // The chunk sizes are u32 fields: a decoded wave's lists hold at most 2^31 - 1 bytes each, and
  // the RIFF size wraps modulo 2^32 as the format's field does.
  const std::uint64_t header_length = header.size();
  const std::uint64_t data_length = data.size();
  std::vector<std::uint8_t> file;
  file.reserve(28 + header_length + data_length);
  Writer w(std::move(file));
  write_tag(w, "RIFF");
  w.u32(static_cast<std::uint32_t>(header_length + data_length + 20));
  write_tag(w, "WAVE");
  write_tag(w, "fmt ");
  w.u32(static_cast<std::uint32_t>(header_length));
  w.bytes(header);
  write_tag(w, "data");
  w.u32(static_cast<std::uint32_t>(data_length));
  w.bytes(data);
  return std::move(w).take();
}

std::optional<WaveFormatEx> Wave::pcm_format() const {
  if (header.size() < WaveFormatEx::kStoredSize) return std::nullopt;
  Reader r(header);
  // Cannot fail: the 18 bytes are there.
  WaveFormatEx v;
  v.format_tag = *r.u16();
  v.num_channels = *r.u16();
  v.sample_rate = *r.u32();
  v.avg_bytes_per_sec = *r.u32();
  v.block_align = *r.u16();
  v.bits_per_sample = *r.u16();
  v.cb_size = *r.u16();
  return v;
}

}  // namespace quarnell::dat
