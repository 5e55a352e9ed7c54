// The coder's memory on Linux and other POSIX systems: large blocks aligned
// to 2 MB and advised to be kept on large pages where the system has them.
#include "tools/pack/platform/coder_memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace varnox::pack {

void* AllocateCoderMemory(std::size_t size) {
#ifdef MADV_HUGEPAGE
  constexpr std::size_t kHugePage = std::size_t{2} << 20;
  if (size >= kHugePage && size <= SIZE_MAX - kHugePage) {
    const std::size_t rounded = (size + kHugePage - 1) & ~(kHugePage - 1);
    void* address = std::aligned_alloc(kHugePage, rounded);
    if (address) madvise(address, rounded, MADV_HUGEPAGE);  // only advice: refused, it is ordinary memory
    return address;
  }
#endif
  return std::malloc(size);
}

void ReleaseCoderMemory(void* address) { std::free(address); }

}  // namespace varnox::pack
