// What the machine checks found out, for the message that tells the user
// why the run stopped.
#pragma once

#include <cstdint>
#include <string>

namespace varnox::checks {

// The .NET Framework release a failed check names to the user.
struct DotNetRequirement {
  std::wstring m_strDotNetName = L"Unknown .NET Version";
  std::int32_t m_nDotNetSP = 0;
  std::int32_t m_nDotNetMajor = 4;
  std::int32_t m_nDotNetMinor = 7;
  std::int32_t m_nDotNetBuild = 2;
};

// What the free-disk-space check found.
struct DiskSpaceFigures {
  std::int64_t m_nRequiredDiskMB = 0;
  std::int64_t m_nFreeDiskMB = 0;
  std::wstring m_strDiskDrive;
};

}  // namespace varnox::checks
