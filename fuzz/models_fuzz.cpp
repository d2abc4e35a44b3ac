// Geometry objects, setup models, animation frames and hooks, the surface list and the dependency
// walk on arbitrary bytes. Every reader must fail cleanly or succeed. What decodes must write back:
// hooks and frames to exactly the bytes consumed; objects and models, whose maps forget stored
// order and repeats, to bytes that read back and write the same bytes again, before and after
// pruning.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "quarnell/dat/archive/resource.hpp"
#include "quarnell/dat/file_type/animation_frame.hpp"
#include "quarnell/dat/file_type/gfx_obj.hpp"
#include "quarnell/dat/file_type/setup_model.hpp"
#include "quarnell/dat/walk.hpp"
#include "support/fuzz_checks.hpp"

#include "fuzz_target.hpp"

using namespace quarnell::dat;

namespace {

using fuzz::require;
using fuzz::same_bytes;

template <class T>
std::vector<std::uint8_t> written(const T& value) {
  return fuzz::written([&](Writer& w) { return value.write(w); });
}

// Writing a decoded record gives bytes that decode, whole, to a record that writes them again.
template <class Record>
void check_stable(const Record& record) {
  const auto once = written(record);
  Reader again(once);
  const auto reread = Record::unpack(again);
  require(reread.has_value() && again.pos() == once.size());
  require(same_bytes(written(*reread), once));
}

template <class Record>
void check_record(std::span<const std::uint8_t> bytes) {
  Reader r(bytes);
  auto record = Record::unpack(r);
  if (!record) return;
  check_stable(*record);
  record->prune();
  check_stable(*record);
  const auto pruned = written(*record);
  record->prune();
  require(same_bytes(written(*record), pruned));
}

void check_gfx_obj(std::span<const std::uint8_t> bytes) {
  check_record<GfxObj>(bytes);
  // The shallow surface reader agrees with the full decoder wherever the full decoder succeeds.
  const auto surfaces = read_gfx_obj_surfaces(bytes);
  if (const auto object = GfxObj::unpack(bytes)) {
    require(surfaces.has_value() && *surfaces == object->surfaces);
  }
}

// The walk ends and holds its root whatever the records say. The first few fetches answer with
// the input itself, so it is read as each kind the walk follows; later ones fail.
void check_walk(std::span<const std::uint8_t> bytes) {
  for (const std::uint32_t root : {0x01000000u, 0x02000000u}) {
    int answered = 0;
    const auto found = collect_model_dependencies(
        root, [&](std::uint32_t) -> DatResult<std::vector<std::uint8_t>> {
          if (answered++ >= 8) return std::unexpected(DatError::other("empty"));
          return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
        });
    require(found.contains({std::string(EOR_PORTAL_NAMESPACE), root}));
  }
}

}  // namespace

int quarnell::dat::fuzz::test_one_input(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  check_gfx_obj(bytes);
  check_record<SetupModel>(bytes);
  fuzz::require_writes_back<AnimationHook>(bytes);
  for (const std::uint32_t part_count : {0u, 1u, 3u})
    fuzz::require_writes_back<AnimationFrame>(bytes, part_count);
  check_walk(bytes);
  return 0;
}
