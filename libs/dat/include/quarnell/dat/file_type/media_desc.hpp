// Media descriptions of interface element states: one medium (a movie, an image, a sound, a
// fade...) chosen by its MediaType. On disk the type code is stored twice, then the payload of that
// type.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "quarnell/dat/reader.hpp"

namespace quarnell::dat {

enum class MediaType : std::uint32_t {
  Undef = 0,
  Movie = 1,
  Alpha = 2,
  Animation = 3,
  Cursor = 4,
  Image = 5,
  Jump = 6,
  Message = 7,
  Pause = 8,
  Sound = 9,
  State = 10,
  Fade = 11,
  Stretch = 12,
};

// Codes 0 to 12 are types; any other code is none.
std::optional<MediaType> media_type_from_code(std::uint32_t code);
constexpr std::uint32_t to_code(MediaType type) { return static_cast<std::uint32_t>(type); }
// The printed form of a type: its name ("Image").
std::string_view type_name(MediaType type);

// One medium; Undef and Stretch have no known payload layout and no alternative.
struct MediaDesc {
  struct Movie {
    std::string text;
    bool flag = false;
    friend bool operator==(const Movie&, const Movie&) = default;
  };
  struct Alpha {
    std::uint32_t unknown_1 = 0;
    friend bool operator==(const Alpha&, const Alpha&) = default;
  };
  struct Animation {
    std::uint32_t unknown_1 = 0;
    std::uint32_t unknown_2 = 0;
    std::vector<std::uint32_t> values;
    friend bool operator==(const Animation&, const Animation&) = default;
  };
  struct Cursor {
    std::uint32_t unknown_1 = 0;
    std::uint32_t unknown_2 = 0;
    std::uint32_t unknown_3 = 0;
    friend bool operator==(const Cursor&, const Cursor&) = default;
  };
  struct Image {
    std::uint32_t unknown_1 = 0;
    std::uint32_t unknown_2 = 0;
    friend bool operator==(const Image&, const Image&) = default;
  };
  struct Jump {
    std::uint32_t unknown_1 = 0;
    std::uint32_t unknown_2 = 0;
    friend bool operator==(const Jump&, const Jump&) = default;
  };
  struct Message {
    std::uint32_t unknown_1 = 0;
    std::uint32_t unknown_2 = 0;
    friend bool operator==(const Message&, const Message&) = default;
  };
  struct Pause {
    float unknown_1 = 0.0f;
    float unknown_2 = 0.0f;
    friend bool operator==(const Pause&, const Pause&) = default;
  };
  struct Sound {
    std::uint32_t unknown_1 = 0;
    std::uint32_t unknown_2 = 0;
    friend bool operator==(const Sound&, const Sound&) = default;
  };
  struct State {
    std::uint32_t unknown_1 = 0;
    std::uint32_t unknown_2 = 0;
    friend bool operator==(const State&, const State&) = default;
  };
  struct Fade {
    std::uint32_t unknown_1 = 0;
    std::uint32_t unknown_2 = 0;
    std::uint32_t unknown_3 = 0;
    friend bool operator==(const Fade&, const Fade&) = default;
  };

  std::variant<Movie, Alpha, Animation, Cursor, Image, Jump, Message, Pause, Sound, State, Fade>
      value;

  static RecordResult<MediaDesc> read_le(Reader& reader);

  friend bool operator==(const MediaDesc&, const MediaDesc&) = default;
};

}  // namespace quarnell::dat
