// Windows path text rules that need no operating system.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace varnox::toolkit {

inline constexpr std::size_t kMaxPath = 260;  // MAX_PATH, terminator included
// The buffer that standard folders and environment values are read into and
// extended in.
inline constexpr std::size_t kFolderBufferLength = 1024;

// Joins |base| and |more| with exactly one backslash, as the shell's
// path-append does (leading backslashes of |more| are dropped; an empty
// |base| gives |more|). Nothing when the result would not fit a buffer of
// |capacity| characters including its terminator.
std::optional<std::wstring> AppendPath(std::wstring_view base, std::wstring_view more,
                                       std::size_t capacity = kMaxPath);

// A path in the runtime's four parts: "C:", "\dir\", "name", ".ext".
struct PathParts {
  std::wstring drive;
  std::wstring directory;
  std::wstring name;
  std::wstring extension;
};

// Splits |path| as the runtime's secure path split does: the drive is the
// first two characters when the second is ':'; the directory runs to the
// last '\' or '/'; the extension starts at the last '.' after it. Nothing
// when the directory, name or extension is longer than 255 characters.
std::optional<PathParts> SplitPath(std::wstring_view path);

// The form of |path| that the file functions take at any length ("\\?\C:\..."
// or "\\?\UNC\server\..."); a path in that form already, or a relative one,
// is given back as it is.
std::wstring AnyLengthPath(const std::wstring& path);

// The root of the share that a UNC path names, "\\server\share\"; nothing
// for a path that is not on a share.
std::optional<std::wstring> ShareRoot(std::wstring_view path);

}  // namespace varnox::toolkit
