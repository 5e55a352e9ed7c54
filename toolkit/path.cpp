/*
 * Works on path text alone, so the paths need not exist. The functions keep no state, and those
 * returning an optional give nothing instead of a shortened path.
 */
#include "toolkit/path.h"

namespace varnox::toolkit {

std::optional<std::wstring> AppendPath(std::wstring_view base, std::wstring_view more, std::size_t capacity) {
  while (!more.empty() && more.front() == L'\\') more.remove_prefix(1);
  std::wstring joined(base);
  if (!joined.empty() && !more.empty() && joined.back() != L'\\') joined += L'\\';
  joined += more;
  // At the default capacity of 260 the longest result has 259 characters.
  if (joined.size() + 1 > capacity) return std::nullopt;
  return joined;
}

namespace {
constexpr std::size_t kMaxPathPart = 255;  // the runtime's parts take 256 characters with the terminator
}

std::optional<PathParts> SplitPath(std::wstring_view path) {
  PathParts parts;
  if (path.size() >= 2 && path[1] == L':') {
    parts.drive = path.substr(0, 2);
    path.remove_prefix(2);
  }
  const std::size_t lastSeparator = path.find_last_of(L"\\/");
  if (lastSeparator != std::wstring_view::npos) {
    parts.directory = path.substr(0, lastSeparator + 1);
    path.remove_prefix(lastSeparator + 1);
  }
  // Searched after the directory is cut off, so the dot in "a.b\c" starts no extension. ".cfg" has
  // an empty name.
  const std::size_t dot = path.find_last_of(L'.');
  parts.name = path.substr(0, dot);
  if (dot != std::wstring_view::npos) parts.extension = path.substr(dot);
  if (parts.directory.size() > kMaxPathPart || parts.name.size() > kMaxPathPart ||
      parts.extension.size() > kMaxPathPart) {
    return std::nullopt;
  }
  return parts;
}

std::optional<std::wstring> ShareRoot(std::wstring_view path) {
  if (!path.starts_with(L"\\\\")) return std::nullopt;
  const std::size_t serverEnd = path.find(L'\\', 2);
  // The second test refuses an empty server name.
  if (serverEnd == std::wstring_view::npos || serverEnd == 2) return std::nullopt;
  const std::size_t shareEnd = path.find(L'\\', serverEnd + 1);
  // Without a further backslash shareEnd is npos and the whole path is the root: "\\srv\data" and
  // "\\srv\data\x" both give "\\srv\data\".
  const std::wstring_view root = path.substr(0, shareEnd);
  if (root.size() == serverEnd + 1) return std::nullopt;  // no share name
  return std::wstring(root) + L'\\';
}

std::wstring AnyLengthPath(const std::wstring& path) {
  // Must come first: this form also starts with two backslashes and would be taken for a share
  // below.
  if (path.starts_with(L"\\\\?\\")) return path;
  if (path.size() >= 3 && path[1] == L':' && path[2] == L'\\') return L"\\\\?\\" + path;
  if (path.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + path.substr(2);
  return path;
}

}  // namespace varnox::toolkit
