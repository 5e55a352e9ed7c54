// The i686 installer's own start, in place of the C runtime's start-up object.
// That one sets up what this program never uses (argument vectors, TLS
// callbacks, pseudo-relocations, floating-point and invalid-parameter
// handlers) and took 3.4 KB of the stub. What the program needs
// is here: its static objects made (each registers its destructor with
// atexit), the program run, and exit(), which destroys them in reverse
// order and ends the process with the program's result.
#include <cstddef>
#include <cstdlib>

#include "toolkit/win32/windows_api.h"

extern "C" {

using StaticConstructor = void (*)();
// The linker's list: a count or -1, the constructors, a null.
extern StaticConstructor __CTOR_LIST__[];

// The C runtime's own exit list, which exit() runs.
int atexit(void (*function)()) { return _onexit(reinterpret_cast<_onexit_t>(function)) ? 0 : -1; }

[[noreturn]] void VarnoxEntry() {
  std::size_t count = 0;
  while (__CTOR_LIST__[count + 1]) ++count;
  // Last first, as the runtime's own start does.
  for (std::size_t i = count; i >= 1; --i) __CTOR_LIST__[i]();
  // The program reads none of its arguments.
  std::exit(wWinMain(nullptr, nullptr, nullptr, SW_SHOWDEFAULT));
}

}  // extern "C"
