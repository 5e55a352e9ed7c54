// Fakes of the platform interfaces for the unit tests: in-memory files and
// folders, a Latin-1 code page, a string table, and real threads.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/dotnet_setup.h"
#include "checks/startup_checks.h"
#include "log/diagnostic_log.h"
#include "platform/file_system.h"
#include "platform/process_environment.h"
#include "platform/shell.h"
#include "platform/string_resources.h"
#include "platform/text_codec.h"
#include "platform/threading.h"
#include "platform/user_interface.h"
#include "report/text_language.h"

namespace varnox::testing {

// Wide text for a failure message (characters above 0xFF as '?').
inline std::string Narrow(std::wstring_view text) {
  std::string narrow;
  for (wchar_t c : text) narrow += c <= 0xFF ? static_cast<char>(c) : '?';
  return narrow;
}

// How often |needle| occurs in |text|.
inline std::size_t Occurrences(std::wstring_view text, std::wstring_view needle) {
  std::size_t found = 0;
  for (auto at = text.find(needle); at != std::wstring_view::npos; at = text.find(needle, at + 1)) ++found;
  return found;
}

// An output file that appends to a string; with |bytesFree|, a disk that
// fills up: what fits is written, then the write fails as the system's does.
class StringOutputFile final : public platform::IOutputFile {
 public:
  explicit StringOutputFile(std::string& contents, std::size_t* bytesFree = nullptr,
                            const std::function<void()>* beforeWrite = nullptr)
      : m_contents(contents), m_bytesFree(bytesFree), m_beforeWrite(beforeWrite) {}
  platform::SystemStatus Write(std::string_view bytes) override {
    constexpr std::uint32_t kDiskFull = 112;
    if (m_beforeWrite && *m_beforeWrite) (*m_beforeWrite)();
    const std::size_t fits = m_bytesFree ? std::min(bytes.size(), *m_bytesFree) : bytes.size();
    m_contents.append(bytes.substr(0, fits));
    if (m_bytesFree) *m_bytesFree -= fits;
    if (fits < bytes.size()) return platform::SystemError{kDiskFull};
    return {};
  }

 private:
  std::string& m_contents;
  std::size_t* m_bytesFree;
  const std::function<void()>* m_beforeWrite;
};

// Latin-1: every character above 0xFF becomes '?', as a code page's default
// character would.
class FakeCodec final : public platform::ITextCodec {
 public:
  std::string ToAnsi(std::wstring_view text) const override;
  std::wstring FromAnsi(std::string_view text) const override;
};

class FakeFileSystem final : public platform::IFileSystem {
 public:
  FakeFileSystem();

  platform::SystemResult<std::wstring> TempPath() const override;
  platform::SystemResult<std::wstring> FolderPath(platform::KnownFolder folder) const override;
  std::wstring EnvironmentVariable(std::wstring_view name) const override;
  platform::SystemResult<std::wstring> FullPath(std::wstring_view path) const override;
  bool IsDirectory(std::wstring_view path) const override;
  bool Exists(std::wstring_view path) const override {
    return IsDirectory(path) || files.count(std::wstring(path)) != 0;
  }
  platform::SystemResult<std::unique_ptr<platform::IOutputFile>> OpenLogFile(const std::wstring& path,
                                                                             platform::OpenMode mode) override;

  // Contents of every file written, by path as opened.
  std::map<std::wstring, std::string> files;
  std::set<std::wstring> directories;  // full paths, no trailing backslash
  std::wstring currentDirectory = L"C:\\work";
  std::optional<std::wstring> tempPath = L"C:\\Users\\me\\AppData\\Local\\Temp\\";  // nothing: the query fails
  std::optional<std::wstring> roamingAppData = L"C:\\Users\\me\\AppData\\Roaming";
  std::optional<std::wstring> commonAppData = L"C:\\ProgramData";
  std::map<std::wstring, std::wstring> environment{{L"SystemDrive", L"C:"}};
  int openCount = 0;
};

// A string table holding the shipped texts unless told otherwise: |entries|
// in the base language, |translations| in the others an author packed.
class FakeStrings final : public platform::IStringResources {
 public:
  FakeStrings();
  std::wstring Load(std::uint32_t id) const override;
  std::wstring LoadIn(std::uint16_t language, std::uint32_t id) const override;
  bool HasTexts(std::uint16_t language) const override {
    return language == VARNOX_BASE_LANGUAGE || translations.count(language) != 0;
  }
  std::map<std::uint32_t, std::wstring> entries;
  std::map<std::uint16_t, std::map<std::uint32_t, std::wstring>> translations;
  // Every id asked for in another language than the base, in order.
  mutable std::vector<std::uint32_t> translatedReads;
};

class FakeProcess final : public platform::IProcessEnvironment {
 public:
  std::wstring CommandLine() const override { return commandLine; }
  std::wstring ModulePath() const override { return modulePath; }
  std::uint32_t TickCount() const override { return tickCount; }
  void InitCommonControls() override { ++commonControlsInits; }
  std::unique_ptr<platform::IComScope> InitCom() override;
  std::uint16_t UserUiLanguage() const override { return uiLanguage; }
  std::wstring UserDecimalSeparator() const override { return decimalSeparator; }

  std::uint16_t uiLanguage = 0x0409;
  std::wstring decimalSeparator = L".";  // empty: the system cannot say
  std::wstring commandLine = L"\"C:\\dist\\VarnoxInstaller.exe\"";
  std::wstring modulePath = L"C:\\dist\\VarnoxInstaller.exe";  // empty: the system cannot give it
  std::uint32_t tickCount = 4242;
  int commonControlsInits = 0;
  std::atomic<int> comInits{0};
  std::atomic<int> comUninits{0};
};

// Events on a mutex and condition variable, workers on std::thread (joined
// when the fake goes, so no test leaves a thread behind).
class FakeThreading final : public platform::IThreading {
 public:
  ~FakeThreading() override;
  platform::SystemResult<std::unique_ptr<platform::IEvent>> CreateManualResetEvent() override;
  platform::SystemStatus StartWorker(std::function<void()> body) override;
  void DrainMessages() override { ++drains; }
  platform::WakeReason WaitForEventsOrInput(platform::IEvent& first, platform::IEvent& second) override;
  std::uint32_t ProcessorCount() const override { return processors; }
  // One after the other on this thread, so that the fakes they use need no
  // locks; what was asked for is kept.
  void RunTasks(std::span<const std::function<void()>> tasks, std::uint32_t concurrency) override {
    taskRuns.push_back({tasks.size(), concurrency});
    for (const auto& task : tasks) task();
  }

  std::uint32_t processors = 2;
  std::vector<std::pair<std::size_t, std::uint32_t>> taskRuns;  // tasks, concurrency

  int eventsBeforeFailure = -1;  // -1: never fail
  std::uint32_t eventFailure = 0;
  std::uint32_t threadFailure = 0;  // non-zero: StartWorker fails with it
  int drains = 0;

  struct State {
    std::mutex mutex;
    std::condition_variable changed;
  };
  std::shared_ptr<State> state = std::make_shared<State>();

 private:
  std::vector<std::thread> m_workers;
  int m_eventsMade = 0;
};

class FakeShell final : public platform::IShell {
 public:
  bool OpenAddress(std::wstring_view address) override {
    opened.emplace_back(address);
    return true;
  }
  bool OpenLink(std::wstring_view target) override {
    opened.emplace_back(target);
    return true;
  }
  std::vector<std::wstring> opened;
};

// Records what happens to the splash screens it makes, in order.
class FakeUserInterface final : public platform::IUserInterface {
 public:
  void UseLanguage(std::uint16_t chosen) override { languages.push_back(chosen); }
  std::vector<std::uint16_t> languages;  // every UseLanguage, in order
  std::unique_ptr<platform::ISplashScreen> CreateSplashScreen(const toolkit::ProgressCounter& progress) override;
  std::optional<std::wstring> PromptForTempFolder(const std::wstring& caption, const std::wstring& current) override {
    prompts.push_back(caption + L"|" + current);
    if (duringPrompt) duringPrompt();
    return promptAnswer;
  }
  std::shared_ptr<std::vector<std::string>> calls = std::make_shared<std::vector<std::string>>();
  bool failToCreate = false;
  std::optional<std::wstring> promptAnswer;  // nothing: the user cancels
  bool AskYesNo(const std::wstring& question, const std::wstring& details) override {
    questions.push_back(question + L"|" + details);
    return answerYes;
  }
  void ShowError(const std::wstring& text, const std::wstring& link) override { errors.push_back(text + L"|" + link); }
  std::vector<std::wstring> prompts;
  std::function<void()> duringPrompt;
  std::vector<std::wstring> errors;
  std::vector<std::wstring> questions;
  bool answerYes = false;
};

// The .NET Framework setup as scripted: none carried unless told, and
// whether the run was told to restart.
class ScriptedDotNetSetup final : public app::IDotNetSetup {
 public:
  app::DotNetSetupOutcome InstallMissingFramework(const cmdline::RunSettings&,
                                                  const std::function<bool()>& checkAgain) override {
    ++installs;
    if (passesAfterwards) checkAgain();
    return outcome;
  }
  void TellRestartToFinish(const cmdline::RunSettings&) override { ++restartsTold; }
  app::DotNetSetupOutcome outcome;  // as for an installer that carries none
  bool passesAfterwards = false;
  int installs = 0;
  int restartsTold = 0;
};

// Every machine passes: for tests of what comes after the checks.
class PassingChecks final : public checks::IStartupChecks {
 public:
  bool IsDllRedirected() override { return false; }
  ResultCode SignatureGate(const cmdline::RunSettings&) override { return kOk; }
  void LogSignerDetails() override {}
  bool IsAdminCheckRequired() override { return true; }
  bool IsUserAdministrator() override { return true; }
  bool CheckDotNet(checks::DotNetRequirement&) override { return true; }
  bool CheckMsiEngine() override { return true; }
  bool CheckFreeDiskSpace(const std::wstring&, checks::DiskSpaceFigures&) override { return true; }
};

// The platform side of the application object, every part a fake, and the
// log written through them.
struct FakeAppPlatform {
  FakeProcess process;
  FakeFileSystem files;
  FakeCodec codec;
  FakeStrings strings;
  report::TextsInLanguage texts{strings};
  FakeThreading threading;
  FakeShell shell;
  FakeUserInterface ui;
  log::DiagnosticLog log{files, codec};
};

}  // namespace varnox::testing
