// What each exit code of an installer means to a deployment system: the
// installer's own failure codes and the reboot codes a payload passes on,
// with the response each manifest format has for them.
#pragma once

#include <cstdint>
#include <vector>

namespace varnox::pack {

struct DeploymentCode {
  std::int32_t code;         // as the process exit code, read as signed
  const char* meaning;
  const char* wingetResponse;  // a ReturnResponse of the winget manifest
  const char* intuneType;      // a win32LobAppReturnCode type
};

const std::vector<DeploymentCode>& DeploymentCodes();

}  // namespace varnox::pack
