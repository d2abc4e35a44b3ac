// The spell table (portal record 0x0E00000E): every spell definition with its scrambled texts and
// component words, and the spell sets. Decode only.
#pragma once

#include <cstdint>
#include <string>
#include "quarnell/dat/hash_map.hpp"
#include <variant>
#include <vector>

#include "quarnell/dat/error.hpp"
#include "quarnell/dat/reader.hpp"
#include "quarnell/dat/well_known_ids.hpp"

namespace quarnell::dat {

// The part of a spell that depends on its meta spell type: 16 bytes for enchantments (types 1 and
// 12), 8 for portal summons (type 7), nothing otherwise.
struct SpellExtras {
  struct Enchantment {
    double duration = 0;
    float degrade_modifier = 0;
    float degrade_limit = 0;
    friend bool operator==(const Enchantment&, const Enchantment&) = default;
  };
  struct PortalSummon {
    double portal_lifetime = 0;
    friend bool operator==(const PortalSummon&, const PortalSummon&) = default;
  };
  struct None {
    friend bool operator==(const None&, const None&) = default;
  };

  std::variant<None, Enchantment, PortalSummon> value;

  // Tries Enchantment, PortalSummon and None in this order, each guarded by the meta spell type;
  // when the chosen one runs out of data the result is NoVariant listing all three.
  static RecordResult<SpellExtras> read(Reader& reader, std::uint32_t meta_spell_type);
  friend bool operator==(const SpellExtras&, const SpellExtras&) = default;
};

// One spell. Its id is the key it is stored under in the table. Fields the library never computes
// with keep their stored bits in the width the record gives them.
struct SpellBase {
  static constexpr std::uint32_t SELF_TARGETED = 0x8;  // bit of `bitfield`

  std::string name;
  std::string description;
  std::uint32_t school = 0;
  std::uint32_t icon_id = 0;
  std::uint32_t category = 0;
  std::uint32_t bitfield = 0;
  std::uint32_t base_mana = 0;
  float base_range_constant = 0;
  float base_range_mod = 0;
  std::uint32_t power = 0;
  float spell_economy_mod = 0;
  std::uint32_t formula_version = 0;
  float component_loss = 0;
  std::uint32_t meta_spell_type = 0;
  std::uint32_t meta_spell_id = 0;
  SpellExtras extras;
  std::vector<std::uint32_t> raw_components;  // the eight scrambled words as stored
  std::uint32_t caster_effect = 0;
  std::uint32_t target_effect = 0;
  std::uint32_t fizzle_effect = 0;
  double recovery_interval = 0;
  float recovery_amount = 0;
  std::uint32_t display_order = 0;
  std::uint32_t non_component_target_type = 0;
  std::uint32_t mana_mod = 0;

  static RecordResult<SpellBase> read(Reader& reader);

  bool self_targeted() const { return (bitfield & SELF_TARGETED) != 0; }
  // The component identifiers: the first eight stored words (a shorter list padded with zero
  // words) unscrambled with this spell's name and description.
  std::vector<std::uint32_t> decrypt_components() const;
  // 1 to 8 from the first component identifier, 0 when there is none or it names no level.
  std::uint32_t rough_level() const;

  friend bool operator==(const SpellBase&, const SpellBase&) = default;
};

struct SpellSetTiers {
  std::int32_t spell_count = 0;
  std::vector<std::uint32_t> spells;

  static RecordResult<SpellSetTiers> read(Reader& reader);
  friend bool operator==(const SpellSetTiers&, const SpellSetTiers&) = default;
};

struct SpellSet {
  HashMap<std::uint32_t, SpellSetTiers> tiers;

  static RecordResult<SpellSet> read(Reader& reader);
  friend bool operator==(const SpellSet&, const SpellSet&) = default;
};

struct SpellTable {
  static constexpr std::uint32_t FILE_ID = well_known_ids::SPELL_TABLE;

  std::uint32_t id = 0;  // as stored, not checked against FILE_ID
  HashMap<std::uint32_t, SpellBase> spells;
  HashMap<std::uint32_t, SpellSet> spell_sets;

  // Reads from a reader whose position 0 is the record's first byte: the texts align to 4 from it.
  static RecordResult<SpellTable> read(Reader& reader);
};

}  // namespace quarnell::dat
