// The game-table decoders on arbitrary bytes: the first byte picks the decoder, the rest is the
// record. Every decoder must succeed or fail cleanly; the tables declared field by field must be
// back at the record's start after a failure, and the spell operations must stay in their ranges.
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "quarnell/dat/file_type/packed_obj_desc.hpp"
#include "quarnell/dat/file_type/skill_table.hpp"
#include "quarnell/dat/file_type/spell_components_table.hpp"
#include "quarnell/dat/file_type/spell_table.hpp"
#include "quarnell/dat/file_type/xp_table.hpp"
#include "quarnell/dat/spell_text.hpp"
#include "quarnell/dat/weenie.hpp"
#include "support/fuzz_checks.hpp"

#include "fuzz_target.hpp"

using namespace quarnell::dat;

namespace {

using fuzz::read_declared;
using fuzz::require;

void fuzz_spell_table(std::span<const std::uint8_t> record) {
  auto table = read_declared(record, SpellTable::read);
  if (!table) return;
  for (const auto& [id, spell] : table->spells) {
    require(spell.raw_components.size() == 8);
    require(spell.decrypt_components().size() <= 8);
    require(spell.rough_level() <= 8);
  }
}

void fuzz_xp_table(std::span<const std::uint8_t> record) {
  auto table = read_declared(record, XpTable::read);
  if (!table) return;
  require(table->character_level_xp_list.size() == table->character_level_skill_credit_list.size());
  require(level_for_xp(table->attribute_xp_list, 1000) <= table->attribute_xp_list.size());
}

void fuzz_obj_desc(std::span<const std::uint8_t> record) {
  // Descriptions follow one another in their enclosing record, each starting where the last ended.
  Reader r(record);
  while (auto desc = ObjDesc::read(r)) {
    require(r.pos() % 4 == 0);
    require(desc->palette_id.has_value() == !desc->subpalettes.empty());
    if (r.at_end()) break;
  }
}

void fuzz_scrambled_texts(std::span<const std::uint8_t> record) {
  Reader r(record);
  std::string name, description;
  while (auto text = read_obfuscated_string(r)) {
    description = std::move(name);
    name = std::move(*text);
  }
  require(spellbase_string_hash(name) < (1u << 28));
  std::array<std::uint32_t, 8> words{};
  for (std::size_t i = 0; i < words.size() && i * 4 + 4 <= record.size(); ++i) {
    std::memcpy(&words[i], record.data() + i * 4, 4);
  }
  require(decrypt_spell_components(name, description, words).size() <= 8);
}

}  // namespace

int quarnell::dat::fuzz::test_one_input(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> record(data + 1, size - 1);
  switch (data[0] % 7) {
    case 0:
      fuzz_spell_table(record);
      break;
    case 1:
      (void)read_declared(record, SpellComponentsTable::read);
      break;
    case 2:
      (void)read_declared(record, SkillTable::read);
      break;
    case 3:
      fuzz_xp_table(record);
      break;
    case 4:
      fuzz_obj_desc(record);
      break;
    case 5:
      (void)Weenie::unpack(record);
      break;
    default:
      fuzz_scrambled_texts(record);
      break;
  }
  return 0;
}
