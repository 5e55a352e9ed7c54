// The processor modes a build may name in its string table (entry 0): what
// the packer accepts and what the installer tells apart. The installer
// reads them in any letter case; anything else means "Any".
#pragma once

#include <array>

namespace varnox::res {

inline constexpr char kProgramTypeX86[] = "x86";
inline constexpr char kProgramTypeX64[] = "x64";
inline constexpr char kProgramTypeX32Only[] = "x32Only";
inline constexpr char kProgramTypeAny[] = "Any";
inline constexpr std::array<const char*, 4> kProgramTypes = {kProgramTypeX86, kProgramTypeX64, kProgramTypeX32Only,
                                                             kProgramTypeAny};

}  // namespace varnox::res
