#include "payload/workspace_security.h"

#include <array>
#include <string_view>

namespace varnox::payload {

namespace {

// SYSTEM, Administrators, and the account that owns the system's own files.
constexpr std::array<std::wstring_view, 3> kAdministrativeSids = {
    L"S-1-5-18", L"S-1-5-32-544", L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464"};

// Rights that let their holder take a folder, or what is in it, off its
// path: DELETE, WRITE_DAC, WRITE_OWNER, GENERIC_ALL, FILE_DELETE_CHILD.
constexpr std::uint32_t kReplacingRights = 0x00010000 | 0x00040000 | 0x00080000 | 0x10000000 | 0x00000040;

bool IsAdministrative(std::wstring_view sid) {
  for (const std::wstring_view known : kAdministrativeSids) {
    if (sid == known) return true;
  }
  return false;
}

// |path| and every folder above it, up to its drive's root or its share.
std::vector<std::wstring> FolderAndAncestors(std::wstring path) {
  while (path.size() > 3 && path.back() == L'\\') path.pop_back();
  std::vector<std::wstring> chain;
  for (;;) {
    chain.push_back(path);
    const auto slash = path.find_last_of(L'\\');
    if (slash == std::wstring::npos) break;
    std::wstring parent = path.substr(0, slash);
    if (parent.size() == 2 && parent[1] == L':') {
      if (path.size() > 3) chain.push_back(parent + L'\\');
      break;
    }
    // "\\server\share" is as high as a share goes.
    if (parent.starts_with(L"\\\\") && parent.find(L'\\', 2) == std::wstring::npos) break;
    if (parent.empty()) break;
    path = std::move(parent);
  }
  return chain;
}

}  // namespace

bool OnlyAdministratorsCanReplace(platform::IFolderSecurity& files, const std::wstring& folder) {
  for (const std::wstring& path : FolderAndAncestors(folder)) {
    const platform::SystemResult<platform::FolderAccess> access = files.ReadFolderAccess(path);
    // What cannot be read cannot be trusted; an owner may rewrite the list.
    if (!access || !IsAdministrative(access->ownerSid)) return false;
    for (const platform::AccessGrant& grant : access->grants) {
      if ((grant.mask & kReplacingRights) != 0 && !IsAdministrative(grant.sid)) return false;
    }
  }
  return true;
}

std::wstring WorkspaceSecurityDescriptor(const platform::ProcessIdentity& identity) {
  // OICI: inherited by files and sub-folders; FA full control; FRFX read
  // and execute.
  std::wstring sddl = L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FRFX;;;WD)";
  if (!identity.elevated) sddl += L"(A;OICI;FA;;;" + identity.userSid + L")";
  return sddl;
}

}  // namespace varnox::payload
