#include "quarnell/dat/walk.hpp"

#include "quarnell/dat/archive/resource.hpp"
#include "quarnell/dat/codec.hpp"
#include "quarnell/dat/file_type/dat_file_type.hpp"
#include "quarnell/dat/file_type/setup_model.hpp"
#include "quarnell/dat/file_type/surface.hpp"
#include "quarnell/dat/file_type/surface_texture.hpp"
#include "quarnell/dat/file_type/texture.hpp"

namespace quarnell::dat {

namespace {

// The surface count follows the record's identifier and flags.
constexpr std::uint64_t kSurfaceCountOffset = 8;

DatFileType kind_of(std::uint32_t file_id) { return static_cast<DatFileType>(file_id >> 24); }

bool is_followed(std::uint32_t file_id) {
  switch (kind_of(file_id)) {
    case DatFileType::Model:
    case DatFileType::Setup:
    case DatFileType::Surface:
    case DatFileType::SurfaceTexture:
    case DatFileType::Texture:
      return true;
    default:
      return false;
  }
}

// Identifiers of 0 name nothing.
std::vector<std::uint32_t> named(std::initializer_list<std::uint32_t> ids) {
  std::vector<std::uint32_t> out;
  for (std::uint32_t id : ids) {
    if (id != 0) out.push_back(id);
  }
  return out;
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
    case DatFileType::Surface: {
      auto surface = Surface::unpack(record);
      if (!surface || !surface->texture_refs) return {};
      return named({surface->texture_refs->orig_texture_id, surface->texture_refs->orig_palette_id});
    }
    case DatFileType::SurfaceTexture: {
      auto surface_texture = SurfaceTexture::unpack(record);
      return surface_texture ? std::move(surface_texture->textures) : std::vector<std::uint32_t>{};
    }
    case DatFileType::Texture: {
      auto texture = Texture::unpack(record);
      if (!texture || !texture->default_palette_id) return {};
      return named({*texture->default_palette_id});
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
