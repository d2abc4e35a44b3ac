/*
 * Reads a ChatPoseTable: an id, a keyed table mapping pose strings to strings, and a keyed table
 * mapping strings to ChatEmoteData, every string using the u16-length, 4-byte-aligned form of
 * read_pstring_char.
 */
#include "quarnell/dat/file_type/chat_pose_table.hpp"

#include "quarnell/dat/codec.hpp"
#include "quarnell/dat/fields.hpp"

namespace quarnell::dat {

RecordResult<ChatEmoteData> ChatEmoteData::read(Reader& r) {
  // Each read goes through f with its field name, so a failure can name the field and the type.
  Fields f(r, "ChatEmoteData");
  ChatEmoteData v;
  v.my_emote = QN_TRY(f("my_emote", [&] { return read_pstring_char(r); }));
  v.other_emote = QN_TRY(f("other_emote", [&] { return read_pstring_char(r); }));
  return v;
}

RecordResult<ChatPoseTable> ChatPoseTable::read(Reader& r) {
  Fields f(r, "ChatPoseTable");
  ChatPoseTable v;
  v.id = QN_TRY(f("id", [&] { return r.u32(); }));
  v.chat_pose_hash = QN_TRY(f(
      "chat_pose_hash", [&] { return read_keyed_table(r, read_pstring_char, read_pstring_char); }));
  v.chat_emote_hash = QN_TRY(f("chat_emote_hash", [&] {
    return read_keyed_table(r, read_pstring_char, ChatEmoteData::read);
  }));
  return v;
}

}  // namespace quarnell::dat
