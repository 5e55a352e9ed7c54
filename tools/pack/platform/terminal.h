// Whether the tool's standard error is a terminal that a person watches,
// where progress may be drawn in place; not a file, a pipe or a CI log.
// Only the declaration here: posix/posix_terminal.cpp, win32/win32_terminal.cpp.
#pragma once

namespace varnox::pack {

bool StandardErrorIsTerminal();

}  // namespace varnox::pack
