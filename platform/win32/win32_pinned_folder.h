// A folder held open as itself through Win32.
#pragma once

#include <memory>
#include <string>

#include "platform/workspace_services.h"

namespace varnox::platform {

// Opens the folder at |path| as itself (never what a link points to) for
// reading its attributes, sharing reading and writing but not deletion, so
// that nobody renames or deletes it while it is held.
SystemResult<std::unique_ptr<IPinnedFolder>> PinWin32Folder(const std::wstring& path);

}  // namespace varnox::platform
