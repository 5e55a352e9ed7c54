// Standard error on Linux and other POSIX systems: a terminal when isatty
// says so.
#include "tools/pack/platform/terminal.h"

#include <unistd.h>

namespace varnox::pack {

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

}  // namespace varnox::pack
