// Standard error on Windows: a terminal when it is a console, the one kind
// of handle that has a console mode (a file or a pipe has none).
#include "tools/pack/platform/terminal.h"

#include "toolkit/win32/windows_api.h"

namespace varnox::pack {

bool StandardErrorIsTerminal() {
  const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  return error != nullptr && error != INVALID_HANDLE_VALUE && ::GetConsoleMode(error, &mode) != 0;
}

}  // namespace varnox::pack
