// JPEG streams written marker by marker, for the checks of the decoder's limits, the crafted
// fixtures of the texture fuzz corpus and the benchmarks that time them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "support/bytes.hpp"

namespace quarnell::dat::test {

// A stream that starts with its start-of-image marker. Every component uses quantisation table 0
// and Huffman tables 0; component identifiers are 1, 2, ...
class JpegStream {
 public:
  JpegStream();

  // Quantisation table 0 with every value 1.
  JpegStream& quantisation_table();
  // A frame header: `marker` is the second byte of the SOFn marker (0xC0 baseline, 0xC2
  // progressive, 0xC9 and 0xCA their arithmetic-coded forms), one sampling byte (h << 4 | v) per
  // component.
  JpegStream& frame(std::uint8_t marker, int width, int height,
                    const std::vector<std::uint8_t>& sampling);
  // A Huffman table: class 0 (DC) or 1 (AC), the sixteen code counts by length and the symbols.
  JpegStream& huffman_table(int table_class, std::span<const std::uint8_t> counts,
                            std::span<const std::uint8_t> symbols);
  JpegStream& restart_interval(int mcus);
  // A scan header over the given components, spectral band Ss..Se, successive approximation
  // Ah/Al.
  JpegStream& scan(const std::vector<std::uint8_t>& components, int ss, int se, int ah = 0,
                   int al = 0);
  // Raw bytes: entropy-coded data or anything else.
  JpegStream& hex(std::string_view annotated);
  JpegStream& raw(std::span<const std::uint8_t> bytes);

  // The stream with its end-of-image marker.
  std::vector<std::uint8_t> end();

 private:
  JpegStream& be16(int value);
  Bytes bytes_;
};

// A texture record of format CustomRawJpeg holding `jpeg`.
std::vector<std::uint8_t> jpeg_texture_record(std::int32_t width, std::int32_t height,
                                              std::span<const std::uint8_t> jpeg);

// A progressive Huffman-coded stream of side x side pixels and `components` components at 1x1
// sampling whose scans are AC first scans (band 1..`band_end`) of one component each, in turn, and
// hold only end-of-band runs: nine runs of 32,767 blocks, as many as a 4096 x 4096 component holds.
// Each scan costs the decoder a pass over a whole component for 26 bytes.
std::vector<std::uint8_t> eob_run_progressive_jpeg(int side, int components, int scans,
                                                   int band_end = 63);

// A progressive arithmetic-coded grey stream of 3344 x 3344 pixels (the largest grey progressive
// image within the memory limit) whose DC scan sets every DC coefficient to 0 and whose AC scans
// (1..63), repeated `ac_scans` times, each give every block a single coefficient, the last one:
// the decoder takes two decisions per coefficient position of every block, from 60 bytes a scan.
std::vector<std::uint8_t> last_coefficient_arithmetic_progressive_jpeg(int ac_scans);

// A baseline stream of side x side pixels and `components` components at 1x1 sampling, one scan
// of them all, without entropy data: the decoder decodes every block as empty.
std::vector<std::uint8_t> baseline_jpeg_without_data(int side, int components);

// A stream stored as a texture record in the texture fuzz corpus under `name`.
struct JpegFixture {
  std::string name;
  std::vector<std::uint8_t> record;
};

// The hand-made streams that cost the decoder most for their size: those of the limits (refused)
// and the worst that the limits let through, one of each kind.
std::vector<JpegFixture> crafted_jpeg_fixtures();

// A side x side picture of smooth gradients and fine detail encoded by TurboJPEG at quality 92,
// with its subsampling (a TJSAMP value) and flags (TJFLAG values).
std::vector<std::uint8_t> encode_picture_jpeg(int side, int subsampling, int flags);

// Large seeds for the fuzzer: a baseline 4:2:0 and a progressive 4:4:4 encoding of the 320 x 320
// picture (their bytes follow TurboJPEG's version).
std::vector<JpegFixture> encoded_jpeg_seeds();

}  // namespace quarnell::dat::test
