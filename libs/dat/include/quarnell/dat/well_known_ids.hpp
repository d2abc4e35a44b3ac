// Fixed identifiers of the game's singleton tables in the portal archive. The table types expose
// them as their FILE_ID.
#pragma once

#include <cstdint>

namespace quarnell::dat::well_known_ids {

inline constexpr std::uint32_t CHAR_GEN = 0x0E000002;
inline constexpr std::uint32_t SKILL_TABLE = 0x0E000004;
inline constexpr std::uint32_t CHAT_POSE_TABLE = 0x0E000007;
inline constexpr std::uint32_t SPELL_TABLE = 0x0E00000E;
inline constexpr std::uint32_t XP_TABLE = 0x0E000018;

}  // namespace quarnell::dat::well_known_ids
