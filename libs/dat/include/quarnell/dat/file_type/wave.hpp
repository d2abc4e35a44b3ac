// The wave record (portal records 0x0Axxxxxx): a format header and the raw sample bytes of one
// sound, with its conversion to a RIFF WAVE file and a view of the header as WAVEFORMATEX.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "quarnell/dat/error.hpp"
#include "quarnell/dat/reader.hpp"

namespace quarnell::dat {

// The WAVEFORMATEX structure of the RIFF WAVE format: 18 bytes, little-endian.
struct WaveFormatEx {
  static constexpr std::uint64_t kStoredSize = 18;

  std::uint16_t format_tag = 0;  // 1 is PCM
  std::uint16_t num_channels = 0;
  std::uint32_t sample_rate = 0;
  std::uint32_t avg_bytes_per_sec = 0;
  std::uint16_t block_align = 0;
  std::uint16_t bits_per_sample = 0;
  std::uint16_t cb_size = 0;  // size of the format-specific bytes that follow

  friend bool operator==(const WaveFormatEx&, const WaveFormatEx&) = default;
};

// Layout: id, signed header size, signed data size, then the header and data bytes. A zero or
// negative size stores no bytes; the sizes are kept as stored.
struct Wave {
  std::uint32_t id = 0;  // as stored
  std::int32_t header_size = 0;
  std::int32_t data_size = 0;
  std::vector<std::uint8_t> header;  // exactly max(header_size, 0) bytes
  std::vector<std::uint8_t> data;    // exactly max(data_size, 0) bytes

  // Declared field by field; a header or data cut short fails with "not enough bytes in reader".
  static RecordResult<Wave> read(Reader& reader);
  static RecordResult<Wave> unpack(std::span<const std::uint8_t> bytes);

  // A RIFF WAVE file of exactly two chunks, "fmt " holding `header` and "data" holding `data`, both
  // unchanged and without a pad byte after an odd length: 28 + header + data bytes. The RIFF size
  // is header + data + 20, modulo 2^32. Uses the lengths of the lists, not the stored sizes.
  std::vector<std::uint8_t> to_riff_wav() const;

  // The first 18 bytes of `header` as WAVEFORMATEX, unvalidated; none when it is shorter.
  std::optional<WaveFormatEx> pcm_format() const;

  friend bool operator==(const Wave&, const Wave&) = default;
};

}  // namespace quarnell::dat
