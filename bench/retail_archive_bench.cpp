// Retail archive: opening (header and whole index walk) and fetching every record of a synthetic
// archive of about 100,000 records, each beside the same bytes read with plain pread calls, and LRS
// decompression throughput.
//
// The baselines replay the exact reads the database made (recorded once through a logging
// source), into one reused buffer: what any reader of these blocks must at least do.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "quarnell/dat/archive/dat_database.hpp"
#include "quarnell/dat/archive/lrs.hpp"
#include "support/lrs_compressor.hpp"
#include "support/retail_archive_builder.hpp"

namespace {

using namespace quarnell::dat;

constexpr std::uint32_t kRecordCount = 100'000;
constexpr std::uint32_t kBlockSize = 1024;

struct Read {
  std::uint64_t offset;
  std::size_t length;
};

// A file source that notes every read it serves.
class LoggingSource final : public PositionalSource {
 public:
  LoggingSource(std::unique_ptr<FileSource> file, std::vector<Read>* log) : file_(std::move(file)), log_(log) {}
  IoResult<void> read_exact_at_compat(std::span<std::uint8_t> destination, std::uint64_t offset) const override {
    log_->push_back({offset, destination.size()});
    return file_->read_exact_at_compat(destination, offset);
  }
  std::uint64_t length() const override { return file_->length(); }

 private:
  std::unique_ptr<FileSource> file_;
  std::vector<Read>* log_;
};

// Mostly small records, some of a few kilobytes, a few large; one in ten LRS-compressed.
std::vector<std::uint8_t> make_record(std::mt19937& rng, bool compressible) {
  const unsigned roll = rng() % 100;
  const std::size_t size = roll < 80 ? 16 + rng() % 240 : roll < 98 ? 256 + rng() % 3840 : 4096 + rng() % 28672;
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = compressible ? static_cast<std::uint8_t>("vertex normal uv index "[i % 23] + i / 512 % 4)
                            : static_cast<std::uint8_t>(rng());
  }
  return bytes;
}

struct Archive {
  std::filesystem::path path;
  std::uint64_t fetched_bytes = 0;
  std::vector<std::uint32_t> ids;  // fetch order
  std::vector<Read> open_reads;    // every read of open
  std::vector<Read> fetch_reads;   // every read of fetching `ids` in order
  std::size_t largest_read = 0;

  Archive() {
    std::mt19937 rng(20240611);
    std::vector<test::RetailRecord> records;
    records.reserve(kRecordCount);
    for (std::uint32_t i = 0; i < kRecordCount; ++i) {
      const bool compressed = i % 10 == 0;
      records.push_back({0x06000000u + i * 17, make_record(rng, compressed),
                         compressed ? test::Storage::Lrs : test::Storage::Raw});
    }
    const auto bytes = test::build_retail_archive(records, kBlockSize);
    path = std::filesystem::temp_directory_path() / fmt::format("quarnell-retail-bench-{}.dat", ::getpid());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

    auto db = DatDatabase::open(std::make_unique<LoggingSource>(FileSource::open(path).value(), &open_reads));
    for (const auto& [id, entry] : db.value().files()) ids.push_back(id);
    // Reuse the database's reads for the fetch log: a second database over a logging source.
    auto logged = DatDatabase::open(std::make_unique<LoggingSource>(FileSource::open(path).value(), &fetch_reads));
    fetch_reads.clear();
    for (const std::uint32_t id : ids) fetched_bytes += logged.value().get_file(id).value().size();
    for (const auto& r : open_reads) largest_read = std::max(largest_read, r.length);
    for (const auto& r : fetch_reads) largest_read = std::max(largest_read, r.length);
  }
  ~Archive() { std::filesystem::remove(path); }
};

const Archive& archive() {
  static const Archive a;
  return a;
}

void replay(int fd, const std::vector<Read>& reads, std::vector<std::uint8_t>& buffer) {
  for (const Read& r : reads) {
    if (::pread(fd, buffer.data(), r.length, static_cast<off_t>(r.offset)) != static_cast<ssize_t>(r.length)) {
      std::abort();
    }
  }
  benchmark::DoNotOptimize(buffer.data());
}

void BM_Open(benchmark::State& state) {
  const Archive& a = archive();
  for (auto _ : state) {
    auto db = DatDatabase::open(a.path);
    if (!db || db->files().size() != kRecordCount) std::abort();
    benchmark::DoNotOptimize(db);
  }
  state.counters["reads"] = static_cast<double>(a.open_reads.size());
}
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond);

void BM_OpenRawReads(benchmark::State& state) {
  const Archive& a = archive();
  std::vector<std::uint8_t> buffer(a.largest_read);
  for (auto _ : state) {
    const int fd = ::open(a.path.c_str(), O_RDONLY | O_CLOEXEC);
    replay(fd, a.open_reads, buffer);
    ::close(fd);
  }
}
BENCHMARK(BM_OpenRawReads)->Unit(benchmark::kMillisecond);

void BM_GetFileEveryRecord(benchmark::State& state) {
  const Archive& a = archive();
  const auto db = DatDatabase::open(a.path).value();
  for (auto _ : state) {
    for (const std::uint32_t id : a.ids) {
      auto bytes = db.get_file(id);
      benchmark::DoNotOptimize(bytes);
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * a.fetched_bytes));
}
BENCHMARK(BM_GetFileEveryRecord)->Unit(benchmark::kMillisecond);

void BM_FetchRawReads(benchmark::State& state) {
  const Archive& a = archive();
  std::vector<std::uint8_t> buffer(a.largest_read);
  const int fd = ::open(a.path.c_str(), O_RDONLY | O_CLOEXEC);
  for (auto _ : state) replay(fd, a.fetch_reads, buffer);
  ::close(fd);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * a.fetched_bytes));
}
BENCHMARK(BM_FetchRawReads)->Unit(benchmark::kMillisecond);

// LRS on text-like data (many back-references) beside a plain copy of the same output.
std::vector<std::uint8_t> lrs_sample() {
  std::mt19937 rng(5);
  std::vector<std::uint8_t> text(1 << 20);
  const char* words[] = {"portal ", "surface ", "palette ", "texture ", "vertex ", "region ", "cell "};
  for (std::size_t i = 0; i < text.size();) {
    for (const char* c = words[rng() % 7]; *c && i < text.size(); ++c) text[i++] = static_cast<std::uint8_t>(*c);
  }
  return text;
}

void BM_LrsDecompress(benchmark::State& state) {
  const auto text = lrs_sample();
  const auto packed = test::compress_lrs(text);
  for (auto _ : state) {
    auto out = decompress_lrs(packed);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["ratio"] = static_cast<double>(packed.size()) / static_cast<double>(text.size());
}
BENCHMARK(BM_LrsDecompress)->Unit(benchmark::kMicrosecond);

void BM_LrsOutputCopy(benchmark::State& state) {
  const auto text = lrs_sample();
  for (auto _ : state) {
    std::vector<std::uint8_t> out(text.begin(), text.end());
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_LrsOutputCopy)->Unit(benchmark::kMicrosecond);

}  // namespace
