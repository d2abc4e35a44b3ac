// Environments, cells, degrade information, scenes, object placements and clothing tables on
// arbitrary bytes: every decoder must fail cleanly or succeed. A cell and its parts, which have
// writers, must write back exactly the bytes they consumed, and a pruned cell must write bytes
// that read back to it. Declared readers must return to their start when they fail.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "quarnell/dat/file_type/clothing.hpp"
#include "quarnell/dat/file_type/degrade_info.hpp"
#include "quarnell/dat/file_type/env_cell.hpp"
#include "quarnell/dat/file_type/environment.hpp"
#include "quarnell/dat/file_type/object_desc.hpp"
#include "quarnell/dat/file_type/scene.hpp"
#include "support/fuzz_checks.hpp"

#include "fuzz_target.hpp"

using namespace quarnell::dat;

namespace {

using fuzz::read_declared;
using fuzz::require;
using fuzz::same_bytes;

// A declared part with a writer: a failure leaves the reader at its start, and what it decodes
// writes back as the bytes it consumed.
template <class T>
void check_part(std::span<const std::uint8_t> bytes) {
  read_declared(bytes, T::read);
  fuzz::require_writes_back<T>(bytes);
}

std::vector<std::uint8_t> packed(const EnvCell& cell) {
  auto bytes = cell.pack();
  require(bytes.has_value());
  return std::move(*bytes);
}

void check_cell(std::span<const std::uint8_t> bytes) {
  Reader r(bytes);
  auto cell = EnvCell::unpack(r);
  if (!cell) return;
  require(same_bytes(packed(*cell), bytes.first(r.pos())));

  EnvCell pruned = *cell;
  pruned.prune();
  const auto pruned_bytes = packed(pruned);
  auto back = EnvCell::unpack(pruned_bytes);
  require(back.has_value() && back->surfaces.empty());
  require(back->id == cell->id && back->cell_id == cell->cell_id &&
          back->environment_id == cell->environment_id &&
          back->cell_structure == cell->cell_structure);
  require(same_bytes(packed(*back), pruned_bytes));
}

void check_environment(std::span<const std::uint8_t> bytes) {
  auto env = Environment::unpack(bytes);
  if (!env) return;
  for (const auto& [key, cell] : env->cells) {
    require(cell.index == key && cell.cell_bsp.has_value() && cell.physics_bsp.has_value());
  }
}

void check_clothing(std::span<const std::uint8_t> bytes) {
  Reader big(bytes);
  require(!ClothingTable::read(big, Endian::Big).has_value() && big.pos() == 0);
  (void)ClothingTable::unpack(bytes);
  read_declared(bytes, ClothingBaseEffect::read);
  read_declared(bytes, CloObjectEffect::read);
  read_declared(bytes, CloTextureEffect::read);
  read_declared(bytes, CloSubPalEffect::read);
  read_declared(bytes, CloSubPalette::read);
  read_declared(bytes, CloSubPaletteRange::read);
}

}  // namespace

int quarnell::dat::fuzz::test_one_input(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  check_environment(bytes);
  {
    Reader r(bytes);
    (void)CellStruct::read(r);
  }
  check_cell(bytes);
  check_part<Stab>(bytes);
  check_part<CellPortal>(bytes);
  read_declared(bytes, GfxObjDegradeInfo::read);
  read_declared(bytes, GfxObjInfo::read);
  (void)Scene::unpack(bytes);
  {
    Reader r(bytes);
    (void)ObjectDesc::unpack(r);
  }
  check_clothing(bytes);
  return 0;
}
