// The coder's memory on Windows: the heap's, as it comes.
#include "tools/pack/platform/coder_memory.h"

#include <cstdlib>

namespace varnox::pack {

void* AllocateCoderMemory(std::size_t size) { return std::malloc(size); }

void ReleaseCoderMemory(void* address) { std::free(address); }

}  // namespace varnox::pack
