// vxguicopy: vxcopy as a GUI program, the least that any installer of ours
// starts with: bound to version 6 of the common controls by its manifest, it
// initialises them, then copies with CopyFileW. The benchmark shows how far
// that start-up alone puts a GUI program behind the console copier.
//   vxguicopy FROM TO     exit 0 when every file was copied, 2 on misuse
#include <cstdlib>

#include "tests/support/copy_tree.h"

// After windows.h.
#include <commctrl.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  if (__argc != 3) return 2;
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES};
  ::InitCommonControlsEx(&controls);
  return varnox::bench::CopyTree(__wargv[1], __wargv[2]) ? 0 : 1;
}
