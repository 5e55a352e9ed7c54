#include "payload/workspace.h"


#include "toolkit/path.h"

namespace varnox::payload {

namespace {

// Used when no new GUID can be had for the workspace.
constexpr platform::Guid kFallbackGuid = {0x3A, 0x6C, 0xEC, 0x66, 0x4A, 0x0B, 0xAB, 0x4C,
                                          0xA2, 0x4A, 0x53, 0xB2, 0xD4, 0x17, 0x6C, 0xD1};
constexpr std::size_t kTargetPathBuffer = 520;
constexpr std::size_t kTreePathBuffer = 265;

void AppendHex(std::wstring& out, std::uint32_t value, int digits) {
  static const wchar_t hex[] = L"0123456789ABCDEF";
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += hex[(value >> shift) & 0xF];
}

}  // namespace

std::wstring FormatGuid(const platform::Guid& g) {
  // Data1, Data2 and Data3 are little-endian numbers; Data4 is bytes.
  std::wstring text = L"{";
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

ResultCode Workspace::ProbeTempFolder(const std::wstring& parent) {
  g_strTempParent = parent;
  log_.LogPrintf(L"Set temp folder '%s'\n", parent);
  files_.MakeFolder(parent);
  const std::optional<platform::Guid> guid = files_.NewGuid();
  const std::wstring name = FormatGuid(guid.value_or(platform::Guid{}));
  const std::optional<std::wstring> probe = toolkit::AppendPath(parent, name);
  if (!probe || !files_.ProbeFileCreation(*probe)) {
    log_.LogPrintf(L"Failed to create temp file '%s'\n", probe.value_or(parent + L"\\" + name));
    return kFail;
  }
  log_.LogPrintf(L"Successfully created temp file '%s'\n", *probe);
  return kOk;
}

std::wstring Workspace::GetWorkspaceFolder() {
  if (!g_strWorkspace.empty()) return g_strWorkspace;
  platform::Guid guid{};
  if (!g_bZeroGuid) {
    log_.LogText(L"Set GUID in folder name\n");
    if (const auto fresh = files_.NewGuid()) {
      guid = *fresh;
    } else {
      log_.LogText(L"Failed to create GUID using predefined\n");
      guid = kFallbackGuid;
    }
  }
  const std::optional<std::wstring> path = toolkit::AppendPath(g_strTempParent, FormatGuid(guid));
  if (!path) {
    log_.LogPrintf(L"Workspace path too long in '%s'\n", g_strTempParent);
    return {};
  }
  g_strWorkspace = *path;
  files_.MakeFolderTree(g_strWorkspace);
  files_.GrantEveryoneReadAndExecute(g_strWorkspace);
  log_.LogPrintf(L"Set the temp folder to be '%s'\n", g_strWorkspace);
  return g_strWorkspace;
}

std::optional<std::wstring> Workspace::GetTargetPath(const CResource& resource) {
  const std::wstring folder = GetWorkspaceFolder();
  if (folder.empty()) return std::nullopt;
  return toolkit::AppendPath(folder, resource.m_strFileName, kTargetPathBuffer);
}

ResultCode Workspace::RemoveWorkspace(const ResourceList& catalogue) {
  for (const auto& resource : catalogue) {
    const std::optional<std::wstring> target = GetTargetPath(*resource);
    if (!target || target->empty()) continue;
    log_.LogPrintf(L"Manual Deletion of '%s'\n", *target);
    files_.RemoveFile(*target);
  }
  const std::wstring folder = GetWorkspaceFolder();
  // The payload ran with the workspace as current directory.
  files_.ChangeCurrentDirectory(L"\\");
  log_.LogPrintf(L"Deletion Folder of '%s'\n", folder);
  if (!folder.empty()) DeleteFolderTree(folder);
  return kOk;
}

void Workspace::DeleteFolderTree(const std::wstring& path) {
  std::wstring prefix = path;
  if (prefix.empty() || prefix.back() != L'\\') prefix += L'\\';
  if (const auto entries = files_.ListFolder(path)) {
    for (const platform::DirectoryEntry& entry : *entries) {
      const std::wstring full = prefix + entry.name;
      if (full.size() + 1 > kTreePathBuffer) {
        log_.LogPrintf(L"Path too long to delete '%s'\n", full);
        continue;
      }
      if (entry.isLink) {
        // Removing the link itself never touches what it points to.
        log_.LogPrintf(L"Deletion link '%s'\n", full);
        files_.RemoveLink(full);
      } else if (entry.isDirectory) {
        log_.LogPrintf(L"Deletion subfolder Folder of '%s'\n", full);
        DeleteFolderTree(full);
      } else {
        log_.LogPrintf(L"Deletion file '%s'\n", full);
        files_.RemoveFile(full);
      }
    }
  }
  log_.LogPrintf(L"Remove Folder '%s'\n", path);
  files_.RemoveFolder(path);
}

}  // namespace varnox::payload
