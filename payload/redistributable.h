// The .NET Framework redistributable an installer may carry: a resource
// type of its own, outside the payload manifest and never compressed, so
// that the installer can write it out and run it before any payload file
// exists, and a build without one carries nothing new at all.
#pragma once

#include <cstdint>

namespace varnox::payload {

inline constexpr wchar_t kRedistributableType[] = L"DOTNETREDIST";
// The program, byte for byte as the author gave it (its signature with it).
inline constexpr std::uint16_t kRedistributableFileId = 1;
// The release it installs (the "Release" value it leaves): 4 bytes, little-endian.
inline constexpr std::uint16_t kRedistributableReleaseId = 2;
inline constexpr std::uint32_t kRedistributableReleaseBytes = 4;

}  // namespace varnox::payload
