// Vxa archives written and read back, beside libzstd alone on the same payloads in the same run.
//
// 100,000 records of realistic sizes (a few dozen bytes to 64 KiB, most around 1-4 KiB): about
// two thirds structured and compressible, one third random. The zstd baselines compress every
// record at level 3 with one reused context, and decompress the records the archive stored
// compressed (copying those stored raw), each into a new buffer as a reader must.
#include <benchmark/benchmark.h>
#include <zstd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "quarnell/dat/archive/vxa.hpp"
#include "quarnell/dat/archive/vxa_writer.hpp"

using namespace quarnell::dat;

namespace {

constexpr std::size_t kRecordCount = 100'000;

struct Corpus {
  std::vector<std::vector<std::uint8_t>> records;
  std::uint64_t total_bytes = 0;
};

std::vector<std::uint8_t> make_record(std::mt19937& rng, std::size_t size, bool compressible) {
  std::vector<std::uint8_t> out(size);
  if (!compressible) {
    for (auto& b : out) b = static_cast<std::uint8_t>(rng());
    return out;
  }
  // Structured data: little-endian floats on a slow walk with small noise, runs of identical
  // 16-byte rows, and ASCII identifiers, much like geometry, tables and strings.
  std::size_t i = 0;
  float walk = 0.0f;
  while (i < size) {
    const auto kind = rng() % 3;
    const std::size_t run = std::min<std::size_t>(size - i, 16 + rng() % 256);
    if (kind == 0) {
      for (std::size_t k = 0; k + 4 <= run; k += 4) {
        walk += static_cast<float>(static_cast<int>(rng() % 9) - 4) * 0.125f;
        std::memcpy(&out[i + k], &walk, 4);
      }
    } else if (kind == 1) {
      std::uint8_t row[16];
      for (auto& b : row) b = static_cast<std::uint8_t>(rng() % 4);
      for (std::size_t k = 0; k < run; ++k) out[i + k] = row[k % 16];
    } else {
      static constexpr char kWords[] = "Surface Texture Palette Setup Model Cell Region Spell ";
      for (std::size_t k = 0; k < run; ++k) out[i + k] = static_cast<std::uint8_t>(kWords[(k + rng() % 2) % (sizeof kWords - 1)]);
    }
    i += run;
  }
  return out;
}

const Corpus& corpus() {
  static const Corpus c = [] {
    Corpus out;
    std::mt19937 rng(106);
    std::lognormal_distribution<double> size_of(std::log(1500.0), 1.1);
    for (std::size_t i = 0; i < kRecordCount; ++i) {
      const auto size = static_cast<std::size_t>(std::clamp(size_of(rng), 24.0, 65536.0));
      out.records.push_back(make_record(rng, size, rng() % 3 != 0));
      out.total_bytes += size;
    }
    return out;
  }();
  return c;
}

std::string label_of(std::size_t i) { return i % 4 == 0 ? "eor/cell" : "eor/portal"; }
std::uint32_t id_of(std::size_t i) { return static_cast<std::uint32_t>(i * 2654435761u); }

const std::filesystem::path& archive_path() {
  static const std::filesystem::path path =
      std::filesystem::temp_directory_path() / "quarnell-vxa-bench.vxa";
  return path;
}

// The writer consumes owned records, as a caller that built them hands them over.
void write_archive(std::vector<std::vector<std::uint8_t>> records, bool compress = true) {
  auto writer = VxaStreamWriter::create(archive_path()).value();
  writer.set_compression(compress);
  for (std::size_t i = 0; i < records.size(); ++i) {
    (void)writer.write_entry(label_of(i), id_of(i), 0, std::move(records[i]), false).value();
  }
  std::move(writer).finish().value();
}

void BM_VxaWrite(benchmark::State& state) {
  const auto& c = corpus();
  for (auto _ : state) {
    state.PauseTiming();
    auto records = c.records;
    state.ResumeTiming();
    write_archive(std::move(records));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c.total_bytes));
}

void BM_ZstdCompressAlone(benchmark::State& state) {
  const auto& c = corpus();
  ZSTD_CCtx* cctx = ZSTD_createCCtx();
  std::vector<std::uint8_t> frame(ZSTD_compressBound(65536));
  std::uint64_t stored = 0;
  for (auto _ : state) {
    for (const auto& record : c.records) {
      const std::size_t n = ZSTD_compressCCtx(cctx, frame.data(), frame.size(), record.data(), record.size(), 3);
      stored += n < record.size() ? n : record.size();
    }
  }
  benchmark::DoNotOptimize(stored);
  ZSTD_freeCCtx(cctx);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c.total_bytes));
}

// Every record in index order: one 60-byte index read and one payload read each.
// zstd alone plus writing the same stored forms to a file, one write per record: the floor for any
// archive writer on this machine.
void BM_ZstdCompressAndWriteAlone(benchmark::State& state) {
  const auto& c = corpus();
  ZSTD_CCtx* cctx = ZSTD_createCCtx();
  std::vector<std::uint8_t> frame(ZSTD_compressBound(65536));
  const auto path = std::filesystem::temp_directory_path() / "quarnell-zstd-bench.bin";
  for (auto _ : state) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::setvbuf(f, nullptr, _IONBF, 0);
    for (const auto& record : c.records) {
      const std::size_t n = ZSTD_compressCCtx(cctx, frame.data(), frame.size(), record.data(), record.size(), 3);
      if (n < record.size()) {
        std::fwrite(frame.data(), 1, n, f);
      } else {
        std::fwrite(record.data(), 1, record.size(), f);
      }
    }
    std::fclose(f);
  }
  std::filesystem::remove(path);
  ZSTD_freeCCtx(cctx);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c.total_bytes));
}

void BM_VxaReadEveryRecord(benchmark::State& state) {
  const auto& c = corpus();
  write_archive(c.records);
  for (auto _ : state) {
    const auto reader = VxaReader::open(archive_path()).value();
    std::uint64_t read = 0;
    auto entries = reader.entries();
    while (auto entry = entries.next()) read += reader.read_entry_data(entry->value()).value().size();
    benchmark::DoNotOptimize(read);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c.total_bytes));
}

// Every record by key: a binary search of positional index reads (about 17 for 75,000 entries in a
// span) before each payload, from the file or from the archive's bytes in memory.
void lookup_each(benchmark::State& state, const VxaReader& reader) {
  const auto& c = corpus();
  for (auto _ : state) {
    std::uint64_t read = 0;
    for (std::size_t i = 0; i < c.records.size(); ++i) {
      read += reader.get_file_in_namespace(label_of(i), id_of(i)).value().size();
    }
    benchmark::DoNotOptimize(read);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c.total_bytes));
}

void BM_VxaLookupEachFromFile(benchmark::State& state) {
  write_archive(corpus().records);
  lookup_each(state, VxaReader::open(archive_path()).value());
}

void BM_VxaLookupEachInMemory(benchmark::State& state) {
  write_archive(corpus().records);
  std::vector<std::uint8_t> bytes(std::filesystem::file_size(archive_path()));
  std::FILE* f = std::fopen(archive_path().c_str(), "rb");
  benchmark::DoNotOptimize(std::fread(bytes.data(), 1, bytes.size(), f));
  std::fclose(f);
  lookup_each(state, VxaReader::from_bytes(std::move(bytes)).value());
}

void BM_ZstdDecompressAlone(benchmark::State& state) {
  const auto& c = corpus();
  // The same stored forms the archive holds: a frame where it is shorter, the record otherwise.
  std::vector<std::vector<std::uint8_t>> stored;
  std::vector<bool> compressed;
  ZSTD_CCtx* cctx = ZSTD_createCCtx();
  for (const auto& record : c.records) {
    std::vector<std::uint8_t> frame(ZSTD_compressBound(record.size()));
    frame.resize(ZSTD_compressCCtx(cctx, frame.data(), frame.size(), record.data(), record.size(), 3));
    compressed.push_back(frame.size() < record.size());
    stored.push_back(compressed.back() ? std::move(frame) : record);
  }
  ZSTD_freeCCtx(cctx);
  ZSTD_DCtx* dctx = ZSTD_createDCtx();
  for (auto _ : state) {
    std::uint64_t read = 0;
    for (std::size_t i = 0; i < stored.size(); ++i) {
      std::vector<std::uint8_t> out(c.records[i].size());
      if (compressed[i]) {
        read += ZSTD_decompressDCtx(dctx, out.data(), out.size(), stored[i].data(), stored[i].size());
      } else {
        std::memcpy(out.data(), stored[i].data(), out.size());
        read += out.size();
      }
      benchmark::DoNotOptimize(out.data());
    }
    benchmark::DoNotOptimize(read);
  }
  ZSTD_freeDCtx(dctx);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c.total_bytes));
}

}  // namespace

void BM_VxaWriteUncompressed(benchmark::State& state) {
  const auto& c = corpus();
  for (auto _ : state) {
    state.PauseTiming();
    auto records = c.records;
    state.ResumeTiming();
    write_archive(std::move(records), false);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c.total_bytes));
}
BENCHMARK(BM_VxaWriteUncompressed)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_VxaWrite)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_ZstdCompressAlone)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_ZstdCompressAndWriteAlone)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_VxaReadEveryRecord)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_VxaLookupEachFromFile)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_VxaLookupEachInMemory)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_ZstdDecompressAlone)->Unit(benchmark::kMillisecond)->MinTime(3);
