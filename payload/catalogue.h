// The payload catalogue: one record per TOOLKIT resource of the module, named
// from the payload manifest; and the choice of the program to run.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>

#include "platform/resource_source.h"
#include "platform/result_codes.h"

namespace varnox::payload {

// One catalogued payload resource.
struct CResource {
  std::uint32_t m_dwID = 0;
  std::int32_t m_lSize = 0;  // from the manifest; meaningful only with a file name
  std::wstring m_strType;
  platform::ModuleHandle m_hModule = nullptr;
  std::wstring m_strFileName;  // empty: not named by the manifest, never written
  // Where it goes: the workspace joined with its file name (the workspace
  // itself without one), worked out once as it is catalogued and named
  // (Workspace::SetTargetPath); empty when the workspace has no room for it.
  std::wstring m_strTargetPath;
};

// New records go to the head; the platform reports ids in ascending order,
// so walks from the head visit descending ids.
using ResourceList = std::list<std::unique_ptr<CResource>>;

}  // namespace varnox::payload
