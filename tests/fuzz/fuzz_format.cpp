// The formatter with any format text (a packer may change every message):
// whatever the conversions ask for, it reads only the arguments it has.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "tests/fuzz/fuzz_input.h"
#include "toolkit/format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace varnox;
  double floating = 0;
  if (size >= sizeof floating) {
    std::memcpy(&floating, data, sizeof floating);
    data += sizeof floating;
    size -= sizeof floating;
  }
  const std::wstring format = fuzz::Utf16(data, size);
  const std::wstring text = L"text";
  const std::wstring formatted = toolkit::Format(format, std::int32_t{-7}, std::uint64_t{18446744073709551615ull},
                                                 floating, text, static_cast<const void*>(&text));
  // Widths and precisions are capped, so the text stays in proportion.
  if (formatted.size() > 64 * (format.size() + 1) * 10001) __builtin_trap();
  return 0;
}
