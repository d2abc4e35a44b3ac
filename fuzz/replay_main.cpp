// Replays a stored fuzz corpus through a target without libFuzzer, so the ordinary (GCC) build runs
// every crash and hang ever found as a check, and holds each input to the target's heap bound.
// Arguments are files or directories; a missing directory is an empty corpus. Every input that
// passes its bound is named, and the replay then fails.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_target.hpp"

namespace {

using quarnell::dat::fuzz::HeapUse;
using quarnell::dat::fuzz::run_measured;

struct Replay {
  bool report_every_input = false;
  std::size_t inputs = 0;
  std::size_t over_bound = 0;

  void run(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const HeapUse use = run_measured(bytes);
    ++inputs;
    if (use.within_bound() && !report_every_input) return;
    if (!use.within_bound()) ++over_bound;
    std::fprintf(
        stderr,
        "%s: %zu bytes held %" PRIu64 " bytes of heap at the peak, %s the bound of %" PRIu64 "\n",
        name.c_str(), bytes.size(), use.peak, use.within_bound() ? "within" : "over", use.bound);
  }

  void run_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    run(path.string(), bytes);
  }
};

}  // namespace

int main(int argc, char** argv) {
  Replay replay;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--heap-report") replay.report_every_input = true;
  }
  replay.run("the empty input", {});
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--heap-report") continue;
    const std::filesystem::path arg = argv[i];
    if (std::filesystem::is_directory(arg)) {
      for (const auto& entry : std::filesystem::recursive_directory_iterator(arg)) {
        if (entry.is_regular_file()) replay.run_file(entry.path());
      }
    } else if (std::filesystem::is_regular_file(arg)) {
      replay.run_file(arg);
    }
  }
  std::printf("replayed %zu inputs, %zu over their heap bound\n", replay.inputs, replay.over_bound);
  return replay.over_bound == 0 ? 0 : 1;
}
