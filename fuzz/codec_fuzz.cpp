// Primitive codecs on arbitrary bytes: every reader must fail cleanly or succeed, and a compressed
// count read back must re-encode to a form that reads as the same value.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "quarnell/dat/codec.hpp"
#include "quarnell/dat/math_io.hpp"
#include "quarnell/dat/text.hpp"

#include "fuzz_target.hpp"

using namespace quarnell::dat;

int quarnell::dat::fuzz::test_one_input(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  {
    Reader r(bytes);
    while (read_pstring_char(r)) {
    }
  }
  {
    Reader r(bytes);
    while (read_dotnet_string(r)) {
    }
  }
  {
    Reader r(bytes);
    (void)read_smart_vec(r, [](Reader& in) { return in.u32(); });
    (void)read_smart_map(r, [](Reader& in) { return in.u16(); }, [](Reader& in) { return read_pstring_char(in); });
    (void)read_keyed_table(r, [](Reader& in) { return in.u32(); }, [](Reader& in) { return read_sphere(in); });
  }
  {
    Reader r(bytes);
    if (auto count = read_compressed_u32(r)) {
      Writer w;
      if (!write_compressed_u32(w, *count)) std::abort();
      Reader back(w.data());
      if (read_compressed_u32(back).value() != *count) std::abort();
    }
  }
  (void)string_hash(decode_text(bytes));
  return 0;
}
