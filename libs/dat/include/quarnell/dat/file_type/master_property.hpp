// Typed property values of the interface data and the descriptions that give their types.
//
// A stored value carries no type code: its type comes either from the context (a description's own
// default values) or from a u32 key into the master property record, whose description names the
// type. Arrays and structures nest further values, each again through the master.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include "quarnell/dat/hash_map.hpp"
#include <variant>
#include <vector>

#include "quarnell/common/math.hpp"
#include "quarnell/dat/reader.hpp"

namespace quarnell::dat {

enum class BasePropertyType : std::uint32_t {
  Invalid = 0,
  Bool = 1,
  Integer = 2,
  LongInteger = 3,
  Float = 4,
  Vector = 5,
  Color = 6,
  String = 7,
  StringInfo = 8,
  Enum = 9,
  DataId = 10,
  Waveform = 11,
  InstanceId = 12,
  Position = 13,
  TimeStamp = 14,
  Bitfield32 = 15,
  Bitfield64 = 16,
  Array = 17,
  Struct = 18,
  StringToken = 19,
  PropertyName = 20,
  TriState = 21,
};

// Codes 0 to 21 are types; any other code is none.
std::optional<BasePropertyType> base_property_type_from_code(std::uint32_t code);
constexpr std::uint32_t to_code(BasePropertyType type) { return static_cast<std::uint32_t>(type); }
// The printed form of a type: its name ("Integer").
std::string_view type_name(BasePropertyType type);

struct MasterProperty;

// Nested arrays and structures deeper than this are refused: the format sets no limit and each
// level recurses.
inline constexpr int kMaxBasePropertyNesting = 64;

// Arrays of more values than this are refused as a sign that reading lost its place.
inline constexpr std::uint32_t kMaxBasePropertyArrayCount = 65536;

// One decoded value; the alternative is named after the type it was read as.
struct BaseProperty {
  struct Bool {
    bool value = false;
    friend bool operator==(const Bool&, const Bool&) = default;
  };
  struct Integer {
    std::int32_t value = 0;
    friend bool operator==(const Integer&, const Integer&) = default;
  };
  struct Float {
    float value = 0.0f;
    friend bool operator==(const Float&, const Float&) = default;
  };
  struct Vector {
    common::Vector3 value;
    friend bool operator==(const Vector&, const Vector&) = default;
  };
  struct Color {
    std::array<std::uint8_t, 4> value{};  // in stored order
    friend bool operator==(const Color&, const Color&) = default;
  };
  struct StringInfo {
    std::uint8_t unknown_1 = 0;
    std::uint32_t unknown_2 = 0;
    std::uint32_t unknown_3 = 0;
    std::uint8_t unknown_4 = 0;
    std::uint8_t unknown_5 = 0;
    std::uint8_t unknown_6 = 0;
    friend bool operator==(const StringInfo&, const StringInfo&) = default;
  };
  struct Enum {
    std::uint32_t value = 0;
    friend bool operator==(const Enum&, const Enum&) = default;
  };
  struct DataId {
    std::uint32_t value = 0;
    friend bool operator==(const DataId&, const DataId&) = default;
  };
  struct InstanceId {
    std::uint32_t value = 0;
    friend bool operator==(const InstanceId&, const InstanceId&) = default;
  };
  struct Bitfield32 {
    std::uint32_t value = 0;
    friend bool operator==(const Bitfield32&, const Bitfield32&) = default;
  };
  struct Bitfield64 {
    std::uint64_t value = 0;
    friend bool operator==(const Bitfield64&, const Bitfield64&) = default;
  };
  // The comparisons of the two nesting alternatives are defined once BaseProperty is complete.
  struct Array {
    std::vector<BaseProperty> values;  // in stored order
    friend bool operator==(const Array&, const Array&);
  };
  struct Struct {
    HashMap<std::uint32_t, BaseProperty> values;
    friend bool operator==(const Struct&, const Struct&);
  };

  std::variant<Bool, Integer, Float, Vector, Color, StringInfo, Enum, DataId, InstanceId,
               Bitfield32, Bitfield64, Array, Struct>
      value;

  // Reads exactly the value bytes of `type` at the reader's position. Arrays and structures need a
  // master for their nested values; without one they are refused.
  static RecordResult<BaseProperty> read_value_bytes(Reader& reader, BasePropertyType type,
                                                     const MasterProperty* master);
  // Reads a u32 master key, then the value of the type its description gives. The key is not kept.
  static RecordResult<BaseProperty> read_with_master(Reader& reader, const MasterProperty& master);

  friend bool operator==(const BaseProperty&, const BaseProperty&) = default;
};

inline bool operator==(const BaseProperty::Array& a, const BaseProperty::Array& b) {
  return a.values == b.values;
}
inline bool operator==(const BaseProperty::Struct& a, const BaseProperty::Struct& b) {
  return a.values == b.values;
}

// The description of one property: its type and its defaults.
struct BasePropertyDesc {
  std::uint32_t name_id = 0;
  BasePropertyType property_type = BasePropertyType::Invalid;
  std::uint32_t unknown_1 = 0;
  std::uint32_t unknown_2 = 0;
  std::uint32_t unknown_3 = 0;
  std::uint32_t unknown_4 = 0;
  std::optional<BaseProperty> default_value;
  std::optional<BaseProperty> extra_value_1;
  std::optional<BaseProperty> extra_value_2;
  std::uint32_t unknown_5 = 0;
  std::uint8_t unknown_byte_1 = 0;
  std::uint8_t unknown_byte_2 = 0;
  std::uint8_t unknown_byte_3 = 0;
  bool flag_1 = false;
  bool flag_2 = false;
  bool flag_3 = false;
  bool flag_4 = false;
  bool flag_5 = false;
  bool flag_6 = false;
  bool flag_7 = false;
  bool flag_8 = false;
  HashMap<std::uint32_t, std::uint32_t> available_properties;

  // The default and extra values are read with the description's own type and no master, so a
  // description of an Array or Struct type with one of them present cannot be read.
  static RecordResult<BasePropertyDesc> read_le(Reader& reader);

  friend bool operator==(const BasePropertyDesc&, const BasePropertyDesc&) = default;
};

// The master property record (0x39000001): the property descriptions under their u32 keys. The
// value readers use only `descriptions`, and of each only `property_type`.
struct MasterProperty {
  static constexpr std::uint32_t FILE_ID = 0x39000001;

  std::uint32_t id = FILE_ID;
  HashMap<std::uint32_t, std::string> names;
  HashMap<std::uint32_t, BasePropertyDesc> descriptions;
};

}  // namespace quarnell::dat
