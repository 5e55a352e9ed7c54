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

}  // namespace varnox::toolkit
