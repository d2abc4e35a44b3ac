// The region's ambient sound description: sound tables, each with its ambient sounds. No padding
// and no alignment step anywhere in it.
#pragma once

#include <cstdint>
#include <vector>

#include "quarnell/dat/error.hpp"
#include "quarnell/dat/reader.hpp"

namespace quarnell::dat {

// One ambient sound, 20 bytes.
struct AmbientSoundDesc {
  std::uint32_t s_type = 0;  // sound type
  float volume = 0;
  float base_chance = 0;  // 0.0 marks a continuous sound
  float min_rate = 0;
  float max_rate = 0;

  // A numeric comparison: 0.0 and -0.0 are continuous; NaN and every other value are sounds
  // triggered by chance.
  bool is_continuous() const { return base_chance == 0.0f; }

  static RecordResult<AmbientSoundDesc> unpack(Reader& reader);
  friend bool operator==(const AmbientSoundDesc&, const AmbientSoundDesc&) = default;
};

// A sound table (kind byte 0x20) with the ambient sounds played from it. The id is not resolved
// here; it may name no record.
struct AmbientSTBDesc {
  std::uint32_t stb_id = 0;
  std::vector<AmbientSoundDesc> ambient_sounds;

  static RecordResult<AmbientSTBDesc> unpack(Reader& reader);
  friend bool operator==(const AmbientSTBDesc&, const AmbientSTBDesc&) = default;
};

struct SoundDesc {
  std::vector<AmbientSTBDesc> stb_descs;

  static RecordResult<SoundDesc> unpack(Reader& reader);
  friend bool operator==(const SoundDesc&, const SoundDesc&) = default;
};

}  // namespace quarnell::dat
