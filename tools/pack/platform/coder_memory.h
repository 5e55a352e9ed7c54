// Memory for the LZMA coder's tables. Only operating-system-independent
// declarations here: posix/posix_coder_memory.cpp asks Linux for large pages
// for the match finder's tables (many times the dictionary, the README
// gives the sizes, and read at random: on 2 MB pages the processor misses
// far fewer address translations); win32/win32_coder_memory.cpp takes plain
// heap memory.
#pragma once

#include <cstddef>

namespace varnox::pack {

// Null when there is not enough memory.
void* AllocateCoderMemory(std::size_t size);
void ReleaseCoderMemory(void* address);

}  // namespace varnox::pack
