#include "platform/win32/win32_registry.h"

#include <vector>

#include "toolkit/win32/unique_handle.h"
#include "toolkit/win32/windows_api.h"

namespace varnox::platform {

namespace {

class Win32RegistryKey final : public IRegistryKey {
 public:
  explicit Win32RegistryKey(toolkit::UniqueRegistryKey key) : m_key(std::move(key)) {}

  SystemResult<std::uint32_t> ReadDword(std::wstring_view name) const override {
    const std::wstring valueName(name);
    DWORD value = 0;
    DWORD size = sizeof(value);
    // The type is not checked: the setup keys' numbers are read as they are.
    const LSTATUS status =
        ::RegQueryValueExW(m_key.get(), valueName.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
    if (status != ERROR_SUCCESS) return SystemError{static_cast<std::uint32_t>(status)};
    return std::uint32_t{value};
  }

  SystemResult<std::wstring> ReadString(std::wstring_view name, std::size_t byteLimit) const override {
    const std::wstring valueName(name);
    std::vector<wchar_t> buffer(byteLimit / sizeof(wchar_t) + 1, L'\0');
    DWORD size = static_cast<DWORD>(byteLimit);
    const LSTATUS status = ::RegQueryValueExW(m_key.get(), valueName.c_str(), nullptr, nullptr,
                                              reinterpret_cast<BYTE*>(buffer.data()), &size);
    if (status != ERROR_SUCCESS) return SystemError{static_cast<std::uint32_t>(status)};
    // The stored value need not end in a terminator; the buffer has one more.
    return std::wstring(buffer.data());
  }

 private:
  toolkit::UniqueRegistryKey m_key;
};

}  // namespace

SystemResult<std::unique_ptr<IRegistryKey>> Win32Registry::OpenMachineKey(std::wstring_view path) const {
  const std::wstring keyPath(path);
  toolkit::UniqueRegistryKey key;
  const LSTATUS status = ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ, key.put());
  if (status != ERROR_SUCCESS) return SystemError{static_cast<std::uint32_t>(status)};
  return std::unique_ptr<IRegistryKey>(std::make_unique<Win32RegistryKey>(std::move(key)));
}

}  // namespace varnox::platform
