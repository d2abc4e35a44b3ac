// Enumerations stored as the consecutive codes 0 to N-1, each with its printed name.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quarnell::dat {

template <class Enum, std::size_t N>
struct CodeNames {
  std::array<std::string_view, N> names;

  // The value of a code below N; no value for any other code.
  constexpr std::optional<Enum> from_code(std::uint32_t code) const {
    if (code >= N) return std::nullopt;
    return static_cast<Enum>(code);
  }
  constexpr std::string_view name(Enum value) const {
    const auto code = static_cast<std::uint32_t>(value);
    return code < N ? names[code] : "Unknown";
  }
};

}  // namespace quarnell::dat
