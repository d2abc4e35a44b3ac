/*
 * Decodes MediaDesc records: a u32 type code, the same code repeated, then a payload whose layout
 * the type selects. A code with no name is rejected, and so is a repeated code that differs from
 * the first. Undef and Stretch have names but no payload reader, so they fail. Most payloads are
 * two or three u32 words read by the shared templates; Movie, Alpha, Animation and Pause have
 * layouts of their own.
 */
#include "quarnell/dat/file_type/media_desc.hpp"

#include <fmt/format.h>

#include "quarnell/dat/client_text.hpp"
#include "quarnell/dat/code_names.hpp"
#include "quarnell/dat/codec.hpp"

namespace quarnell::dat {

namespace {

// Names for the 13 MediaType values, used by media_type_from_code to accept a stored code and by
// type_name in messages.
constexpr CodeNames<MediaType, 13> kTypes{{
    "Undef",
    "Movie",
    "Alpha",
    "Animation",
    "Cursor",
    "Image",
    "Jump",
    "Message",
    "Pause",
    "Sound",
    "State",
    "Fade",
    "Stretch",
}};

// The payloads of two words.
template <class Payload>
RecordResult<MediaDesc> read_two_words(Reader& r) {
  // Payload needs u32-assignable fields unknown_1 and unknown_2; the filled payload is wrapped in
  // a MediaDesc.
  Payload v;
  v.unknown_1 = QN_TRY(r.u32());
  v.unknown_2 = QN_TRY(r.u32());
  return MediaDesc{v};
}

// The payloads of three words.
template <class Payload>
RecordResult<MediaDesc> read_three_words(Reader& r) {
  // Like read_two_words, with a third word in unknown_3.
  Payload v;
  v.unknown_1 = QN_TRY(r.u32());
  v.unknown_2 = QN_TRY(r.u32());
  v.unknown_3 = QN_TRY(r.u32());
  return MediaDesc{v};
}

}  // namespace

std::optional<MediaType> media_type_from_code(std::uint32_t code) { return kTypes.from_code(code); }

std::string_view type_name(MediaType type) { return kTypes.name(type); }

RecordResult<MediaDesc> MediaDesc::read_le(Reader& r) {
  const std::uint32_t code = QN_TRY(r.u32());
  const auto type = media_type_from_code(code);
  if (!type) {
    return std::unexpected(
        RecordError::rejected(r.pos(), fmt::format("unknown MediaType 0x{:08X}", code)));
  }
  // The second copy has to match the first; a mismatch is rejected with both codes in the message.
  const std::uint32_t repeated = QN_TRY(r.u32());
  if (repeated != code) {
    return std::unexpected(RecordError::rejected(
        r.pos(),
        fmt::format("MediaDesc duplicate-type mismatch: _media_type=0x{:08X} but Type=0x{:08X}",
                    code, repeated)));
  }
  switch (*type) {
    case MediaType::Movie: {
      Movie v;
      v.text = QN_TRY(read_pstring_byte_compressed(r));
      // Any nonzero byte is true.
      v.flag = QN_TRY(r.u8()) != 0;
      return MediaDesc{std::move(v)};
    }
    case MediaType::Alpha:
      return MediaDesc{Alpha{QN_TRY(r.u32())}};
    case MediaType::Animation: {
      Animation v;
      v.unknown_1 = QN_TRY(r.u32());
      v.unknown_2 = QN_TRY(r.u32());
      const std::uint32_t count = QN_TRY(r.u32());
      // The u32 count comes right before the values, and read_counted is given no minimum element
      // size here.
      v.values = QN_TRY(read_counted(r, count, read_u32));
      return MediaDesc{std::move(v)};
    }
    case MediaType::Cursor:
      return read_three_words<Cursor>(r);
    case MediaType::Image:
      return read_two_words<Image>(r);
    case MediaType::Jump:
      return read_two_words<Jump>(r);
    case MediaType::Message:
      return read_two_words<Message>(r);
    case MediaType::Pause: {
      Pause v;
      // Pause holds two floats, not words, so it cannot use the shared templates.
      v.unknown_1 = QN_TRY(r.f32());
      v.unknown_2 = QN_TRY(r.f32());
      return MediaDesc{v};
    }
    case MediaType::Sound:
      return read_two_words<Sound>(r);
    case MediaType::State:
      return read_two_words<State>(r);
    case MediaType::Fade:
      return read_three_words<Fade>(r);
    // Both types fall through to the rejection below.
    case MediaType::Undef:
    case MediaType::Stretch:
      break;
  }
  return std::unexpected(RecordError::rejected(
      r.pos(),
      fmt::format("MediaDesc of type {} has no documented wire layout", type_name(*type))));
}

}  // namespace quarnell::dat
