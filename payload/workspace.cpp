#include "payload/workspace.h"

#include "toolkit/path.h"

namespace varnox::payload {

namespace {

// Used when no new GUID can be had for the workspace.
constexpr platform::Guid kFallbackGuid = {0x3A, 0x6C, 0xEC, 0x66, 0x4A, 0x0B, 0xAB, 0x4C,
                                          0xA2, 0x4A, 0x53, 0xB2, 0xD4, 0x17, 0x6C, 0xD1};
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
  m_strTempParent = parent;
  m_log.LogPrintf(L"Set temp folder '%s'\n", parent);
  m_files.MakeFolder(parent);
  const platform::SystemResult<platform::Guid> guid = m_files.NewGuid();
  const std::wstring name = FormatGuid(guid.value_or(platform::Guid{}));
  const std::optional<std::wstring> probe = toolkit::AppendPath(parent, name);
  if (!probe || !m_files.ProbeFileCreation(*probe)) {
    m_log.LogPrintf(L"Failed to create temp file '%s'\n", probe.value_or(parent + L"\\" + name));
    return kFail;
  }
  m_log.LogPrintf(L"Successfully created temp file '%s'\n", *probe);
  return kOk;
}

std::wstring Workspace::GetWorkspaceFolder() {
  if (!m_strWorkspace.empty()) return m_strWorkspace;
  platform::Guid guid{};
  if (!m_bZeroGuid) {
    m_log.LogText(L"Set GUID in folder name\n");
    if (const auto fresh = m_files.NewGuid()) {
      guid = *fresh;
    } else {
      m_log.LogText(L"Failed to create GUID using predefined\n");
      guid = kFallbackGuid;
    }
  }
  const std::optional<std::wstring> path = toolkit::AppendPath(m_strTempParent, FormatGuid(guid));
  if (!path) {
    m_log.LogPrintf(L"Workspace path too long in '%s'\n", m_strTempParent);
    return {};
  }
  m_strWorkspace = *path;
  m_files.MakeFolderTree(m_strWorkspace);
  m_files.GrantEveryoneReadAndExecute(m_strWorkspace);
  m_log.LogPrintf(L"Set the temp folder to be '%s'\n", m_strWorkspace);
  return m_strWorkspace;
}

std::optional<std::wstring> Workspace::GetTargetPath(const CResource& resource) {
  const std::wstring folder = GetWorkspaceFolder();
  if (folder.empty()) return std::nullopt;
  return toolkit::AppendPath(folder, resource.m_strFileName, kTargetPathCapacity);
}

ResultCode Workspace::RemoveWorkspace(const ResourceList& catalogue) {
  for (const auto& resource : catalogue) {
    const std::optional<std::wstring> target = GetTargetPath(*resource);
    if (!target || target->empty()) continue;
    m_log.LogPrintf(L"Manual Deletion of '%s'\n", *target);
    m_files.RemoveFile(*target);
  }
  const std::wstring folder = GetWorkspaceFolder();
  // The payload ran with the workspace as current directory.
  m_files.ChangeCurrentDirectory(L"\\");
  m_log.LogPrintf(L"Deletion Folder of '%s'\n", folder);
  if (!folder.empty()) DeleteFolderTree(folder);
  return kOk;
}

void Workspace::DeleteFolderTree(const std::wstring& path) {
  std::wstring prefix = path;
  if (prefix.empty() || prefix.back() != L'\\') prefix += L'\\';
  if (const auto entries = m_files.ListFolder(path)) {
    for (const platform::DirectoryEntry& entry : *entries) {
      const std::wstring full = prefix + entry.name;
      if (full.size() + 1 > kTreePathBuffer) {
        m_log.LogPrintf(L"Path too long to delete '%s'\n", full);
        continue;
      }
      if (entry.isLink) {
        // Removing the link itself never touches what it points to.
        m_log.LogPrintf(L"Deletion link '%s'\n", full);
        m_files.RemoveLink(full);
      } else if (entry.isDirectory) {
        m_log.LogPrintf(L"Deletion subfolder Folder of '%s'\n", full);
        DeleteFolderTree(full);
      } else {
        m_log.LogPrintf(L"Deletion file '%s'\n", full);
        m_files.RemoveFile(full);
      }
    }
  }
  m_log.LogPrintf(L"Remove Folder '%s'\n", path);
  m_files.RemoveFolder(path);
}

}  // namespace varnox::payload
