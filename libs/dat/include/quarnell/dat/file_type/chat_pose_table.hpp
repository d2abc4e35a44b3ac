// The chat pose table (portal record 0x0E000007): the chat emotes, as pose text -> emote name and
// emote name -> its first-person and third-person texts.
#pragma once

#include <cstdint>
#include <string>
#include "quarnell/dat/hash_map.hpp"

#include "quarnell/dat/error.hpp"
#include "quarnell/dat/reader.hpp"
#include "quarnell/dat/well_known_ids.hpp"

namespace quarnell::dat {

struct ChatEmoteData {
  std::string my_emote;     // "You wave."
  std::string other_emote;  // "waves."

  static RecordResult<ChatEmoteData> read(Reader& reader);
  friend bool operator==(const ChatEmoteData&, const ChatEmoteData&) = default;
};

// Layout: id, then two keyed tables whose keys and values are aligned strings (alignment counted
// from the start of the reader's buffer, which must be the start of the record). Declared field by
// field; a repeated key replaces the earlier value, and the bucket counts play no part.
struct ChatPoseTable {
  static constexpr std::uint32_t FILE_ID = well_known_ids::CHAT_POSE_TABLE;

  std::uint32_t id = 0;  // as stored, not checked against FILE_ID
  HashMap<std::string, std::string> chat_pose_hash;     // "*wave*" -> "Wave"
  HashMap<std::string, ChatEmoteData> chat_emote_hash;  // "Wave" -> its texts

  static RecordResult<ChatPoseTable> read(Reader& reader);
  friend bool operator==(const ChatPoseTable&, const ChatPoseTable&) = default;
};

}  // namespace quarnell::dat
