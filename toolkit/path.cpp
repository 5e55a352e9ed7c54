#include "toolkit/path.h"

namespace varnox::toolkit {

std::optional<std::wstring> AppendPath(std::wstring_view base, std::wstring_view more, std::size_t capacity) {
  while (!more.empty() && more.front() == L'\\') more.remove_prefix(1);
  std::wstring joined(base);
  if (!joined.empty() && !more.empty() && joined.back() != L'\\') joined += L'\\';
  joined += more;
  if (joined.size() + 1 > capacity) return std::nullopt;
  return joined;
}

}  // namespace varnox::toolkit
