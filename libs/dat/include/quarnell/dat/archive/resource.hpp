// Namespaces, record sources and the layered resolver.
//
// Records of different origins may share a 32-bit identifier; a namespace label keeps them apart.
// A record source answers, for a namespace and an identifier, whether it holds the record and hands
// over its bytes. The resolver stacks sources in priority order so that a reduced archive can be
// overlaid by a fuller one.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quarnell/dat/error.hpp"

namespace quarnell::dat {

// Records taken from the retail portal archive.
inline constexpr std::string_view EOR_PORTAL_NAMESPACE = "eor/portal";
// Records taken from the retail cell archive.
inline constexpr std::string_view EOR_CELL_NAMESPACE = "eor/cell";

// A namespace label in its stored form: 1 to 32 bytes of UTF-8 without a zero byte, padded with
// zero bytes to 32 (a 32-byte label has no padding). Both constructors guarantee that form, so
// as_str() is always valid text. Namespaces order by their 32 bytes compared as unsigned values, so a
// label sorts before every longer label it begins ("eor/cell" before "eor/portal").
class ResourceNamespace {
 public:
  static constexpr std::size_t kMaxLabelBytes = 32;
  using Bytes = std::array<std::uint8_t, kMaxLabelBytes>;

  static DatResult<ResourceNamespace> create(std::string_view label);
  // Validates a stored namespace.
  static DatResult<ResourceNamespace> from_bytes(std::span<const std::uint8_t, kMaxLabelBytes> bytes);

  const Bytes& bytes() const { return bytes_; }
  // The label: the bytes before the first zero byte, or all 32.
  std::string_view as_str() const;
  std::string debug_string() const;

  friend bool operator==(const ResourceNamespace&, const ResourceNamespace&) = default;
  friend std::strong_ordering operator<=>(const ResourceNamespace&, const ResourceNamespace&) = default;

 private:
  explicit ResourceNamespace(const Bytes& bytes) : bytes_(bytes) {}
  Bytes bytes_;
};

// The address of one record across all sources. The label is borrowed for one call.
struct ResourceKey {
  std::string_view ns;
  std::uint32_t file_id = 0;
};

// What a source knows about one record without reading it.
struct ResourceMetadata {
  std::uint32_t file_id = 0;
  std::uint32_t size = 0;  // the record's length in bytes
  bool is_pruned = false;  // the source holds only a pruned copy

  friend bool operator==(const ResourceMetadata&, const ResourceMetadata&) = default;
};

// Anything that can serve records by namespace and identifier. No operation changes the source.
class ResourceSource {
 public:
  virtual ~ResourceSource() = default;

  // The record's bytes; an absent record is NotFound with the key's identifier.
  virtual DatResult<std::vector<std::uint8_t>> get_file_by_key(const ResourceKey& key) const = 0;
  // Present exactly when the source holds the record, pruned or not.
  virtual std::optional<ResourceMetadata> get_metadata_by_key(const ResourceKey& key) const = 0;
  // Whether the source holds at least one record in the namespace.
  virtual bool has_namespace(std::string_view ns) const = 0;
  virtual bool exists_by_key(const ResourceKey& key) const {
    return get_metadata_by_key(key).has_value();
  }
};

// Sources in priority order, position 0 first; fixed at construction. A record comes from the first
// source that holds it unpruned, and that source's answer is final, failure included. A pruned copy
// is the last resort: the first source holding one serves it when no source holds the record
// unpruned. Keys are passed to the sources as they are; the resolver validates no label.
class LayeredResourceResolver {
 public:
  explicit LayeredResourceResolver(std::vector<std::shared_ptr<const ResourceSource>> sources)
      : sources_(std::move(sources)) {}

  DatResult<std::vector<std::uint8_t>> get_file_by_key(const ResourceKey& key) const;
  std::optional<ResourceMetadata> get_metadata_in_namespace(std::string_view ns,
                                                            std::uint32_t file_id) const;
  bool has_namespace(std::string_view ns) const;

 private:
  struct Choice {
    const ResourceSource* source;
    ResourceMetadata metadata;
  };
  // The source that serves the key under the priority rule, with its metadata.
  std::optional<Choice> choose(const ResourceKey& key) const;

  std::vector<std::shared_ptr<const ResourceSource>> sources_;
};

}  // namespace quarnell::dat
