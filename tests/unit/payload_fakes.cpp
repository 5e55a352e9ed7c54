/*
 * Plays the disk, the module's resources and the process launcher from maps, sets and scripted
 * failures held in memory, so that code written against the platform interfaces runs without
 * touching the system. Many disk calls first resolve a path through the folder links and then look
 * the result up; refusals come back as system error codes. A pinned folder holds a number instead
 * of a path, and the disk turns that number into the folder's present place, even after a move.
 * The launcher and its child share one count of polls, which decides both when the child exits and
 * when its window appears.
 */
#include "tests/unit/payload_fakes.h"

#include <algorithm>

#include "tests/unit/fakes.h"

namespace varnox::testing {

namespace {

// Works on the text alone: "C:\Temp\a" gives "C:\Temp". A name without a backslash, such as "C:",
// has an empty parent.
std::wstring ParentOf(const std::wstring& path) {
  const auto slash = path.find_last_of(L'\\');
  return slash == std::wstring::npos ? L"" : path.substr(0, slash);
}

// Both the child and its window report this id, so a caller can match one to the other.
constexpr std::uint32_t kChildId = 4321;

// The system's codes for the failures the fake disk can show.
constexpr std::uint32_t kFileNotFound = 2;
constexpr std::uint32_t kPathNotFound = 3;
constexpr std::uint32_t kAccessDenied = 5;
constexpr std::uint32_t kSharingViolation = 32;
constexpr std::uint32_t kInvalidHandle = 6;
constexpr std::uint32_t kAlreadyExists = 183;
constexpr std::uint32_t kDirectoryNotEmpty = 145;
constexpr std::uint32_t kNotAReparsePoint = 4390;
constexpr std::uint32_t kReparsePointEncountered = 4395;
constexpr std::uint32_t kDirectory = 267;  // ERROR_DIRECTORY
constexpr std::uint32_t kResourceTypeNotFound = 1813;
constexpr std::uint32_t kCrcError = 23;
constexpr std::uint32_t kResourceDataNotFound = 1812;
constexpr std::uint32_t kResourceNameNotFound = 1814;
constexpr std::uint32_t kNotEnoughMemory = 8;
constexpr std::uint32_t kGuidsExhausted = 0x80004005;

platform::SystemStatus Failed(std::uint32_t code) { return platform::SystemError{code}; }

// Keeps no state of its own: polls and script live in the launcher, which must outlive the child.
// A test can therefore change the script after the start.
class FakeChild final : public platform::IChildProcess {
 public:
  FakeChild(FakeLauncher& launcher) : m_launcher(launcher) {}
  std::uint32_t ProcessId() const override { return kChildId; }
  // The time limit is ignored and no time passes; each call counts as one poll, failed ones
  // included. With pollsBeforeExit at 3 and a count starting from 0, the first two calls answer
  // false and the third true.
  platform::SystemResult<bool> WaitForExit(std::uint32_t) override {
    ++m_launcher.polls;
    if (m_launcher.script.waitFails) return platform::SystemError{kInvalidHandle};
    return m_launcher.polls >= m_launcher.script.pollsBeforeExit;
  }
  // Returns at once and leaves only a mark, so a test can tell that the caller waited without a
  // limit.
  platform::SystemStatus WaitForExit() override {
    m_launcher.waitedWithoutLimit = true;
    return {};
  }
  // Adds to the same count as the wait with a limit, so calls to either bring the exit nearer.
  platform::SystemResult<bool> WaitForExitOrInput() override {
    ++m_launcher.polls;
    if (m_launcher.script.waitFails) return platform::SystemError{kInvalidHandle};
    return m_launcher.polls >= m_launcher.script.pollsBeforeExit;
  }
  // The scripted code is given whether or not the polls have reached the exit.
  platform::SystemResult<std::uint32_t> ExitCode() override {
    if (m_launcher.script.exitCodeFails) return platform::SystemError{kInvalidHandle};
    return m_launcher.script.exitCode;
  }

 private:
  FakeLauncher& m_launcher;
};

}  // namespace

// The drives are entries like other folders, because MakeFolder refuses a path whose parent is not
// in the set: "D:\x" can be made, "E:\x" cannot.
FakeDisk::FakeDisk() { folders = {L"C:", L"C:\\Temp", L"D:"}; }

// Hands out the test's list in order and fails once it is used up: with two entries the third call
// is an error.
platform::SystemResult<platform::Guid> FakeDisk::NewGuid() {
  if (guidsUsed >= guids.size()) return platform::SystemError{kGuidsExhausted};
  return guids[guidsUsed++];
}

// The last name is not followed, so a link already at that place counts as existing. That check
// comes before those on the parent, so an existing folder is reported as such even where the
// parent is unwritable.
platform::SystemStatus FakeDisk::MakeFolder(const std::wstring& given) {
  const std::wstring path = Resolve(given, false);
  if (IsFolder(path)) return Failed(kAlreadyExists);
  if (!IsFolder(ParentOf(path))) return Failed(kPathNotFound);
  if (unwritableFolders.count(ParentOf(path))) return Failed(kAccessDenied);
  folders.insert(path);
  return {};
}

// False means that a folder or file is already there, which is an answer and not an error. The
// descriptor is recorded only once the folder has been made.
platform::SystemResult<bool> FakeDisk::MakeSecureFolder(const std::wstring& path, const std::wstring& sddl) {
  if (IsFolder(path) || files.count(path)) return false;
  if (const platform::SystemStatus made = MakeFolder(path); !made) return platform::SystemError{made.error()};
  secured[path] = sddl;
  return true;
}

platform::SystemStatus FakeDisk::SecureExistingFolder(const std::wstring& path, const std::wstring& sddl) {
  if (!IsFolder(path)) return Failed(kFileNotFound);
  if (securityFails) return Failed(kAccessDenied);
  secured[path] = sddl;
  return {};
}

platform::SystemResult<platform::PathKind> FakeDisk::KindOf(const std::wstring& given) {
  const std::wstring path = Resolve(given, false);
  // Asked before IsFolder, because a folder link is also kept in folders and would otherwise pass
  // for a plain folder.
  if (folderLinks.count(path)) return platform::PathKind::kLink;
  if (IsFolder(path)) return platform::PathKind::kFolder;
  if (files.count(path)) return platform::PathKind::kFile;
  return platform::PathKind::kMissing;
}

// Checks the parent as a real creation would, but adds no file.
platform::SystemStatus FakeDisk::ProbeFileCreation(const std::wstring& path) {
  if (!IsFolder(ParentOf(path))) return Failed(kPathNotFound);
  if (unwritableFolders.count(ParentOf(path))) return Failed(kAccessDenied);
  return {};
}

// The last name is followed too, so writing through a folder link lands at its target.
platform::SystemResult<std::unique_ptr<platform::IOutputFile>> FakeDisk::CreateOutputFile(const std::wstring& given) {
  const std::wstring path = Resolve(given);
  if (!IsFolder(ParentOf(path))) return platform::SystemError{kPathNotFound};
  if (readOnly.count(path) || unwritableFolders.count(ParentOf(path))) return platform::SystemError{kAccessDenied};
  // The entry is made, or an existing one emptied, on opening: old contents are gone even if
  // nothing is written afterwards.
  std::string& contents = files[path];
  contents.clear();
  return std::unique_ptr<platform::IOutputFile>(std::make_unique<StringOutputFile>(contents, &bytesFree, &beforeWrite));
}

// Takes a resolved path without a trailing backslash, since size() + 1 cuts off the folder and one
// separator: "C:\Temp\a.txt" in "C:\Temp" gives "a.txt". Only direct children are listed: files,
// then file links, then folders.
std::vector<platform::DirectoryEntry> FakeDisk::EntriesOf(const std::wstring& path) const {
  std::vector<platform::DirectoryEntry> entries;
  for (const auto& [file, contents] : files) {
    if (ParentOf(file) == path) entries.push_back({file.substr(path.size() + 1), false, false, readOnly.count(file) != 0});
  }
  // Listed just like a plain writable file; KindOfChild is what tells a file link apart.
  for (const auto& [link, target] : fileLinks) {
    if (ParentOf(link) == path) entries.push_back({link.substr(path.size() + 1), false, false, false});
  }
  for (const auto& folder : folders) {
    if (ParentOf(folder) == path) entries.push_back({folder.substr(path.size() + 1), true, folderLinks.count(folder) != 0});
  }
  return entries;
}

platform::SystemResult<std::vector<platform::DirectoryEntry>> FakeDisk::ListFolder(const std::wstring& given) {
  const std::wstring path = Resolve(given);
  if (!IsFolder(path)) return platform::SystemError{kPathNotFound};
  return EntriesOf(path);
}

// Only the parent is resolved, so the entry itself is removed and not what it links to. The name
// is cut with its backslash and can be appended directly: with "C:\l" linked to "D:\t", "C:\l\a"
// becomes "D:\t\a".
platform::SystemStatus FakeDisk::RemoveFile(const std::wstring& given) {
  const std::wstring folder = Resolve(ParentOf(given));
  if (!IsFolder(folder)) return Failed(kPathNotFound);
  return RemoveEntry(folder + given.substr(given.find_last_of(L'\\')));
}

// Shared by RemoveFile and a pinned folder's RemoveChild; the path must already be resolved.
platform::SystemStatus FakeDisk::RemoveEntry(const std::wstring& path) {
  // Runs ahead of the checks, so a test can change the disk between the caller's look and the
  // removal.
  if (beforeRemoval) beforeRemoval(path);
  if (fileLinks.count(path)) return Failed(kReparsePointEncountered);
  // Must come before the folder check below, as links are in folders too. Both entries go, while
  // the target and its contents stay.
  if (folderLinks.count(path)) {
    if (linksThatStay.count(path)) return Failed(kAccessDenied);
    folderLinks.erase(path);
    folders.erase(path);
    return {};
  }
  // Held up to, but not at, the given time: with 100 the removal is refused at 99 and goes on at
  // 100.
  if (heldUntil.count(path) && heldUntil.at(path) > now) return Failed(kSharingViolation);
  if (readOnly.count(path)) return Failed(kAccessDenied);
  // As the system answers for a folder.
  if (IsFolder(path)) return Failed(kAccessDenied);
  if (files.erase(path) == 0) return Failed(kFileNotFound);
  return {};
}

platform::SystemStatus FakeDisk::RemoveFolder(const std::wstring& given) {
  return RemoveResolvedFolder(Resolve(given, false));
}

// Also reached from a pinned folder's Remove, which has the path at hand. A hold is checked before
// emptiness, so a held folder with files in it reports the sharing violation.
platform::SystemStatus FakeDisk::RemoveResolvedFolder(const std::wstring& path) {
  if (beforeRemoval) beforeRemoval(path);
  // A link is not an empty folder: this would reach its target.
  if (!IsFolder(path)) return Failed(kFileNotFound);
  if (heldUntil.count(path) && heldUntil.at(path) > now) return Failed(kSharingViolation);
  if (folderLinks.count(path)) return Failed(kAccessDenied);
  // Files, folders and file links are kept apart, so each has to be searched for a direct child.
  for (const auto& [file, contents] : files) {
    if (ParentOf(file) == path) return Failed(kDirectoryNotEmpty);
  }
  for (const auto& folder : folders) {
    if (ParentOf(folder) == path) return Failed(kDirectoryNotEmpty);
  }
  for (const auto& [link, target] : fileLinks) {
    if (ParentOf(link) == path) return Failed(kDirectoryNotEmpty);
  }
  // The folder's number stays behind, but PathOfFolder finds no place for it while the path is
  // absent from folders.
  folders.erase(path);
  return {};
}

// Removes the link and never its target. A plain folder or a missing path is answered as not being
// a reparse point.
platform::SystemStatus FakeDisk::RemoveLink(const std::wstring& path) {
  if (linksThatStay.count(path)) return Failed(kAccessDenied);
  if (!folderLinks.erase(path)) return Failed(kNotAReparsePoint);
  folders.erase(path);
  return {};
}

// The request is only noted; the disk itself stays as it is.
platform::SystemStatus FakeDisk::RemoveAtRestart(const std::wstring& path) {
  if (!identity.elevated) return Failed(kAccessDenied);  // the registry key is the administrators'
  removedAtRestart.push_back(path);
  return {};
}

// Accepts a path without looking it up. FakeLauncher::Start notes this value, so a test can see
// where a program was started.
platform::SystemStatus FakeDisk::ChangeCurrentDirectory(const std::wstring& path) {
  currentDirectory = path;
  return {};
}

namespace {

// Reaches what is in it by the folder's number, wherever it is now, one
// name at a time.
class FakePinnedFolder final : public platform::IPinnedFolder {
 public:
  FakePinnedFolder(FakeDisk& disk, std::uint64_t number) : m_disk(disk), m_number(number) {}
  // The path may lead through links, but its last name must be a real folder with the same number.
  // Once the folder has been moved, a new one made at the old path gets another number and is not
  // taken for it.
  bool IsAt(const std::wstring& path) override {
    const auto kind = m_disk.KindOf(path);
    if (!kind || *kind != platform::PathKind::kFolder) return false;
    return m_disk.FolderNumber(m_disk.Resolve(path)) == m_number;
  }
  platform::SystemResult<std::vector<platform::DirectoryEntry>> List() override {
    const std::wstring here = m_disk.PathOfFolder(m_number);
    // An empty path means that the folder held is no longer on the disk.
    if (here.empty()) return platform::SystemError{kFileNotFound};
    return m_disk.EntriesOf(here);
  }
  // Links are refused here, so walking down by pins does not leave the tree. A file gets the same
  // code as a link; a missing name gets its own.
  platform::SystemResult<std::unique_ptr<platform::IPinnedFolder>> PinChild(
      const platform::DirectoryEntry& entry) override {
    const std::wstring child = Child(entry.name);
    if (!m_disk.IsFolder(child)) return platform::SystemError{m_disk.files.count(child) ? kDirectory : kFileNotFound};
    if (m_disk.folderLinks.count(child)) return platform::SystemError{kDirectory};
    return std::unique_ptr<platform::IPinnedFolder>(std::make_unique<FakePinnedFolder>(m_disk, m_disk.FolderNumber(child)));
  }
  platform::SystemResult<platform::PathKind> KindOfChild(const std::wstring& name) override {
    const std::wstring child = Child(name);
    if (m_disk.folderLinks.count(child) || m_disk.fileLinks.count(child)) return platform::PathKind::kLink;
    if (m_disk.IsFolder(child)) return platform::PathKind::kFolder;
    if (m_disk.files.count(child)) return platform::PathKind::kFile;
    return platform::PathKind::kMissing;
  }
  platform::SystemStatus RemoveChild(const std::wstring& name) override { return m_disk.RemoveEntry(Child(name)); }
  platform::SystemStatus Remove() override {
    const std::wstring here = m_disk.PathOfFolder(m_number);
    if (here.empty()) return Failed(kFileNotFound);
    return m_disk.RemoveResolvedFolder(here);
  }

 private:
  // One name looked up in the folder held.
  std::wstring Child(const std::wstring& name) {
    // One look-up however deep the folder is, whereas Resolve counts each name: four for
    // "C:\Temp\a\b". A test can tell from the sum which way was used.
    ++m_disk.namesLookedUp;
    return m_disk.PathOfFolder(m_number) + L"\\" + name;
  }

  FakeDisk& m_disk;
  std::uint64_t m_number;
};

}  // namespace

// Builds the path name by name and swaps in a link's target as soon as the part so far is a link,
// so later names continue from there. With followLast false the last name stays as given, for
// callers that mean the link itself. The links must not form a circle, as the inner loop ends only
// at a path that is no link.
std::wstring FakeDisk::Resolve(const std::wstring& path, bool followLast) const {
  std::wstring resolved;
  std::size_t start = 0;
  while (start <= path.size()) {
    const auto slash = path.find(L'\\', start);
    const bool last = slash == std::wstring::npos;
    ++namesLookedUp;
    resolved += (resolved.empty() ? L"" : L"\\") + path.substr(start, last ? std::wstring::npos : slash - start);
    if (!last || followLast) {
      // A link to a link is followed on.
      for (auto link = folderLinks.find(resolved); link != folderLinks.end(); link = folderLinks.find(resolved)) {
        resolved = link->second;
      }
    }
    if (last) break;
    start = slash + 1;
  }
  return resolved;
}

// Numbers a folder when first asked. A path already known keeps its number, since emplace does not
// overwrite, and the counter moves on only for a new one.
std::uint64_t FakeDisk::FolderNumber(const std::wstring& path) {
  const auto [found, added] = folderNumbers.emplace(path, nextFolderNumber);
  if (added) ++nextFolderNumber;
  return found->second;
}

// The path must still be a real folder: if it was removed, or a link now stands in its place, the
// answer is empty.
std::wstring FakeDisk::PathOfFolder(std::uint64_t number) const {
  for (const auto& [path, numbered] : folderNumbers) {
    if (numbered == number && folders.count(path) && !folderLinks.count(path)) return path;
  }
  return L"";
}

// Files, folders and numbers are rebuilt under their new paths, because map keys cannot be changed
// in place. A number follows its folder, which is how a pinned folder survives the move.
void FakeDisk::MoveFolder(const std::wstring& from, const std::wstring& to) {
  // The backslash in the prefix keeps neighbours out: moving "C:\Temp" must not take "C:\Temp2"
  // along.
  auto moved = [&](const std::wstring& path) { return path == from || path.starts_with(from + L"\\"); };
  auto renamed = [&](const std::wstring& path) { return to + path.substr(from.size()); };
  std::map<std::wstring, std::string> newFiles;
  for (auto& [path, contents] : files) newFiles[moved(path) ? renamed(path) : path] = std::move(contents);
  files = std::move(newFiles);
  std::set<std::wstring> newFolders;
  std::map<std::wstring, std::uint64_t> newNumbers;
  for (const auto& folder : folders) {
    // Also numbers folders not asked about before. Paths no longer in folders are not carried
    // over, so one made there later starts with a fresh number.
    const std::uint64_t number = FolderNumber(folder);
    const std::wstring renamedFolder = moved(folder) ? renamed(folder) : folder;
    newFolders.insert(renamedFolder);
    newNumbers[renamedFolder] = number;
  }
  folders = std::move(newFolders);
  folderNumbers = std::move(newNumbers);
}

// Links higher up are followed, but a link as the last name is refused with the same code as a
// file.
platform::SystemResult<std::unique_ptr<platform::IPinnedFolder>> FakeDisk::PinFolder(const std::wstring& path) {
  const auto kind = KindOf(path);
  if (!kind || *kind == platform::PathKind::kMissing) return platform::SystemError{kFileNotFound};
  if (*kind != platform::PathKind::kFolder) return platform::SystemError{kAccessDenied};
  return std::unique_ptr<platform::IPinnedFolder>(
      std::make_unique<FakePinnedFolder>(*this, FolderNumber(Resolve(path))));
}

// A path without an entry in folderAccess, even one not on the disk, gets this fixed answer, so a
// test states only the access it is about.
platform::SystemResult<platform::FolderAccess> FakeDisk::ReadFolderAccess(const std::wstring& path) {
  if (const auto found = folderAccess.find(path); found != folderAccess.end()) return found->second;
  return platform::FolderAccess{L"S-1-5-32-544", {{L"S-1-5-32-544", 0x1F01FF}, {L"S-1-5-32-545", 0x1200A9}}};
}

// Gives count bytes that end skip bytes before the end: for 100 bytes, a count of 8 and a skip of
// 4, those at 88 to 95.
platform::SystemResult<platform::FileTail> FakeDisk::ReadFileTail(const std::wstring& path, std::size_t count,
                                                                  std::size_t skip) {
  const auto found = files.find(path);
  if (found == files.end()) return platform::SystemError{kFileNotFound};
  platform::FileTail tail;
  tail.size = found->second.size();
  // A failed read is still a successful result: the size is known and the error travels inside the
  // tail.
  if (unreadableTails.count(path)) {
    tail.readError = kCrcError;
    return tail;
  }
  // Too short a file is no error either; the caller gets the size and no bytes.
  if (found->second.size() < count + skip) return tail;
  const std::string& bytes = found->second;
  tail.bytes = std::vector<std::uint8_t>(bytes.end() - static_cast<std::ptrdiff_t>(count + skip),
                                         bytes.end() - static_cast<std::ptrdiff_t>(skip));
  return tail;
}

platform::SystemResult<std::vector<std::uint32_t>> FakeResources::EnumerateNames(platform::ModuleHandle,
                                                                                 const std::wstring& type) const {
  // With only namedToolkit set the type exists but has no numbered entries, so the list can come
  // back empty without an error.
  if (type != L"TOOLKIT" || (toolkit.empty() && namedToolkit == 0)) return platform::SystemError{kResourceTypeNotFound};
  // Replaces the ascending order of the map, for tests in which the order matters.
  if (!listingOrder.empty()) return listingOrder;
  std::vector<std::uint32_t> ids;
  for (const auto& [id, bytes] : toolkit) ids.push_back(id);
  return ids;
}

platform::ResourceBytes FakeResources::Load(platform::ModuleHandle, std::uint32_t id, const std::wstring& type) const {
  // Goes by id alone and before the type is looked at, so a scripted failure hits that id under
  // every type.
  if (const auto failure = failing.find(id); failure != failing.end()) {
    const std::uint32_t code = failure->second == platform::ResourceStep::kNotFound     ? kResourceNameNotFound
                               : failure->second == platform::ResourceStep::kLoadFailed ? kResourceDataNotFound
                                                                                        : kNotEnoughMemory;
    return {failure->second, code, {}, {}};
  }
  const std::map<std::uint32_t, std::string>& resources = type == L"TOOLKITZ"       ? compressed
                                                          : type == L"DOTNETREDIST" ? redistributable
                                                                                    : toolkit;
  const auto found = resources.find(id);
  // An unknown type has fallen through to toolkit above, so it must be turned away here even when
  // the id exists there.
  if ((type != L"TOOLKIT" && type != L"TOOLKITZ" && type != L"DOTNETREDIST") || found == resources.end()) {
    return {platform::ResourceStep::kNotFound, kResourceNameNotFound, {}, {}};
  }
  platform::ResourceBytes bytes{platform::ResourceStep::kOk, 0,
                                {reinterpret_cast<const std::uint8_t*>(found->second.data()), found->second.size()},
                                {}};
  // Offsets are kept by id only; the type check keeps a compressed resource with the same id from
  // getting one.
  if (const auto offset = fileOffsets.find(id); offset != fileOffsets.end() && type == L"TOOLKIT") {
    bytes.fileOffset = offset->second;
  }
  return bytes;
}

// Counts each call, failed ones too. A read fails only if it starts at or past readsFailFrom;
// starting at or past the end gives zero bytes and no error.
platform::SystemResult<std::size_t> FakeResources::ReadModuleFile(std::uint64_t offset,
                                                                  std::span<std::uint8_t> into) const {
  ++reads;
  if (offset >= readsFailFrom) return platform::SystemError{kCrcError};
  if (offset >= moduleFile.size()) return std::size_t{0};
  // May be shorter than asked, so callers have to loop: at offset 90 of 100 bytes, with 64 wanted
  // and 16 allowed per read, 10 are given.
  const std::size_t count = std::min({into.size(), mostBytesPerRead, moduleFile.size() - offset});
  std::copy_n(moduleFile.data() + offset, count, into.data());
  return count;
}

platform::SystemResult<std::unique_ptr<platform::IChildProcess>> FakeLauncher::Start(const std::wstring& commandLine) {
  // Noted before the refusals below, so failed attempts can be counted as well.
  started.push_back(commandLine);
  startDirectories.push_back(m_disk.currentDirectory);
  // As the system: an empty program path starts nothing.
  if (script.startFails || commandLine.starts_with(L"\"\"")) return platform::SystemError{kFileNotFound};
  // Counts down with each attempt: at 2, the first two starts are refused and the third goes
  // through.
  if (script.startsRefusedAsInUse > 0) {
    --script.startsRefusedAsInUse;
    return platform::SystemError{kSharingViolation};
  }
  return std::unique_ptr<platform::IChildProcess>(std::make_unique<FakeChild>(*this));
}

// The other windows come first, and a visitor that answers false ends the listing before the
// child's window is reached.
void FakeLauncher::EnumerateTopLevelWindows(const std::function<bool(const platform::TopLevelWindow&)>& visit) {
  for (const auto& window : otherWindows) {
    if (!visit(window)) return;
  }
  // A negative pollsBeforeWindow means that the window never appears; at 2 it is listed once two
  // polls have been made.
  if (script.pollsBeforeWindow >= 0 && polls >= script.pollsBeforeWindow) {
    visit({kChildId, script.windowVisible});
  }
}

}  // namespace varnox::testing
