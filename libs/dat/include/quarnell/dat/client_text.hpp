// The 8-bit text of the client interface tables (key map names, mapper names, language strings,
// movie media): a compressed byte length, then exactly that many bytes, with no terminator, no
// zero stripping and no padding. The bytes are decoded by the text rule of text.hpp.
#pragma once

#include <cstdint>
#include <string>
#include "quarnell/dat/hash_map.hpp"

#include "quarnell/dat/reader.hpp"

namespace quarnell::dat {

// Reads one text at the reader's position and leaves the reader just after its last byte. A length
// or text cut short fails with "failed to fill whole buffer"; nothing is reserved before the bytes
// are known to be there.
RecordResult<std::string> read_pstring_byte_compressed(Reader& reader);

// The name maps of the mapper records: a compressed count, then that many pairs of a u32 key and a
// text, a repeated key replacing the earlier.
RecordResult<HashMap<std::uint32_t, std::string>> read_client_text_map(Reader& reader);

}  // namespace quarnell::dat
