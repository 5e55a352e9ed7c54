// vxcopy: copies a folder tree with CopyFileW, the yardstick the benchmark
// holds the installer's extraction against.
//   vxcopy FROM TO     exit 0 when every file was copied
#include <cstdio>

#include "tests/support/copy_tree.h"

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fputs("usage: vxcopy FROM TO\n", stderr);
    return 2;
  }
  return varnox::bench::CopyTree(argv[1], argv[2]) ? 0 : 1;
}
