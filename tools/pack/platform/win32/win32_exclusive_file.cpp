// ExclusiveFile on Windows: a handle opened without delete sharing.
#include "tools/pack/platform/exclusive_file.h"

#include <system_error>

#include "toolkit/win32/windows_api.h"

namespace varnox::pack {

namespace {

HANDLE AsHandle(std::intptr_t held) { return reinterpret_cast<HANDLE>(held); }

}  // namespace

ExclusiveFile::Creation ExclusiveFile::Create(const std::filesystem::path& path, std::filesystem::path& openAs) {
  // Held without delete sharing: nothing can rename or remove it meanwhile.
  const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    m_failure = std::error_code(static_cast<int>(error), std::system_category());
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? Creation::kTaken : Creation::kFailed;
  }
  m_held = reinterpret_cast<std::intptr_t>(file);
  openAs = path;
  return Creation::kMade;
}

void ExclusiveFile::Release() {
  if (AsHandle(m_held) != INVALID_HANDLE_VALUE) ::CloseHandle(AsHandle(m_held));
  m_held = reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE);
}

}  // namespace varnox::pack
