/*
 * Works out how a terrain cell's corner textures are blended. A pcode packs, for each corner, a
 * 5-bit terrain type and a 2-bit road value. landblock_cell_pcode builds a pcode from a landblock,
 * texture_merge_info turns it into a base terrain plus overlay terrains with corner masks and road
 * overlays, and pack_merge_record writes that as six 4-byte slots. Alpha maps come from small
 * tables of corner-mask codes: a pseudo-random start derived from the pcode picks an entry, and a
 * rotation turns that entry's mask onto the wanted corners.
 */
#include "quarnell/dat/terrain_merge.hpp"

#include <cmath>

#include "client_arith.hpp"

namespace quarnell::dat {
namespace {

// Alpha-map numbers of the side and road tables follow the four corner maps.
constexpr std::size_t kSideAlphaBase = 4;
constexpr std::size_t kRoadAlphaBase = 5;

// Turns a corner mask one corner onward (corner 3 to corner 0). Wraps at 32 bits for table codes
// wider than a mask.
constexpr std::uint32_t rotate_mask(std::uint32_t m) {
  const std::uint32_t doubled = 2 * m;
  // Corner bit i moves to bit i+1 and bit 3 wraps to bit 0: mask 8 becomes 1, and mask 9 (corners
  // 0 and 3) becomes 3.
  return doubled < 16 ? doubled : doubled - 15;
}

// The least number of turns from `code` to `mask`, if four or fewer do it.
std::optional<AlphaRotation> rotation_between(std::uint32_t code, std::uint32_t mask) {
  for (std::uint8_t r = 0; r < 4; ++r) {
    // Worked: code 1 against mask 4 fails at r = 0 (code 1) and r = 1 (code 2), then matches at r
    // = 2.
    if (code == mask) return static_cast<AlphaRotation>(r);
    code = rotate_mask(code);
  }
  return std::nullopt;
}

// floor(length * prng) as a table position, 0 when it is not inside the table.
std::size_t table_start(std::size_t length, double prng) {
  const std::uint64_t p = client_arith::saturating_u64(std::floor(static_cast<double>(length) * prng));
  // Example: length 3 and prng 0.7 give floor(2.1) = 2; a product at or past the end falls back to
  // position 0.
  return p < length ? static_cast<std::size_t>(p) : 0;
}

constexpr bool is_single_corner(std::uint32_t tcode) {
  return tcode == 1 || tcode == 2 || tcode == 4 || tcode == 8;
}

RoadOverlay find_road_alpha(std::uint32_t code, std::span<const std::uint32_t> table, std::size_t start) {
  // The scan walks the table circularly from start and takes the first entry that some rotation
  // fits. If none fits, alpha -1 marks the road so pack_merge_record skips it.
  for (std::size_t k = 0; k < table.size(); ++k) {
    const std::size_t position = (start + k) % table.size();
    if (const auto rotation = rotation_between(table[position], code)) {
      return {code, static_cast<std::int32_t>(position + kRoadAlphaBase), *rotation};
    }
  }
  return {code, -1, AlphaRotation::Rot0};
}

void put_slot(std::array<std::uint8_t, 24>& record, std::size_t slot, std::uint8_t code, std::uint8_t alpha,
              AlphaRotation rotation) {
  record[4 * slot] = code;
  record[4 * slot + 1] = alpha;
  record[4 * slot + 2] = static_cast<std::uint8_t>(rotation);
  // Each slot is the terrain code, the alpha number, the rotation, then a 0xFF byte.
  record[4 * slot + 3] = 0xFF;
}

}  // namespace

std::string_view debug_string(AlphaRotation rotation) {
  switch (rotation) {
    case AlphaRotation::Rot0: return "Rot0";
    case AlphaRotation::Rot90: return "Rot90";
    case AlphaRotation::Rot180: return "Rot180";
    case AlphaRotation::Rot270: return "Rot270";
  }
  return "AlphaRotation(?)";
}

TexMergeTables TexMergeTables::retail() { return {{8, 8, 8, 8}, {9}, {9, 10, 8}}; }

std::array<std::uint8_t, 4> terrain_codes(std::uint32_t pcode) {
  const auto field = [&](unsigned shift) { return static_cast<std::uint8_t>((pcode >> shift) & 0x1Fu); };
  // Corner 0 sits in bits 15-19, corner 1 in 10-14, corner 2 in 5-9 and corner 3 in 0-4.
  return {field(15), field(10), field(5), field(0)};
}

std::uint32_t road_mask(std::uint32_t pcode) {
  std::uint32_t mask = 0;
  for (unsigned corner = 0; corner < 4; ++corner) {
    // Corner i's road value lives in bits 26-2i and 27-2i, so corner 0 uses bits 26-27 and corner
    // 3 uses bits 20-21. Any nonzero value marks the corner as road.
    if (((pcode >> (26 - 2 * corner)) & 3u) != 0) mask |= 1u << corner;
  }
  return mask;
}

std::uint32_t pack_pcode(const std::array<std::uint8_t, 4>& terrains, const std::array<std::uint8_t, 4>& roads) {
  std::uint32_t pcode = 0;
  for (unsigned corner = 0; corner < 4; ++corner) {
    // This mirrors the layout read by terrain_codes and road_mask; each value is masked first so a
    // wide input cannot spill into a neighbouring field.
    pcode |= (terrains[corner] & 0x1Fu) << (15 - 5 * corner);
    pcode |= (roads[corner] & 3u) << (26 - 2 * corner);
  }
  return pcode;
}

double merge_prng(std::uint32_t pcode) {
  // The multiply and add wrap at 32 bits, and the same pcode always gives the same value, so a
  // cell's choice is repeatable.
  return client_arith::unit_from_u32(pcode * 0x523AA99Eu + 0xAE3618B6u);
}

TerrainChoice get_terrain(std::uint32_t pcode) {
  const auto t = terrain_codes(pcode);
  TerrainChoice choice;
  // The base is the first terrain found on two or more corners, testing corner 0's pairs first.
  // With four different terrains, corner 0 is the base and the other three become single-corner
  // overlays.
  if (t[0] == t[3] || t[0] == t[1] || t[0] == t[2]) {
    choice.base = t[0];
  } else if (t[1] == t[2] || t[1] == t[3]) {
    choice.base = t[1];
  } else if (t[2] == t[3]) {
    choice.base = t[2];
  } else {
    choice.base = t[0];
    choice.overlays = {{t[1], 2}, {t[2], 4}, {t[3], 8}};
    return choice;
  }

  // The base covers at least two corners, so at most two differ from it.
  std::array<unsigned, 2> other{};
  std::size_t others = 0;
  for (unsigned corner = 0; corner < 4; ++corner) {
    if (t[corner] != choice.base) other[others++] = corner;
  }
  if (others == 1) {
    choice.overlays = {{t[other[0]], 1u << other[0]}};
  } else if (others == 2) {
    const unsigned i = other[0];
    const unsigned j = other[1];
    // Worked: terrains {5, 5, 7, 7} give base 5 with corners 2 and 3 differing. Those two match
    // and are adjacent, so they form one overlay of terrain 7 with mask 12.
    if (t[i] == t[j] && j == i + 1) {
      choice.overlays = {{t[i], (1u << i) + (1u << j)}};
    } else {
      choice.overlays = {{t[i], 1u << i}, {t[j], 1u << j}};
    }
  }
  return choice;
}

RoadCodes road_codes(std::uint32_t mask) {
  switch (mask) {
    case 0: return {0, 0, false};
    // Three road corners are covered by two two-corner codes that share a corner: mask 7 becomes 3
    // (corners 0 and 1) and 6 (corners 1 and 2).
    case 7: return {3, 6, false};
    case 11: return {9, 3, false};
    case 13: return {9, 12, false};
    case 14: return {6, 12, false};
    case 15: return {0, 0, true};
    // Any other mask, including one with one or two road corners, is used as a single road code.
    default: return {mask, 0, false};
  }
}

std::optional<AlphaChoice> find_terrain_alpha(std::uint32_t mask, std::span<const std::uint32_t> table,
                                              std::size_t base_index, double prng) {
  if (table.empty()) return std::nullopt;
  // Unlike the road search, only the one entry at the pseudo-random position is tried; if no
  // rotation fits, there is no alpha.
  const std::size_t position = table_start(table.size(), prng);
  const auto rotation = rotation_between(table[position], mask);
  if (!rotation) return std::nullopt;
  return AlphaChoice{*rotation, position + base_index};
}

std::optional<TextureMergeInfo> texture_merge_info(std::uint32_t pcode, const TexMergeTables& tables) {
  TextureMergeInfo info;
  info.corners = terrain_codes(pcode);
  const RoadCodes roads = road_codes(road_mask(pcode));
  if (roads.all_road) {
    info.all_road = true;
    // An all-road cell needs no terrain or road overlays, only the road type as its base.
    info.base = ROAD_TYPE;
    return info;
  }

  const TerrainChoice terrain = get_terrain(pcode);
  // One value serves every overlay, so overlays that share a table start at the same position.
  const double prng = merge_prng(pcode);
  info.base = terrain.base;
  info.overlays.reserve(terrain.overlays.size());
  for (const TerrainPick& pick : terrain.overlays) {
    const bool corner = is_single_corner(pick.tcode);
    const auto alpha = find_terrain_alpha(pick.tcode, corner ? tables.corner : tables.side,
                                          corner ? 0 : kSideAlphaBase, prng);
    // A single overlay with no fitting alpha makes the whole cell's merge info absent.
    if (!alpha) return std::nullopt;
    info.overlays.push_back({alpha->alpha_index, pick.tcode, pick.terrain, alpha->rotation});
  }

  // Both road codes search from the same start.
  const std::size_t start = table_start(tables.road.size(), prng);
  for (const std::uint32_t code : {roads.first, roads.second}) {
    if (code != 0) info.roads.push_back(find_road_alpha(code, tables.road, start));
  }
  return info;
}

std::array<std::uint8_t, 24> pack_merge_record(const TextureMergeInfo& info) {
  std::array<std::uint8_t, 24> record{};
  // Slot 0 holds the base with 0xFF as its alpha number. Slots 1-3 take up to three overlays and
  // slots 4-5 up to two roads; any slot left over stays all zero.
  put_slot(record, 0, info.base, 0xFF, AlphaRotation::Rot0);
  std::size_t slot = 1;
  for (const TerrainOverlay& overlay : info.overlays) {
    if (slot > 3) break;
    put_slot(record, slot++, overlay.terrain, static_cast<std::uint8_t>(overlay.alpha_index), overlay.rotation);
  }
  slot = 4;
  for (const RoadOverlay& road : info.roads) {
    if (slot > 5) break;
    // Roads whose search found no alpha are left out, so the next road takes this slot.
    if (road.alpha_index < 0) continue;
    put_slot(record, slot++, ROAD_TYPE, static_cast<std::uint8_t>(road.alpha_index), road.rotation);
  }
  return record;
}

std::uint32_t landblock_cell_pcode(const CellLandblock& landblock, std::uint32_t x, std::uint32_t y) {
  // Corners run (x, y), (x+1, y), (x+1, y+1), (x, y+1), matching corner bits 0 to 3 of the masks.
  const std::array<std::uint16_t, 4> words = {landblock.terrain_at(x, y), landblock.terrain_at(x + 1, y),
                                               landblock.terrain_at(x + 1, y + 1), landblock.terrain_at(x, y + 1)};
  std::array<std::uint8_t, 4> terrains{};
  std::array<std::uint8_t, 4> roads{};
  for (std::size_t corner = 0; corner < 4; ++corner) {
    terrains[corner] = terrain_type(words[corner]);
    roads[corner] = terrain_road(words[corner]);
  }
  return pack_pcode(terrains, roads);
}

}  // namespace quarnell::dat
