#include "quarnell/dat/walk.hpp"

#include "quarnell/dat/archive/resource.hpp"
#include "quarnell/dat/codec.hpp"
#include "quarnell/dat/file_type/dat_file_type.hpp"
#include "quarnell/dat/file_type/setup_model.hpp"

namespace quarnell::dat {

namespace {

// The surface count follows the record's identifier and flags.
constexpr std::uint64_t kSurfaceCountOffset = 8;

DatFileType kind_of(std::uint32_t file_id) { return static_cast<DatFileType>(file_id >> 24); }

bool is_followed(std::uint32_t file_id) {
  const DatFileType kind = kind_of(file_id);
  return kind == DatFileType::Model || kind == DatFileType::Setup;
}

// The records a fetched record names, by the record's kind; none when it does not decode.
std::vector<std::uint32_t> references(std::uint32_t file_id, std::span<const std::uint8_t> record) {
  switch (kind_of(file_id)) {
    case DatFileType::Model:
      return read_gfx_obj_surfaces(record).value_or(std::vector<std::uint32_t>{});
    case DatFileType::Setup: {
      auto model = SetupModel::unpack(record);
      return model ? std::move(model->parts) : std::vector<std::uint32_t>{};
    }
    default:
      return {};
  }
}

}  // namespace

std::optional<std::vector<std::uint32_t>> read_gfx_obj_surfaces(
    std::span<const std::uint8_t> record) {
  Reader r(record, kSurfaceCountOffset);  // past the end of a short record, where reads fail
  auto surfaces = read_smart_vec(r, read_u32);
  if (!surfaces) return std::nullopt;
  return std::move(*surfaces);
}

std::set<ModelDependency> collect_model_dependencies(std::uint32_t root, const RecordFetch& fetch) {
  const std::string ns(EOR_PORTAL_NAMESPACE);
  std::set<ModelDependency> found{{ns, root}};
  std::vector<std::uint32_t> pending{root};
  while (!pending.empty()) {
    const std::uint32_t file_id = pending.back();
    pending.pop_back();
    const auto record = fetch(file_id);
    if (!record) continue;
    for (const std::uint32_t reference : references(file_id, *record)) {
      if (found.insert({ns, reference}).second && is_followed(reference)) {
        pending.push_back(reference);
      }
    }
  }
  return found;
}

}  // namespace quarnell::dat
