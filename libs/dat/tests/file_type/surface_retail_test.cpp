// Checks on the retail portal archive that follow surfaces to their pixels and survey the surface
// textures. Both report on standard error; without an archive they skip.
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "quarnell/dat/file_type/palette.hpp"
#include "quarnell/dat/file_type/surface.hpp"
#include "quarnell/dat/file_type/surface_texture.hpp"
#include "quarnell/dat/file_type/texture.hpp"
#include "support/data_locator.hpp"

namespace quarnell::dat {
namespace {

// Identifiers written 0x{:08X}, as a quoted list: ["0x06000001", "0x06000002"].
std::string hex_ids(std::span<const std::uint32_t> ids) {
  std::vector<std::string> written;
  for (std::uint32_t id : ids) written.push_back(fmt::format("0x{:08X}", id));
  return fmt::format("{}", written);
}

std::string optional_debug(const std::optional<std::uint32_t>& value) {
  return value ? fmt::format("Some({})", *value) : std::string("None");
}

// Pixels of a texture's stated size; a negative dimension counts as 0.
std::uint64_t stated_pixels(const Texture& texture) {
  return static_cast<std::uint64_t>(std::max(texture.width, 0)) *
         static_cast<std::uint64_t>(std::max(texture.height, 0));
}

// Writes the RGBA8 pixels as a binary PPM, dropping alpha; the failure's name, or nothing. A JPEG
// texture decodes to its stream's size, which need not match the record's, so no more pixels are
// written than the image holds.
std::optional<std::string_view> write_ppm(const std::string& path, const Texture& texture,
                                          std::span<const std::uint8_t> rgba) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"),
                                                             &std::fclose);
  if (!file) return "create ppm";
  std::string out = fmt::format("P6\n{} {}\n255\n", texture.width, texture.height);
  const std::uint64_t pixels = std::min<std::uint64_t>(stated_pixels(texture), rgba.size() / 4);
  for (std::uint64_t i = 0; i < pixels; ++i)
    out.append(rgba.begin() + 4 * i, rgba.begin() + 4 * i + 3);
  if (std::fwrite(out.data(), 1, out.size(), file.get()) != out.size()) return "write ppm";
  return std::nullopt;
}

// One step down the chain: record `id` decoded, or nothing after printing "{label} not found: ..."
// or "{label} unpack err: ..." with the failure's debug form.
template <class Decode>
auto fetch_step(const DatDatabase& archive, std::uint32_t id, Decode decode, std::string_view label)
    -> std::optional<
        typename std::invoke_result_t<Decode&, std::span<const std::uint8_t>>::value_type> {
  const auto bytes = archive.get_file(id);
  if (!bytes) {
    fmt::print(stderr, "{} not found: {}\n", label, bytes.error().debug_string());
    return std::nullopt;
  }
  auto value = decode(std::span<const std::uint8_t>(*bytes));
  if (!value) {
    fmt::print(stderr, "{} unpack err: {}\n", label, value.error().debug_string());
    return std::nullopt;
  }
  return std::move(*value);
}

// Follows one surface down to its pixels, printing each step. Returns false only when the image
// file cannot be written, which ends the diagnostic.
bool probe_surface(const DatDatabase& archive, std::uint32_t surface_id) {
  fmt::print(stderr, "\n========== Surface 0x{:08X} ==========\n", surface_id);
  const auto bytes = archive.get_file(surface_id);
  if (!bytes) {
    fmt::print(stderr, "  NOT FOUND in dat: {}\n", bytes.error().debug_string());
    return true;
  }
  const std::span<const std::uint8_t> head(bytes->data(), std::min<std::size_t>(bytes->size(), 32));
  fmt::print(stderr, "  raw bytes ({}B total): {:02x}\n", bytes->size(), fmt::join(head, " "));
  const auto surface = Surface::unpack(*bytes);
  if (!surface) {
    fmt::print(stderr, "  unpack error: {}\n", surface.error().debug_string());
    return true;
  }
  fmt::print(stderr, "  surface_type: 0x{:08X}  flags: [{}]\n", surface->surface_type,
             surface_type_names(surface->surface_type));
  fmt::print(stderr, "  translucency={} luminosity={} diffuse={}\n", surface->translucency,
             surface->luminosity, surface->diffuse);

  if (!surface->texture_refs) {
    const std::uint32_t argb = surface->color_value.value_or(0);
    fmt::print(stderr, "  SOLID ARGB: 0x{:08X}  (A={} R={} G={} B={})\n", argb, argb >> 24,
               (argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
    return true;
  }
  const TextureRefs refs = *surface->texture_refs;
  fmt::print(
      stderr,
      "  TEXTURED: orig_texture_id=0x{:08X} (SurfaceTexture 0x05) orig_palette_id=0x{:08X}\n",
      refs.orig_texture_id, refs.orig_palette_id);
  const auto st =
      fetch_step(archive, refs.orig_texture_id, &SurfaceTexture::unpack, "  SurfaceTexture");
  if (!st) return true;
  fmt::print(stderr, "    SurfaceTexture 0x{:08X}: unknown_int={} unknown_byte={} mips={}\n",
             st->id, st->unknown_int, st->unknown_byte, hex_ids(st->textures));
  if (st->textures.empty()) {
    fmt::print(stderr, "    no mips!\n");
    return true;
  }

  // The last listed texture is the one drawn.
  const auto texture = fetch_step(archive, st->textures.back(), &Texture::unpack, "    Texture");
  if (!texture) return true;
  fmt::print(stderr,
             "    Texture 0x{:08X}: {}x{} format={} (raw={}) length={} default_palette_id={}\n",
             texture->id, texture->width, texture->height, texture->pixel_format(),
             texture->format_raw, texture->length, optional_debug(texture->default_palette_id));

  // A palettised texture is drawn with the surface's palette when the surface names one, whatever
  // palette the texture itself names.
  const SurfacePixelFormat format = texture->pixel_format();
  const bool palettised = format == SurfacePixelFormat::P8 || format == SurfacePixelFormat::Index16;
  const auto fetch_palette = [&](std::uint32_t asked) -> TextureResult<Palette> {
    const std::uint32_t id = palettised && refs.orig_palette_id != 0 ? refs.orig_palette_id : asked;
    auto palette = test::decode_record(archive, id, &Palette::unpack);
    if (!palette)
      return std::unexpected(TextureDecodeError::palette_fetch(palette.error().debug_string()));
    return std::move(*palette);
  };
  const auto rgba = texture->to_rgba8(fetch_palette);
  if (!rgba) {
    fmt::print(stderr, "    decode err: {}\n", rgba.error().to_string());
    return true;
  }

  const std::string path = fmt::format("/tmp/probe_surface_{:08X}.ppm", surface_id);
  if (const auto failure = write_ppm(path, *texture, *rgba)) {
    ADD_FAILURE() << *failure << ": " << path;
    return false;
  }
  fmt::print(stderr, "    wrote {} ({}x{} RGB)\n", path, texture->width, texture->height);

  std::uint64_t sums[4] = {0, 0, 0, 0};
  for (std::size_t i = 0; i < rgba->size(); ++i) sums[i % 4] += (*rgba)[i];
  // An image without pixels averages to 0.
  const std::uint64_t pixels = std::max<std::uint64_t>(stated_pixels(*texture), 1);
  fmt::print(stderr, "    avg RGBA: ({:>3}, {:>3}, {:>3}, {:>3})\n", sums[0] / pixels,
             sums[1] / pixels, sums[2] / pixels, sums[3] / pixels);
  return true;
}

TEST(SurfaceRetail, ChainDiagnosticWritesProbeImages) {
  QN_REQUIRE_PORTAL_ARCHIVE(archive);
  for (std::uint32_t surface_id : {0x08000040u, 0x080000D5u, 0x080000C5u}) {
    if (!probe_surface(archive, surface_id)) return;
  }
}

// The surface textures of the archive in index order, each with its texture list.
std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>> surface_texture_lists(
    const DatDatabase& archive) {
  std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>> lists;
  for (const auto& [id, entry] : archive.files()) {
    if ((id >> 24) != 0x05) continue;
    auto st = test::decode_record(archive, id, &SurfaceTexture::unpack);
    if (st) lists.emplace_back(id, std::move(st->textures));
  }
  return lists;
}

// (width, height) of each listed texture that fetches and decodes.
std::vector<std::pair<std::int32_t, std::int32_t>> texture_sizes(
    const DatDatabase& archive, std::span<const std::uint32_t> ids) {
  std::vector<std::pair<std::int32_t, std::int32_t>> sizes;
  for (std::uint32_t id : ids) {
    const auto texture = test::decode_record(archive, id, &Texture::unpack);
    if (texture) sizes.emplace_back(texture->width, texture->height);
  }
  return sizes;
}

TEST(SurfaceTextureRetail, CensusOfTextureLists) {
  QN_REQUIRE_PORTAL_ARCHIVE(archive);
  const auto lists = surface_texture_lists(archive);

  std::size_t multi = 0;
  std::size_t max_len = 0;
  std::map<std::size_t, std::size_t> histogram;
  std::vector<std::uint32_t> pairs;  // the surface textures listing exactly two textures
  for (const auto& [id, textures] : lists) {
    if (textures.size() >= 2) ++multi;
    max_len = std::max(max_len, textures.size());
    ++histogram[textures.size()];
    if (textures.size() == 2) pairs.push_back(id);
  }
  fmt::print(stderr, "SurfaceTexture(0x05) total={} multi(>1)={} max_len={}\n", lists.size(), multi,
             max_len);
  fmt::print(stderr, "length histogram (len -> count): {}\n", histogram);

  // A listed pair decoded a second time: its textures, and the sizes of those that decode.
  const auto decode_again = [&](std::uint32_t id) {
    auto st = test::decode_record(archive, id, &SurfaceTexture::unpack);
    if (!st)
      ADD_FAILURE() << fmt::format("{:08X} no longer decodes: {}", id, st.error().to_string());
    std::vector<std::uint32_t> textures =
        st ? std::move(st->textures) : std::vector<std::uint32_t>{};
    auto dims = texture_sizes(archive, textures);
    return std::make_pair(std::move(textures), std::move(dims));
  };

  std::size_t same_dims = 0;
  std::size_t diff_dims = 0;
  for (std::size_t i = 0; i < std::min<std::size_t>(pairs.size(), 8); ++i) {
    const auto [textures, dims] = decode_again(pairs[i]);
    if (dims.size() == 2) ++(dims[0] == dims[1] ? same_dims : diff_dims);
    fmt::print(stderr, "  ST 0x{:08X} textures={} dims={}\n", pairs[i], textures, dims);
  }
  fmt::print(stderr, "len==2 sample: same_dims={} diff_dims={}\n", same_dims, diff_dims);

  std::size_t duplicate_ids = 0;
  std::vector<std::uint32_t> distinct;
  for (const auto& [id, textures] : lists) {
    if (textures.size() != 2) continue;
    if (textures[0] == textures[1]) {
      ++duplicate_ids;
    } else if (distinct.size() < 6) {
      distinct.push_back(id);
    }
  }
  const std::size_t distinct_ids = pairs.size() - duplicate_ids;
  fmt::print(stderr, "len==2 FULL: duplicate_ids={} distinct_ids={}\n", duplicate_ids,
             distinct_ids);
  fmt::print(stderr, "distinct examples: {}\n", hex_ids(distinct));
  for (std::uint32_t id : distinct) {
    const auto [textures, dims] = decode_again(id);
    fmt::print(stderr, "  distinct ST 0x{:08X} textures={} dims={}\n", id, textures, dims);
  }
}

}  // namespace
}  // namespace quarnell::dat
