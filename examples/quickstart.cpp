// Writes a Vxa archive holding one 2x2 texture, reads the texture back and converts it to RGBA8;
// given the path of a retail portal archive, also opens it and fetches its first record.
//   quickstart [PORTAL_DAT]
// Exits 1 on any failure, including pixels other than the ones written.
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <cstdint>
#include <filesystem>
#include <quarnell/dat/archive/dat_database.hpp>
#include <quarnell/dat/archive/vxa.hpp>
#include <quarnell/dat/archive/vxa_writer.hpp>
#include <quarnell/dat/file_type/dat_file_type.hpp>
#include <quarnell/dat/file_type/texture.hpp>
#include <quarnell/dat/writer.hpp>
#include <string_view>
#include <utility>
#include <vector>

namespace dat = quarnell::dat;

namespace {

template <class Error>
int fail(std::string_view step, const Error& error) {
  fmt::print(stderr, "quickstart: {}: {}\n", step, error);
  return 1;
}

// A texture record as stored: id, an unused word, width, height, format code, pixel byte count,
// pixels.
std::vector<std::uint8_t> texture_record(std::uint32_t id, std::int32_t width, std::int32_t height,
                                         dat::SurfacePixelFormat format,
                                         const std::vector<std::uint8_t>& pixels) {
  dat::Writer w;
  w.u32(id);
  w.u32(0);
  w.i32(width);
  w.i32(height);
  w.u32(format.raw());
  w.i32(static_cast<std::int32_t>(pixels.size()));
  w.bytes(pixels);
  return std::move(w).take();
}

}  // namespace

int main(int argc, char** argv) {
  constexpr std::uint32_t texture_id = 0x06000001;
  constexpr auto texture_type = static_cast<std::uint32_t>(dat::DatFileType::Texture);
  // A8R8G8B8 stores each pixel as blue, green, red, alpha.
  const std::vector<std::uint8_t> pixels = {
      0,   0,   255, 255,  // red
      0,   255, 0,   255,  // green
      255, 0,   0,   255,  // blue
      255, 255, 255, 128,  // half-transparent white
  };
  const std::vector<std::uint8_t> expected_rgba = {
      255, 0,   0,   255,  // red
      0,   255, 0,   255,  // green
      0,   0,   255, 255,  // blue
      255, 255, 255, 128,  // half-transparent white
  };

  const auto path = std::filesystem::temp_directory_path() / "quarnell-quickstart.vxa";
  auto writer = dat::VxaWriter::create();
  auto record = texture_record(texture_id, 2, 2, dat::SurfacePixelFormat::A8R8G8B8, pixels);
  auto added = writer.add(dat::EOR_PORTAL_NAMESPACE, texture_id, texture_type, std::move(record));
  if (!added) return fail("adding the texture", added.error());
  auto written = std::move(writer).write(path);
  if (!written) return fail(path.string(), written.error());

  auto archive = dat::VxaReader::open(path);
  if (!archive) return fail(path.string(), archive.error());
  auto bytes = archive->get_file_in_namespace(dat::EOR_PORTAL_NAMESPACE, texture_id);
  if (!bytes) return fail("reading the texture", bytes.error());
  auto texture = dat::Texture::unpack(*bytes);
  if (!texture) return fail("decoding the texture", texture.error());
  // Only the palette formats (P8, Index16) call the palette fetcher; this one needs none.
  auto rgba = texture->to_rgba8({});
  if (!rgba) return fail("converting the texture", rgba.error());
  std::filesystem::remove(path);

  fmt::print("texture {:08X}: {}x{} {} -> RGBA8 {::02x}\n", texture->id, texture->width,
             texture->height, texture->pixel_format(), *rgba);
  if (*rgba != expected_rgba) {
    fmt::print(stderr, "quickstart: expected RGBA8 {::02x}\n", expected_rgba);
    return 1;
  }

  if (argc < 2) {
    fmt::print("no retail portal archive given: skipped\n");
    return 0;
  }
  auto portal = dat::DatDatabase::open(argv[1]);
  if (!portal) return fail(argv[1], portal.error());
  if (portal->files().empty()) {
    fmt::print("{}: no records\n", argv[1]);
    return 0;
  }
  const std::uint32_t first_id = portal->files().begin()->first;
  auto first_record = portal->get_file(first_id);
  if (!first_record) return fail(argv[1], first_record.error());
  fmt::print("{}: {} records; record {:08X} holds {} bytes\n", argv[1], portal->files().size(),
             first_id, first_record->size());
  return 0;
}
