/*
 * Decodes typed property values and the descriptions that define them. A value's layout depends on
 * its BasePropertyType: scalars are read directly, while each element of an array or structure
 * begins with a u32 key that is looked up in a MasterProperty's descriptions to find that
 * element's type. Reading nested values therefore recurses through read_keyed_value and
 * read_value, with a depth count that is capped. BasePropertyDesc::read_le reads a description,
 * including up to three optional values of its own type, which are read without a MasterProperty.
 */
#include "quarnell/dat/file_type/master_property.hpp"

#include <fmt/format.h>

#include "quarnell/dat/code_names.hpp"
#include "quarnell/dat/codec.hpp"
#include "quarnell/dat/short_table.hpp"

namespace quarnell::dat {

namespace {

// Names for the 22 BasePropertyType values, used by type_name and by base_property_type_from_code
// to turn a stored code into a type; a code with no entry yields no type.
constexpr CodeNames<BasePropertyType, 22> kTypes{{
    "Invalid",    "Bool",        "Integer",      "LongInteger", "Float",      "Vector",
    "Color",      "String",      "StringInfo",   "Enum",        "DataId",     "Waveform",
    "InstanceId", "Position",    "TimeStamp",    "Bitfield32",  "Bitfield64", "Array",
    "Struct",     "StringToken", "PropertyName", "TriState",
}};

// Errors carry the reader's current position, which lies past the bytes already consumed (for an
// unknown key, just after that key).
RecordError rejected(const Reader& reader, std::string message) {
  return RecordError::rejected(reader.pos(), std::move(message));
}

// The value readers recurse through arrays and structures; `depth` counts the enclosing ones.
RecordResult<BaseProperty> read_value(Reader& reader, BasePropertyType type,
                                      const MasterProperty* master, int depth);

// The key selects the description whose property_type decides how the value is read. master is
// passed on, so nested arrays and structures resolve their keys against the same descriptions.
RecordResult<BaseProperty> read_keyed_value(Reader& reader, const MasterProperty& master,
                                            int depth) {
  const std::uint32_t key = QN_TRY(reader.u32());
  const auto found = master.descriptions.find(key);
  // An unknown key ends the read, because the length of the value that follows depends on a type
  // that cannot be found.
  if (found == master.descriptions.end()) {
    return std::unexpected(rejected(
        reader, fmt::format("BaseProperty references unknown MasterProperty key 0x{:08X}", key)));
  }
  return read_value(reader, found->second.property_type, &master, depth);
}

RecordResult<BaseProperty> read_array(Reader& reader, const MasterProperty& master, int depth) {
  const std::uint32_t count = QN_TRY(reader.u32());
  // An oversized count is refused before any element is read.
  if (count > kMaxBasePropertyArrayCount) {
    return std::unexpected(rejected(
        reader,
        fmt::format("BaseProperty Array count {} exceeds sanity cap (upstream desync)", count)));
  }
  // Nothing is reserved from the count: each nested array would reserve again from the same
  // remaining bytes, so a few deep arrays could claim far more memory than the record holds. The
  // list grows as its values arrive, each of which takes at least its 4-byte master key.
  BaseProperty::Array array;
  // Each element is read one level deeper, so depth counts the arrays and structures that enclose
  // it.
  for (std::uint32_t i = 0; i < count; ++i) {
    array.values.push_back(QN_TRY(read_keyed_value(reader, master, depth + 1)));
  }
  return BaseProperty{std::move(array)};
}

// A structure is a short table with u32 keys, whose values are themselves keyed values, so each
// entry holds a table key and then a master key before its value.
RecordResult<BaseProperty> read_struct(Reader& reader, const MasterProperty& master, int depth) {
  auto values = QN_TRY(read_short_table(
      reader, read_u32, [&](Reader& in) { return read_keyed_value(in, master, depth + 1); }));
  return BaseProperty{BaseProperty::Struct{std::move(values)}};
}

RecordResult<BaseProperty> read_value(Reader& reader, BasePropertyType type,
                                      const MasterProperty* master, int depth) {
  using T = BasePropertyType;
  using P = BaseProperty;
  // Types with a fixed layout are read in place; Array and Struct need a MasterProperty and a
  // depth check; the remaining types fall through to a rejection.
  switch (type) {
    case T::Bool:
      // Any nonzero byte is true.
      return P{P::Bool{QN_TRY(reader.u8()) != 0}};
    case T::Integer:
      return P{P::Integer{QN_TRY(reader.i32())}};
    case T::Float:
      return P{P::Float{QN_TRY(reader.f32())}};
    case T::Vector: {
      P::Vector v;
      v.value.x = QN_TRY(reader.f32());
      v.value.y = QN_TRY(reader.f32());
      v.value.z = QN_TRY(reader.f32());
      return P{v};
    }
    case T::Color: {
      // The four colour bytes are kept in stored order.
      const auto bytes = QN_TRY(reader.bytes(4));
      return P{P::Color{{bytes[0], bytes[1], bytes[2], bytes[3]}}};
    }
    case T::StringInfo: {
      P::StringInfo v;
      v.unknown_1 = QN_TRY(reader.u8());
      v.unknown_2 = QN_TRY(reader.u32());
      v.unknown_3 = QN_TRY(reader.u32());
      v.unknown_4 = QN_TRY(reader.u8());
      v.unknown_5 = QN_TRY(reader.u8());
      v.unknown_6 = QN_TRY(reader.u8());
      return P{v};
    }
    case T::Enum:
      return P{P::Enum{QN_TRY(reader.u32())}};
    case T::DataId:
      return P{P::DataId{QN_TRY(reader.u32())}};
    case T::InstanceId:
      return P{P::InstanceId{QN_TRY(reader.u32())}};
    case T::Bitfield32:
      return P{P::Bitfield32{QN_TRY(reader.u32())}};
    case T::Bitfield64:
      return P{P::Bitfield64{QN_TRY(reader.u64())}};
    case T::Array:
    case T::Struct:
      // master is null for values read through read_optional_value, or through read_value_bytes
      // called without one, so an Array or Struct there has no descriptions to resolve its keys.
      if (master == nullptr) {
        return std::unexpected(rejected(
            reader,
            fmt::format("{} BaseProperty inside known-type context requires a MasterProperty",
                        type_name(type))));
      }
      // The top-level call starts at depth 0 and each enclosing array or structure adds one, so a
      // value is refused once it sits kMaxBasePropertyNesting containers deep. This bounds the
      // recursion whatever the stream holds.
      if (depth >= kMaxBasePropertyNesting) {
        return std::unexpected(rejected(
            reader,
            fmt::format("BaseProperty nesting deeper than {} levels", kMaxBasePropertyNesting)));
      }
      return type == T::Array ? read_array(reader, *master, depth)
                              : read_struct(reader, *master, depth);
    // These types have no reader here and reach the rejection below.
    case T::Invalid:
    case T::LongInteger:
    case T::String:
    case T::Waveform:
    case T::Position:
    case T::TimeStamp:
    case T::StringToken:
    case T::PropertyName:
    case T::TriState:
      break;
  }
  return std::unexpected(rejected(
      reader,
      fmt::format("BaseProperty variant {} not yet implemented (no documented wire layout is "
                  "known for this type)",
                  type_name(type))));
}

// A presence byte of 0 means no value; any other byte means a value of the given type follows.
RecordResult<std::optional<BaseProperty>> read_optional_value(Reader& reader,
                                                              BasePropertyType type) {
  if (QN_TRY(reader.u8()) == 0) return std::optional<BaseProperty>();
  // The value is read without a MasterProperty at depth 0, so an Array or Struct here is rejected.
  return std::optional<BaseProperty>(QN_TRY(read_value(reader, type, nullptr, 0)));
}

// One byte per flag; any nonzero byte is true.
RecordResult<bool> read_flag(Reader& reader) { return QN_TRY(reader.u8()) != 0; }

}  // namespace

std::optional<BasePropertyType> base_property_type_from_code(std::uint32_t code) {
  return kTypes.from_code(code);
}

std::string_view type_name(BasePropertyType type) { return kTypes.name(type); }

// Reads a value whose type is already known, starting at depth 0; master may be null when the type
// needs no key lookups.
RecordResult<BaseProperty> BaseProperty::read_value_bytes(Reader& reader, BasePropertyType type,
                                                          const MasterProperty* master) {
  return read_value(reader, type, master, 0);
}

// Unlike read_value_bytes, this first reads a u32 key and takes the type from master's description
// for it.
RecordResult<BaseProperty> BaseProperty::read_with_master(Reader& reader,
                                                          const MasterProperty& master) {
  return read_keyed_value(reader, master, 0);
}

// Fields are read in stored order: name id, type code, four words, three optional values, a word,
// three bytes, six flags, one dropped byte, two more flags and the table of available properties.
RecordResult<BasePropertyDesc> BasePropertyDesc::read_le(Reader& reader) {
  BasePropertyDesc d;
  d.name_id = QN_TRY(reader.u32());
  const std::uint32_t code = QN_TRY(reader.u32());
  const auto type = base_property_type_from_code(code);
  // An unknown type code is rejected before anything that depends on the type is read.
  if (!type) {
    return std::unexpected(
        rejected(reader, fmt::format("BasePropertyDesc 0x{:08X}: unknown BasePropertyType 0x{:08X}",
                                     d.name_id, code)));
  }
  d.property_type = *type;
  d.unknown_1 = QN_TRY(reader.u32());
  d.unknown_2 = QN_TRY(reader.u32());
  d.unknown_3 = QN_TRY(reader.u32());
  d.unknown_4 = QN_TRY(reader.u32());
  // All three optional values use the description's own property type.
  d.default_value = QN_TRY(read_optional_value(reader, d.property_type));
  d.extra_value_1 = QN_TRY(read_optional_value(reader, d.property_type));
  d.extra_value_2 = QN_TRY(read_optional_value(reader, d.property_type));
  d.unknown_5 = QN_TRY(reader.u32());
  d.unknown_byte_1 = QN_TRY(reader.u8());
  d.unknown_byte_2 = QN_TRY(reader.u8());
  d.unknown_byte_3 = QN_TRY(reader.u8());
  // Six flag bytes in order, each read as nonzero for true.
  for (bool* flag : {&d.flag_1, &d.flag_2, &d.flag_3, &d.flag_4, &d.flag_5, &d.flag_6}) {
    *flag = QN_TRY(read_flag(reader));
  }
  // The byte still has to be consumed so that flag_7 reads the byte after it.
  QN_TRY(reader.u8());  // read and discarded
  d.flag_7 = QN_TRY(read_flag(reader));
  d.flag_8 = QN_TRY(read_flag(reader));
  // available_properties is a short table from u32 keys to u32 values.
  d.available_properties = QN_TRY(read_short_table(reader, read_u32, read_u32));
  return d;
}

}  // namespace quarnell::dat
