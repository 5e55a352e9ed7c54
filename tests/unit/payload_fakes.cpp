#include "tests/unit/payload_fakes.h"

#include "tests/unit/fakes.h"

namespace varnox::testing {

namespace {

std::wstring ParentOf(const std::wstring& path) {
  const auto slash = path.find_last_of(L'\\');
  return slash == std::wstring::npos ? L"" : path.substr(0, slash);
}

constexpr std::uint32_t kChildId = 4321;

class FakeChild final : public platform::IChildProcess {
 public:
  FakeChild(FakeLauncher& launcher) : launcher_(launcher) {}
  std::uint32_t ProcessId() const override { return kChildId; }
  bool WaitForExit(std::uint32_t) override {
    ++launcher_.polls;
    return launcher_.polls >= launcher_.script.pollsBeforeExit;
  }
  void WaitForExit() override { launcher_.waitedWithoutLimit = true; }
  std::optional<std::uint32_t> ExitCode(std::uint32_t& error) override {
    if (launcher_.script.exitCodeFails) {
      error = 6;
      return std::nullopt;
    }
    return launcher_.script.exitCode;
  }

 private:
  FakeLauncher& launcher_;
};

}  // namespace

FakeDisk::FakeDisk() { folders = {L"C:", L"C:\\Temp", L"D:"}; }

std::optional<platform::Guid> FakeDisk::NewGuid() {
  if (guidsUsed >= guids.size()) return std::nullopt;
  return guids[guidsUsed++];
}

bool FakeDisk::MakeFolder(const std::wstring& path) {
  if (IsFolder(path) || !IsFolder(ParentOf(path))) return false;
  folders.insert(path);
  return true;
}

bool FakeDisk::MakeFolderTree(const std::wstring& path) {
  if (path.empty() || IsFolder(path)) return false;
  if (!IsFolder(ParentOf(path))) MakeFolderTree(ParentOf(path));
  return MakeFolder(path);
}

bool FakeDisk::ProbeFileCreation(const std::wstring& path) {
  return IsFolder(ParentOf(path)) && unwritableFolders.count(ParentOf(path)) == 0;
}

std::unique_ptr<platform::IOutputFile> FakeDisk::CreateOutputFile(const std::wstring& path) {
  if (!IsFolder(ParentOf(path)) || readOnly.count(path) || unwritableFolders.count(ParentOf(path))) return nullptr;
  std::string& contents = files[path];
  contents.clear();
  return std::make_unique<StringOutputFile>(contents);
}

std::optional<std::vector<platform::DirectoryEntry>> FakeDisk::ListFolder(const std::wstring& path) {
  if (!IsFolder(path)) return std::nullopt;
  std::vector<platform::DirectoryEntry> entries;
  for (const auto& [file, contents] : files) {
    if (ParentOf(file) == path) entries.push_back({file.substr(path.size() + 1), false, false});
  }
  for (const auto& folder : folders) {
    if (ParentOf(folder) == path) entries.push_back({folder.substr(path.size() + 1), true, folderLinks.count(folder) != 0});
  }
  return entries;
}

bool FakeDisk::RemoveFile(const std::wstring& path) {
  if (readOnly.count(path)) return false;
  return files.erase(path) != 0;
}

bool FakeDisk::RemoveFolder(const std::wstring& path) {
  // A link is not an empty folder: this would reach its target.
  if (!IsFolder(path) || folderLinks.count(path)) return false;
  for (const auto& [file, contents] : files) {
    if (ParentOf(file) == path) return false;
  }
  for (const auto& folder : folders) {
    if (ParentOf(folder) == path) return false;
  }
  folders.erase(path);
  return true;
}

bool FakeDisk::RemoveLink(const std::wstring& path) {
  if (!folderLinks.erase(path)) return false;
  folders.erase(path);
  return true;
}

bool FakeDisk::ChangeCurrentDirectory(const std::wstring& path) {
  currentDirectory = path;
  return true;
}

platform::IWorkspaceServices::FileTail FakeDisk::ReadFileTail(const std::wstring& path, std::size_t count,
                                                              std::size_t skip) {
  FileTail tail;
  const auto found = files.find(path);
  if (found == files.end()) {
    tail.openError = 2;
    return tail;
  }
  tail.opened = true;
  tail.size = found->second.size();
  if (found->second.size() < count + skip) return tail;
  const std::string& bytes = found->second;
  tail.bytes = std::vector<std::uint8_t>(bytes.end() - static_cast<std::ptrdiff_t>(count + skip),
                                         bytes.end() - static_cast<std::ptrdiff_t>(skip));
  return tail;
}

std::optional<platform::IResourceSource::Names> FakeResources::EnumerateNames(platform::ModuleHandle,
                                                                              const std::wstring& type) const {
  if (type != L"TOOLKIT" || (toolkit.empty() && namedToolkit == 0)) return std::nullopt;
  Names names;
  for (const auto& [id, bytes] : toolkit) names.ids.push_back(id);
  return names;
}

platform::ResourceBytes FakeResources::Load(platform::ModuleHandle, std::uint32_t id, const std::wstring& type) const {
  if (const auto failure = failing.find(id); failure != failing.end()) return {failure->second, {}};
  const auto found = toolkit.find(id);
  if (type != L"TOOLKIT" || found == toolkit.end()) return {platform::ResourceStep::kNotFound, {}};
  return {platform::ResourceStep::kOk,
          {reinterpret_cast<const std::uint8_t*>(found->second.data()), found->second.size()}};
}

std::unique_ptr<platform::IChildProcess> FakeLauncher::Start(const std::wstring& commandLine) {
  started.push_back(commandLine);
  startDirectories.push_back(disk_.currentDirectory);
  // As the system: an empty program path starts nothing.
  if (script.startFails || commandLine.starts_with(L"\"\"")) return nullptr;
  return std::make_unique<FakeChild>(*this);
}

void FakeLauncher::EnumerateTopLevelWindows(const std::function<bool(const platform::TopLevelWindow&)>& visit) {
  for (const auto& window : otherWindows) {
    if (!visit(window)) return;
  }
  if (script.pollsBeforeWindow >= 0 && polls >= script.pollsBeforeWindow) {
    visit({kChildId, script.windowVisible});
  }
}

}  // namespace varnox::testing
