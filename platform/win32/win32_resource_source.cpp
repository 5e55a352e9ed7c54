#include "platform/win32/win32_resource_source.h"

#include "toolkit/win32/windows_api.h"

namespace varnox::platform {

namespace {

HMODULE ToModule(ModuleHandle module) { return static_cast<HMODULE>(const_cast<void*>(module)); }

// Returning TRUE keeps the enumeration going. Names that are strings are skipped, since the list
// holds integer ids only.
BOOL CALLBACK AddName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR parameter) {
  auto* ids = reinterpret_cast<std::vector<std::uint32_t>*>(parameter);
  if (IS_INTRESOURCE(name)) ids->push_back(LOWORD(reinterpret_cast<ULONG_PTR>(name)));
  return TRUE;
}

}  // namespace

ModuleHandle Win32ResourceSource::Module() const { return ::GetModuleHandleW(nullptr); }

SystemResult<std::vector<std::uint32_t>> Win32ResourceSource::EnumerateNames(ModuleHandle module,
                                                                            const std::wstring& type) const {
  std::vector<std::uint32_t> ids;
  // A module without resources of this type is an error here, not an empty list.
  if (!::EnumResourceNamesW(ToModule(module), type.c_str(), &AddName, reinterpret_cast<LONG_PTR>(&ids))) {
    return SystemError{::GetLastError()};
  }
  return ids;
}

ResourceBytes Win32ResourceSource::Load(ModuleHandle module, std::uint32_t id, const std::wstring& type) const {
  const HMODULE handle = ToModule(module);
  const HRSRC found = ::FindResourceW(handle, MAKEINTRESOURCEW(id), type.c_str());
  if (!found) return {ResourceStep::kNotFound, ::GetLastError(), {}, {}};
  const HGLOBAL loaded = ::LoadResource(handle, found);
  if (!loaded) return {ResourceStep::kLoadFailed, ::GetLastError(), {}, {}};
  const void* data = ::LockResource(loaded);
  if (!data) return {ResourceStep::kLockFailed, ::GetLastError(), {}, {}};
  ResourceBytes bytes{ResourceStep::kOk, 0, {static_cast<const std::uint8_t*>(data), ::SizeofResource(handle, found)}, {}};
  // Only the running executable's own resources are in the file held open.
  if (handle == ::GetModuleHandleW(nullptr)) {
    const auto rva = static_cast<std::uint32_t>(bytes.bytes.data() - reinterpret_cast<const std::uint8_t*>(handle));
    bytes.fileOffset = m_moduleFile.FileOffsetOf(rva, static_cast<std::uint32_t>(bytes.bytes.size()));
  }
  return bytes;
}

SystemResult<std::size_t> Win32ResourceSource::ReadModuleFile(std::uint64_t offset,
                                                              std::span<std::uint8_t> into) const {
  return m_moduleFile.ReadAt(offset, into);
}

}  // namespace varnox::platform
