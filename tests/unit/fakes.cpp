#include "tests/unit/fakes.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "res/string_table.h"
#include "tests/unit/stub_texts.h"

namespace varnox::testing {

std::string FakeCodec::ToAnsi(std::wstring_view text) const {
  std::string out;
  for (wchar_t c : text) out += c <= 0xFF ? static_cast<char>(c) : '?';
  return out;
}

std::wstring FakeCodec::FromAnsi(std::string_view text) const {
  std::wstring out;
  // The step through unsigned char stops sign extension where char is signed: byte 0xE9 becomes
  // 0x00E9, not a value such as 0xFFE9.
  for (char c : text) out += static_cast<wchar_t>(static_cast<unsigned char>(c));
  return out;
}

namespace {

// The length limit keeps a drive root whole: "C:\work\" loses its backslash, "C:\" does not.
std::wstring StripTrailingSlash(std::wstring path) {
  while (path.size() > 3 && path.back() == L'\\') path.pop_back();
  return path;
}

std::wstring ParentOf(const std::wstring& path) {
  const auto slash = path.find_last_of(L'\\');
  if (slash == std::wstring::npos) return L"";
  return StripTrailingSlash(path.substr(0, slash + 1));
}

}  // namespace

FakeFileSystem::FakeFileSystem() {
  // Roots keep their backslash and other folders have none, the form StripTrailingSlash gives.
  // Parents are not implied: C:\Users is no directory until a test inserts it.
  for (const wchar_t* dir : {L"C:\\", L"C:\\work", L"C:\\Users\\me\\AppData\\Local\\Temp", L"D:\\", L"D:\\Logs"}) {
    directories.insert(dir);
  }
}

namespace {

constexpr std::uint32_t kFileNotFound = 2;
constexpr std::uint32_t kPathNotFound = 3;
constexpr std::uint32_t kAccessDenied = 5;
constexpr std::uint32_t kFilenameTooLong = 206;

platform::SystemResult<std::wstring> Answer(const std::optional<std::wstring>& value) {
  if (!value) return platform::SystemError{kFileNotFound};
  return *value;
}

}  // namespace

platform::SystemResult<std::wstring> FakeFileSystem::TempPath() const { return Answer(tempPath); }

platform::SystemResult<std::wstring> FakeFileSystem::FolderPath(platform::KnownFolder folder) const {
  return Answer(folder == platform::KnownFolder::kRoamingAppData ? roamingAppData : commonAppData);
}

std::wstring FakeFileSystem::EnvironmentVariable(std::wstring_view name) const {
  const auto it = environment.find(std::wstring(name));
  return it == environment.end() ? L"" : it->second;
}

// Drive-absolute, root-relative and relative paths, with "." and ".."
// elements and doubled separators resolved, as the system does.
platform::SystemResult<std::wstring> FakeFileSystem::FullPath(std::wstring_view path) const {
  std::wstring joined;
  if (path.size() >= 2 && path[1] == L':') {
    joined = std::wstring(path);
  } else if (!path.empty() && path[0] == L'\\') {
    joined = currentDirectory.substr(0, 2) + std::wstring(path);
  } else {
    joined = currentDirectory + L"\\" + std::wstring(path);
  }
  std::vector<std::wstring> parts;
  std::wstring drive = joined.substr(0, 2);
  std::size_t pos = 2;
  while (pos <= joined.size()) {
    std::size_t next = joined.find(L'\\', pos);
    if (next == std::wstring::npos) next = joined.size();
    std::wstring part = joined.substr(pos, next - pos);
    if (part == L"..") {
      // At the root there is nothing to go up from, so C:\..\a gives C:\a instead of an error.
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != L".") {
      parts.push_back(part);
    }
    pos = next + 1;
  }
  std::wstring full = drive + L"\\";
  for (std::size_t i = 0; i < parts.size(); ++i) full += (i ? L"\\" : L"") + parts[i];
  if (!joined.empty() && joined.back() == L'\\' && !parts.empty()) full += L'\\';
  if (full.size() >= 260) return platform::SystemError{kFilenameTooLong};
  return full;
}

bool FakeFileSystem::IsDirectory(std::wstring_view path) const {
  return directories.count(StripTrailingSlash(std::wstring(path))) != 0;
}

platform::SystemResult<std::unique_ptr<platform::IOutputFile>> FakeFileSystem::OpenLogFile(const std::wstring& path,
                                                                                           platform::OpenMode mode) {
  if (path.empty() || directories.count(ParentOf(path)) == 0) return platform::SystemError{kPathNotFound};
  if (directories.count(path) != 0) return platform::SystemError{kAccessDenied};
  ++openCount;
  // Creates an empty entry on first open. A std::map reference stays valid while other entries are
  // added, so several files can be open at once; erasing this entry would leave its output file
  // dangling. Modes other than kTruncate append to what is there.
  std::string& contents = files[path];
  if (mode == platform::OpenMode::kTruncate) contents.clear();
  return std::unique_ptr<platform::IOutputFile>(std::make_unique<StringOutputFile>(contents));
}

FakeStrings::FakeStrings()
    : entries{
          {IDS_PROGRAM_TYPE, StubSetting(IDS_PROGRAM_TYPE)},
          {IDS_PRODUCT_NAME, StubSetting(IDS_PRODUCT_NAME)},
          {IDS_REQUIRED_DISK_MB, StubSetting(IDS_REQUIRED_DISK_MB)},
          {IDS_ADMIN_REQUIRED, StubSetting(IDS_ADMIN_REQUIRED)},
          {IDS_HELP_PAGE, L"https://help.test/Installer/Help"},
          {IDS_MSG_USAGE, StubText(IDS_MSG_USAGE)},
          {IDS_MSG_INCORRECT_BUILD, StubText(IDS_MSG_INCORRECT_BUILD)},
          {IDS_MSG_FAILED_TO_RUN, StubText(IDS_MSG_FAILED_TO_RUN)},
          {IDS_UI_TEMP_FOLDER_CAPTION, StubText(IDS_UI_TEMP_FOLDER_CAPTION)},
          {IDS_MSG_SIGNATURE_NOT_SIGNED, StubText(IDS_MSG_SIGNATURE_NOT_SIGNED)},
          {IDS_MSG_SIGNATURE_UNKNOWN_ERROR, StubText(IDS_MSG_SIGNATURE_UNKNOWN_ERROR)},
          {IDS_MSG_SIGNATURE_DISALLOWED, StubText(IDS_MSG_SIGNATURE_DISALLOWED)},
          {IDS_MSG_SIGNATURE_NOT_TRUSTED, StubText(IDS_MSG_SIGNATURE_NOT_TRUSTED)},
          {IDS_MSG_SIGNATURE_POLICY, StubText(IDS_MSG_SIGNATURE_POLICY)},
          {IDS_MSG_SIGNATURE_CHAIN, StubText(IDS_MSG_SIGNATURE_CHAIN)},
          {IDS_MSG_SIGNATURE_ERROR, StubText(IDS_MSG_SIGNATURE_ERROR)},
      } {}

std::wstring FakeStrings::Load(std::uint32_t id) const {
  const auto it = entries.find(id);
  return it == entries.end() ? L"" : it->second;
}

std::wstring FakeStrings::LoadIn(std::uint16_t language, std::uint32_t id) const {
  if (language == VARNOX_BASE_LANGUAGE) return Load(id);
  translatedReads.push_back(id);
  const auto table = translations.find(language);
  if (table == translations.end()) return L"";
  const auto it = table->second.find(id);
  return it == table->second.end() ? L"" : it->second;
}

namespace {

class FakeComScope final : public platform::IComScope {
 public:
  explicit FakeComScope(std::atomic<int>& uninits) : m_uninits(uninits) {}
  ~FakeComScope() override { ++m_uninits; }

 private:
  std::atomic<int>& m_uninits;
};

class FakeEvent final : public platform::IEvent {
 public:
  explicit FakeEvent(std::shared_ptr<FakeThreading::State> state) : m_state(std::move(state)) {}
  void Set() override {
    std::lock_guard lock(m_state->mutex);
    signalled = true;
    m_state->changed.notify_all();
  }
  void Reset() override {
    std::lock_guard lock(m_state->mutex);
    signalled = false;
  }
  bool signalled = false;

 private:
  std::shared_ptr<FakeThreading::State> m_state;
};

class FakeSplash final : public platform::ISplashScreen {
 public:
  explicit FakeSplash(std::shared_ptr<std::vector<std::string>> calls) : m_calls(std::move(calls)) {
    m_calls->push_back("create");
  }
  ~FakeSplash() override { m_calls->push_back("destroy"); }
  void Show() override { m_calls->push_back("show"); }
  void Hide() override { m_calls->push_back("hide"); }
  void End() override { m_calls->push_back("end"); }

 private:
  std::shared_ptr<std::vector<std::string>> m_calls;
};

}  // namespace

std::unique_ptr<platform::IComScope> FakeProcess::InitCom() {
  ++comInits;
  return std::make_unique<FakeComScope>(comUninits);
}

FakeThreading::~FakeThreading() {
  for (auto& worker : m_workers) worker.join();
}

platform::SystemResult<std::unique_ptr<platform::IEvent>> FakeThreading::CreateManualResetEvent() {
  if (eventsBeforeFailure >= 0 && m_eventsMade >= eventsBeforeFailure) return platform::SystemError{eventFailure};
  ++m_eventsMade;
  return std::unique_ptr<platform::IEvent>(std::make_unique<FakeEvent>(state));
}

platform::SystemStatus FakeThreading::StartWorker(std::function<void()> body) {
  if (threadFailure != 0) return platform::SystemError{threadFailure};
  m_workers.emplace_back(std::move(body));
  return {};
}

platform::WakeReason FakeThreading::WaitForEventsOrInput(platform::IEvent& first, platform::IEvent& second) {
  // The system refuses a wait for one handle given twice.
  if (&first == &second) ADD_FAILURE() << "WaitForEventsOrInput was given the same event twice";
  auto& a = static_cast<FakeEvent&>(first);
  auto& b = static_cast<FakeEvent&>(second);
  std::unique_lock lock(state->mutex);
  state->changed.wait(lock, [&] { return a.signalled || b.signalled; });
  return a.signalled ? platform::WakeReason::kFirstEvent : platform::WakeReason::kSecondEvent;
}

std::unique_ptr<platform::ISplashScreen> FakeUserInterface::CreateSplashScreen(const toolkit::ProgressCounter&) {
  if (failToCreate) return nullptr;
  return std::make_unique<FakeSplash>(calls);
}

}  // namespace varnox::testing
