#include "payload/workspace.h"

#include "payload/workspace_removal.h"
#include "payload/workspace_security.h"
#include "toolkit/path.h"

namespace varnox::payload {

namespace {

// Writes the highest of |digits| hex digits first, with leading zeros: 0x2A in four digits gives
// 002A. Bits above the requested digits are dropped.
void AppendHex(std::wstring& out, std::uint32_t value, int digits) {
  static const wchar_t hex[] = L"0123456789ABCDEF";
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += hex[(value >> shift) & 0xF];
}

}  // namespace

std::wstring FormatGuid(const platform::Guid& g) {
  // Data1, Data2 and Data3 are little-endian numbers; Data4 is bytes.
  std::wstring text = L"{";
  // The top byte is widened to unsigned before its shift, since in an int a value of 0x80 or more
  // would reach the sign bit. Bytes 78 56 34 12 come out as 12345678.
  AppendHex(text, static_cast<std::uint32_t>(g[0] | (g[1] << 8) | (g[2] << 16)) | (std::uint32_t{g[3]} << 24), 8);
  text += L'-';
  AppendHex(text, static_cast<std::uint32_t>(g[4] | (g[5] << 8)), 4);
  text += L'-';
  AppendHex(text, static_cast<std::uint32_t>(g[6] | (g[7] << 8)), 4);
  text += L'-';
  for (int i = 8; i < 10; ++i) AppendHex(text, g[static_cast<std::size_t>(i)], 2);
  text += L'-';
  for (int i = 10; i < 16; ++i) AppendHex(text, g[static_cast<std::size_t>(i)], 2);
  return text + L"}";
}

// The parent is remembered before it is tested, so it stays set even when the probe fails; a later
// call with another folder replaces it.
ResultCode Workspace::ProbeTempFolder(const std::wstring& parent) {
  m_strTempParent = parent;
  m_log.LogPrintf(L"Set temp folder '%s'\n", parent);
  // The result is not looked at: whether the folder was made or was there before, the file probe
  // below decides if it can be used.
  m_files.MakeFolder(parent);
  // Without a fresh GUID two installers could probe with the same name.
  const platform::SystemResult<platform::Guid> guid = m_files.NewGuid();
  if (!guid) {
    m_log.LogText(L"Failed to create a GUID for the temp file\n");
    m_log.LogSystemError(guid.error());
    return kFail;
  }
  const std::wstring name = FormatGuid(*guid);
  const std::optional<std::wstring> probe = toolkit::AppendPath(parent, name);
  if (!probe) {
    m_log.LogPrintf(L"Failed to create temp file '%s'\n", parent + L"\\" + name);
    return kFail;
  }
  if (const platform::SystemStatus probed = m_files.ProbeFileCreation(*probe); !probed) {
    m_log.LogPrintf(L"Failed to create temp file '%s'\n", *probe);
    m_log.LogSystemError(probed.error());
    return kFail;
  }
  m_log.LogPrintf(L"Successfully created temp file '%s'\n", *probe);
  return kOk;
}

std::wstring Workspace::GetWorkspaceFolder() {
  // A refusal is as final as a success: m_strWorkspace is still empty then, and later calls return
  // it without trying again.
  if (!m_strWorkspace.empty() || m_bRefused) return m_strWorkspace;
  platform::Guid guid{};
  if (!m_bZeroGuid) {
    m_log.LogText(L"Set GUID in folder name\n");
    // A fixed name instead would let a second installer share the
    // workspace, and remove it under the first one's payload.
    const auto fresh = m_files.NewGuid();
    if (!fresh) {
      m_log.LogText(L"Failed to create a GUID for the workspace folder\n");
      m_log.LogSystemError(fresh.error());
      m_bRefused = true;
      return {};
    }
    guid = *fresh;
  }
  const std::optional<std::wstring> path = toolkit::AppendPath(m_strTempParent, FormatGuid(guid));
  if (!path) {
    m_log.LogPrintf(L"Workspace path too long in '%s'\n", m_strTempParent);
    m_bRefused = true;
    return {};
  }
  if (!MakeSecure(*path)) {
    m_bRefused = true;
    return {};
  }
  // Held from now on: the removal at the end acts in this very folder.
  auto pin = m_files.PinFolder(*path);
  if (!pin) {
    m_log.LogPrintf(L"Failed to hold the workspace folder '%s'\n", *path);
    m_log.LogSystemError(pin.error());
    m_bRefused = true;
    return {};
  }
  // The pin is stored before the path, so a non-empty m_strWorkspace means that m_pin is held.
  m_pin = std::move(*pin);
  m_strWorkspace = *path;
  m_log.LogPrintf(L"Set the temp folder to be '%s'\n", m_strWorkspace);
  return m_strWorkspace;
}

// Two answers are kept apart: no value in |made| is a failure, while a value of false means the
// folder was there before and has to be made safe.
bool Workspace::MakeSecure(const std::wstring& path) {
  const platform::SystemResult<platform::ProcessIdentity> identity = m_files.CurrentIdentity();
  if (!identity) {
    m_log.LogText(L"Failed to read the installer's own identity\n");
    m_log.LogSystemError(identity.error());
    return false;
  }
  const std::wstring sddl = WorkspaceSecurityDescriptor(*identity);
  const platform::SystemResult<bool> made = m_files.MakeSecureFolder(path, sddl);
  if (!made) {
    m_log.LogPrintf(L"Failed to create the workspace folder '%s'\n", path);
    m_log.LogSystemError(made.error());
    return false;
  }
  // A folder already there may have been planted under a predictable name.
  return *made || MakeExistingFolderSafe(path, sddl);
}

bool Workspace::MakeExistingFolderSafe(const std::wstring& path, const std::wstring& sddl) {
  const platform::SystemResult<platform::PathKind> kind = m_files.KindOf(path);
  if (!kind) {
    m_log.LogPrintf(L"Existing workspace '%s' cannot be examined: refused\n", path);
    m_log.LogSystemError(kind.error());
    return false;
  }
  // Also refuses a name that is missing by now, as when the folder vanished after the attempt to
  // create it.
  if (*kind != platform::PathKind::kFolder) {
    m_log.LogPrintf(L"Existing workspace '%s' is a link or not a folder: refused\n", path);
    return false;
  }
  // Its access list first, so that nobody else can add links meanwhile.
  const platform::SystemStatus secured = m_files.SecureExistingFolder(path, sddl);
  if (!secured) {
    m_log.LogPrintf(L"Failed to secure the existing workspace '%s'\n", path);
    m_log.LogSystemError(secured.error());
    return false;
  }
  if (!RemoveLinksInside(path)) return false;
  m_log.LogPrintf(L"Existing workspace '%s' made safe\n", path);
  return true;
}

// Walks the tree depth first and stops at the first failure, so true means that the whole tree was
// listed and the links found were removed. Ordinary files stay where they are.
bool Workspace::RemoveLinksInside(const std::wstring& folder) {
  const auto entries = m_files.ListFolder(folder);
  if (!entries) {
    m_log.LogPrintf(L"Failed to list '%s'\n", folder);
    m_log.LogSystemError(entries.error());
    return false;
  }
  for (const platform::DirectoryEntry& entry : *entries) {
    const std::wstring full = folder + L"\\" + entry.name;
    // Tested before isDirectory: an entry that is both, such as a link to a folder, must be
    // removed and not descended into, or the walk would leave the workspace.
    if (entry.isLink) {
      m_log.LogPrintf(L"Deletion link '%s'\n", full);
      if (const platform::SystemStatus removed = m_files.RemoveLink(full); !removed) {
        m_log.LogPrintf(L"Failed to remove link '%s': workspace refused\n", full);
        m_log.LogSystemError(removed.error());
        return false;
      }
    } else if (entry.isDirectory && !RemoveLinksInside(full)) {
      return false;
    }
  }
  return true;
}

// Expects a relative name of the kind PayloadNameProblem accepts. Checks each level before going
// below it: "bin\x64\a.dll" looks at bin, then bin\x64, then the whole name.
ResultCode Workspace::MakeFoldersFor(const CResource& resource) {
  const std::wstring root = GetWorkspaceFolder();
  if (root.empty()) return kFail;
  const std::wstring_view name = resource.m_strFileName;
  for (std::size_t slash = name.find(L'\\');; slash = name.find(L'\\', slash + 1)) {
    const std::wstring path = root + L"\\" + std::wstring(name.substr(0, slash));
    const platform::SystemResult<platform::PathKind> kind = m_files.KindOf(path);
    const bool isFile = slash == std::wstring_view::npos;
    // A file where a folder is needed stops the walk, but at the last element an existing file is
    // accepted. A path whose kind cannot be read counts as refused.
    if (!kind || *kind == platform::PathKind::kLink || (!isFile && *kind == platform::PathKind::kFile)) {
      m_log.LogPrintf(L"Refusing to write through '%s'\n", path);
      if (!kind) m_log.LogSystemError(kind.error());
      return kFail;
    }
    // The last element is only checked, not created. Returning here also keeps the loop from
    // searching on from npos + 1.
    if (isFile) return kOk;
    if (*kind == platform::PathKind::kMissing) {
      if (const platform::SystemStatus made = m_files.MakeFolder(path); !made) {
        m_log.LogPrintf(L"Failed to create folder '%s'\n", path);
        m_log.LogSystemError(made.error());
        return kFail;
      }
    }
  }
}

// May itself create the workspace, when it is the first to ask for it. The capacity counts the
// terminator: a 139-character folder, a separator and a 119-character name make 259, which just
// fits in 260.
std::optional<std::wstring> Workspace::GetTargetPath(const CResource& resource) {
  const std::wstring folder = GetWorkspaceFolder();
  if (folder.empty()) return std::nullopt;
  return toolkit::AppendPath(folder, resource.m_strFileName, kTargetPathCapacity);
}

void Workspace::RemoveWorkspace(const ResourceList& catalogue, toolkit::RetryBudget& inUseWait,
                                const RemovalTimeLimit& timeLimit) {
  WorkspaceRemoval removal(m_files, m_log, timeLimit);
  const std::wstring folder = GetWorkspaceFolder();
  for (const auto& resource : catalogue) {
    const std::wstring& target = resource->m_strTargetPath;
    if (target.empty()) continue;
    m_log.LogPrintf(L"Manual Deletion of '%s'\n", target);
    // The manifest's own record names the workspace folder itself, which
    // the tree removal below takes care of.
    if (resource->m_strFileName.empty() || !m_pin) continue;
    removal.RemoveFileInside(folder, *m_pin, target);
  }
  // The payload ran with the workspace as current directory.
  m_files.ChangeCurrentDirectory(L"\\");
  m_log.LogPrintf(L"Deletion Folder of '%s'\n", folder);
  if (folder.empty() || !m_pin) return;
  removal.RemoveTree(folder, *m_pin, inUseWait);
}

}  // namespace varnox::payload
