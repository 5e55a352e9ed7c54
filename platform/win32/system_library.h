// DLLs that are not among the system's KnownDLLs are never imported by the
// installer: a file of the same name beside the downloaded installer would
// be loaded instead of the system's (DLL planting). They are loaded at run
// time from the system folder, and their functions looked up by name.
#pragma once

#include "toolkit/win32/unique_handle.h"
#include "toolkit/win32/windows_api.h"

namespace varnox::platform {

// From here on, DLLs that the process or the system's own DLLs load by name
// come from the system folder only, never from beside the installer or the
// current directory. Call first thing in the entry point.
void RestrictDllSearchToSystemFolder();

// A DLL of the system folder, loaded when made, for the life of the object.
class SystemLibrary {
 public:
  // |name| is a plain file name, such as L"version.dll".
  explicit SystemLibrary(const wchar_t* name);
  SystemLibrary(const SystemLibrary&) = delete;
  SystemLibrary& operator=(const SystemLibrary&) = delete;

  // The exported function |name| as a |Function| pointer; null when the
  // library or the export is missing.
  template <typename Function>
  Function* Find(const char* name) const {
    if (!m_module) return nullptr;
    return reinterpret_cast<Function*>(reinterpret_cast<void*>(::GetProcAddress(m_module.get(), name)));
  }

 private:
  toolkit::UniqueModule m_module;
};

}  // namespace varnox::platform
