// The region record and each of its descriptions on arbitrary bytes: every reader must fail cleanly
// or succeed, and a decoded region ends on its last read, never past the end of the bytes.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "quarnell/dat/file_type/region.hpp"

#include "fuzz_target.hpp"

using namespace quarnell::dat;

namespace {

// Each description read on its own from the first byte, so that short inputs reach its inner lists
// without a whole region in front.
template <class Part>
void unpack_part(std::span<const std::uint8_t> bytes) {
  Reader r(bytes);
  (void)Part::unpack(r);
}

}  // namespace

int quarnell::dat::fuzz::test_one_input(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  {
    Reader r(bytes);
    if (Region::unpack(r) && r.pos() > bytes.size()) std::abort();
  }
  unpack_part<GameTime>(bytes);
  unpack_part<SkyDesc>(bytes);
  unpack_part<SoundDesc>(bytes);
  unpack_part<SceneDesc>(bytes);
  unpack_part<TerrainDesc>(bytes);
  return 0;
}
