/*
 * Tests the dependency walk over archive records. It first checks read_gfx_obj_surfaces alone
 * against hand-built byte heads, then drives collect_model_dependencies through an in-memory
 * fetch. The fetch callback is the walk's only way to reach records, so FakeArchive both serves
 * the helpers' packed setups and geometry heads and counts every request. That count shows that
 * each model record is fetched once while surface ids are only listed. portal builds each expected
 * result by putting every id in the same namespace.
 */
#include "quarnell/dat/walk.hpp"

#include <gtest/gtest.h>

#include <map>

#include "quarnell/dat/archive/resource.hpp"
#include "quarnell/dat/file_type/setup_model.hpp"
#include "support/bytes.hpp"

namespace quarnell::dat {
namespace {

using test::Bytes;
using test::hex;

using ByteList = std::vector<std::uint8_t>;
using Ids = std::vector<std::uint32_t>;

// Each identifier is four little-endian bytes after an eight-byte prefix and a count, so "BB BB 00
// 05" reads as 0x0500BBBB. The count cases show that a first byte of 0x80 needs a second count
// byte and 0xC0 needs four count bytes in all. Any shortfall in the count or the ids gives
// nullopt, never a partial list.
TEST(GfxObjSurfaces, ReadsTheHeadAlone) {
  struct Case {
    const char* name;
    ByteList bytes;
    std::optional<Ids> surfaces;
  };
  const Case cases[] = {
      {"two surfaces", hex("34 12 00 01  00 00 00 00  02  BB BB 00 05  CC CC 00 05"),
       Ids{0x0500BBBB, 0x0500CCCC}},
      {"bytes after the list are ignored", hex("00 00 00 00  00 00 00 00  01  01 00 00 08  FF"),
       Ids{0x08000001}},
      {"one identifier short", hex("00 00 00 00  00 00 00 00  02  AA AA 00 05"), std::nullopt},
      {"nine bytes, no surfaces", hex("00 00 00 00  00 00 00 00  00"), Ids{}},
      {"nine bytes, a two-byte count", hex("00 00 00 00  00 00 00 00  80"), std::nullopt},
      {"a two-byte count of 0", hex("00 00 00 00  00 00 00 00  80 00"), Ids{}},
      {"eleven bytes, a four-byte count", hex("00 00 00 00  00 00 00 00  C0 00 00"), std::nullopt},
      {"a four-byte count of 1", hex("00 00 00 00  00 00 00 00  C0 00 01 00  02 00 00 08"),
       Ids{0x08000002}},
      {"eight bytes", hex("00 00 00 00  00 00 00 00"), std::nullopt},
      {"empty", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read_gfx_obj_surfaces(c.bytes), c.surfaces);
  }
}

// A setup model whose parts are `parts`, packed.
ByteList setup_with_parts(std::uint32_t id, Ids parts) {
  SetupModel model;
  model.id = id;
  model.parts = std::move(parts);
  // value() throws if packing failed, so a model that cannot pack stops the test here.
  return model.pack().value();
}

// The head of a geometry object naming `surfaces`; the walk reads no further.
ByteList gfx_obj_head(Ids surfaces) {
  Bytes bytes;
  // The count is written as one byte, which the cases above show reads back as a plain count only
  // below 0x80.
  bytes.u32(0x01000000).u32(0).u8(static_cast<std::uint8_t>(surfaces.size()));
  for (const std::uint32_t surface : surfaces) bytes.u32(surface);
  return bytes.take();
}

// A fetch over an in-memory set of records that counts the requests for each identifier.
struct FakeArchive {
  std::map<std::uint32_t, ByteList> records;
  // Every request is counted, misses included, so a test can tell whether the walk asked for an id
  // more than once.
  std::map<std::uint32_t, int> fetched;

  RecordFetch fetch() {
    return [this](std::uint32_t id) -> DatResult<ByteList> {
      ++fetched[id];
      const auto it = records.find(id);
      // Absent ids fail with not_found, which lets a setup name a part the archive lacks.
      if (it == records.end()) return std::unexpected(DatError::not_found(id));
      return it->second;
    };
  }
};

std::set<ModelDependency> portal(std::initializer_list<std::uint32_t> ids) {
  std::set<ModelDependency> out;
  for (const std::uint32_t id : ids) out.insert({std::string(EOR_PORTAL_NAMESPACE), id});
  return out;
}

TEST(ModelDependencies, AFailingFetchLeavesTheRootAlone) {
  int calls = 0;
  const auto found =
      collect_model_dependencies(0x01000827, [&](std::uint32_t) -> DatResult<ByteList> {
        ++calls;
        return std::unexpected(DatError::other("empty"));
      });
  // The root is reported even when its own record cannot be fetched, and the failed fetch is not
  // retried.
  EXPECT_EQ(found, portal({0x01000827}));
  EXPECT_EQ(calls, 1);
}

TEST(ModelDependencies, FollowsPartsToTheirSurfacesFetchingEachRecordOnce) {
  FakeArchive archive;
  // The setup names two parts, one twice, one missing from the archive, and itself.
  archive.records[0x02000001] =
      setup_with_parts(0x02000001, {0x01000010, 0x01000011, 0x01000010, 0x01000099, 0x02000001});
  archive.records[0x01000010] = gfx_obj_head({0x08000001, 0x08000002});
  archive.records[0x01000011] = gfx_obj_head({0x08000002, 0x08000003});

  const auto found = collect_model_dependencies(0x02000001, archive.fetch());
  // Duplicates and the setup's reference to itself collapse in the set. The missing part
  // 0x01000099 is still listed because the setup named it, and the shared surface 0x08000002
  // appears once.
  EXPECT_EQ(found, portal({0x02000001, 0x01000010, 0x01000011, 0x01000099, 0x08000001, 0x08000002,
                           0x08000003}));
  // Models and setups are fetched once each; surfaces are not fetched at all.
  EXPECT_EQ(archive.fetched,
            (std::map<std::uint32_t, int>{
                {0x02000001, 1}, {0x01000010, 1}, {0x01000011, 1}, {0x01000099, 1}}));
}

TEST(ModelDependencies, RecordsThatDoNotDecodeAddNothing) {
  FakeArchive archive;
  archive.records[0x02000002] = hex("02 00 00 02  00 00 00 00  05 00 00 00");  // parts cut short
  archive.records[0x01000003] = hex("00 00 00 00  00 00 00 00  02  AA AA 00 05");
  // A setup whose part list runs past the data, and a geometry head that claims two surfaces but
  // holds one, each contribute only the root.
  EXPECT_EQ(collect_model_dependencies(0x02000002, archive.fetch()), portal({0x02000002}));
  EXPECT_EQ(collect_model_dependencies(0x01000003, archive.fetch()), portal({0x01000003}));
}

}  // namespace
}  // namespace quarnell::dat
