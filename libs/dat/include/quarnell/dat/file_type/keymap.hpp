// Key map records (kind 0x14): the bindings of input devices and key combinations to actions.
// Nothing is interpreted; device types, keys, modifiers, activations and action hashes are kept as
// stored. Stored little-endian only.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include "quarnell/dat/hash_map.hpp"
#include <vector>

#include "quarnell/dat/reader.hpp"

namespace quarnell::dat {

// A 16-byte identifier held as its stored bytes (the first three groups of a device identifier are
// little-endian, as the Windows in-memory layout has them).
using Guid = std::array<std::uint8_t, 16>;

struct DeviceKeyMapEntry {
  std::uint8_t device_type = 0;  // 1 the keyboard, 2 the mouse
  Guid guid{};

  static RecordResult<DeviceKeyMapEntry> read(Reader& reader);
  friend bool operator==(const DeviceKeyMapEntry&, const DeviceKeyMapEntry&) = default;
};

struct ControlSpecification {
  std::uint32_t key = 0;
  std::uint32_t modifier = 0;

  static RecordResult<ControlSpecification> read(Reader& reader);
  friend bool operator==(const ControlSpecification&, const ControlSpecification&) = default;
};

struct QualifiedControl {
  ControlSpecification key;
  std::uint32_t activation = 0;
  std::uint32_t action_hash = 0;

  static RecordResult<QualifiedControl> read(Reader& reader);
  friend bool operator==(const QualifiedControl&, const QualifiedControl&) = default;
};

struct CInputMap {
  std::uint32_t num_mappings = 0;  // the stored count; equals mappings.size() after decoding
  std::vector<QualifiedControl> mappings;

  static RecordResult<CInputMap> read(Reader& reader);
  friend bool operator==(const CInputMap&, const CInputMap&) = default;
};

struct KeyMap {
  std::uint32_t id = 0;
  std::string name;
  Guid guid{};
  std::vector<DeviceKeyMapEntry> devices;
  std::vector<ControlSpecification> meta_keys;
  HashMap<std::uint32_t, CInputMap> input_maps;

  // Refuses any byte order but little-endian before reading.
  static RecordResult<KeyMap> read(Reader& reader, Endian order);
  static RecordResult<KeyMap> unpack(std::span<const std::uint8_t> bytes);
};

}  // namespace quarnell::dat
