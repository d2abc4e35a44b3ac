#include "quarnell/dat/world_position.hpp"

namespace quarnell::dat {

RecordResult<WorldPosition> WorldPosition::read(Reader& r) {
  WorldPosition v;
  v.cell_id = QN_TRY(r.u32());
  v.frame = QN_TRY(Frame::read(r));
  return v;
}

RecordResult<WorldPosition> WorldPosition::read_words(Reader& r) {
  const auto words = QN_TRY(r.bytes(kStoredSize));
  Reader whole(words);  // holds every byte the position needs, so reading it cannot fail
  return read(whole);
}

}  // namespace quarnell::dat
