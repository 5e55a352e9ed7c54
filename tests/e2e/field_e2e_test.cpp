// Installers in the conditions of real machines, under Wine: files that a
// virus scanner or a leftover process holds, many installers at once, a
// disk that fills up.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/installer_fixture.h"
#include "tests/e2e/wine_harness.h"

namespace varnox::e2e {
namespace {

namespace fs = std::filesystem;

// A virus scanner, or a process the payload leaves running, may keep a
// workspace file open, without delete sharing, after the payload has ended.
class HeldFileTest : public InstallerTest {
 protected:
  RunResult RunHolding(int milliseconds, std::map<std::string, std::string> environment = {}) {
    environment["VXPAYLOAD_EXIT"] = "5";
    environment["VXPAYLOAD_HOLD"] = std::to_string(milliseconds) + "*data.txt";
    // The holder runs from outside the workspace, or it would hold more.
    environment["VXPAYLOAD_HOLDER"] = WindowsPath(payload / "setup.exe");
    const auto started = std::chrono::steady_clock::now();
    const RunResult run = Run("/IAgreeToTheEULA", environment);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return run;
  }
  // The workspace's path, as the log names it.
  std::string Workspace() const {
    const std::string text = Log();
    const std::string opening = "Set the temp folder to be '";
    const auto from = text.find(opening);
    if (from == std::string::npos) return {};
    const auto begin = from + opening.size();
    return text.substr(begin, text.find('\'', begin) - begin);
  }
  std::size_t Count(const std::string& text) const {
    std::size_t found = 0;
    const std::string log = Log();
    for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++found;
    return found;
  }
  double seconds = 0;
};

TEST_F(HeldFileTest, AFileHeldForAFewSecondsIsWaitedForAndTheWorkspaceStillGoes) {
  Pack();
  const RunResult run = RunHolding(3000);
  ASSERT_EQ(run.exitCode, 5u) << run.runnerOutput << Log();
  EXPECT_EQ(EntriesIn(temp), 0u) << Log();
  const std::string workspace = Workspace();
  ASSERT_FALSE(workspace.empty()) << Log();
  EXPECT_EQ(Count("Waiting for '" + workspace + "\\data.txt': in use by another program\r\n"), 1u) << Log();
  EXPECT_EQ(Count("Waiting for"), 1u) << Log();
  EXPECT_EQ(Count("scheduled for restart"), 0u) << Log();
  EXPECT_EQ(Count("Left behind"), 0u) << Log();
}

TEST_F(HeldFileTest, AFileHeldLongerThanTheWaitIsLeftToTheNextRestart) {
  Pack();
  // Its own machine: the run writes what the system removes at restart.
  PrivateMachine machine(work / "machine");
  machine.ImportRegistry(ReadFile(SourceDir() / "tests" / "e2e" / "machines" / "dotnet48.reg"));
  const RunResult run = RunHolding(40000, machine.Environment());
  ASSERT_EQ(run.exitCode, 5u) << run.runnerOutput << Log();
  EXPECT_GE(seconds, 10.0) << "the whole wait";
  EXPECT_LT(seconds, 30.0) << "no longer than the wait, not as long as the hold";
  const std::string workspace = Workspace();
  ASSERT_FALSE(workspace.empty()) << Log();
  EXPECT_EQ(Count("Waiting for '" + workspace + "\\data.txt': in use by another program\r\n"), 1u) << Log();
  EXPECT_NE(Log().find("Removal of '" + workspace + "\\data.txt' scheduled for restart\r\nRemoval of '" + workspace +
                       "' scheduled for restart\r\n"),
            std::string::npos)
      << Log();
  ASSERT_EQ(EntriesIn(temp), 1u);
  EXPECT_EQ(EntriesIn(fs::directory_iterator(temp)->path()), 1u) << "only the held file is left";
  const std::string pending =
      machine.QueryRegistry("HKLM\\System\\CurrentControlSet\\Control\\Session Manager", "PendingFileRenameOperations");
  const auto file = pending.find(workspace + "\\data.txt");
  const auto folder = pending.find(workspace + "\\0");
  EXPECT_NE(file, std::string::npos) << pending;
  EXPECT_NE(folder, std::string::npos) << pending;
  EXPECT_LT(file, folder) << "the file before its folder\n" << pending;
}

using FieldTest = InstallerTest;

TEST_F(FieldTest, TenInstallersAtOnceEndWithTheirOwnCodesAndLeaveNothing) {
  Pack();
  constexpr int kRuns = 10;
  const fs::path go = work / "go";
  const auto recordOf = [this](int run) { return work / ("record" + std::to_string(run) + ".txt"); };
  std::vector<std::future<RunResult>> runs;
  for (int run = 0; run < kRuns; ++run) {
    runs.push_back(std::async(std::launch::async, [&, run] {
      return RunWindowsCommand("\"" + WindowsPath(installer) + "\" log " +
                                   WindowsPath(work / ("run" + std::to_string(run) + ".log")) + " temp " +
                                   WindowsPath(temp) + " /IAgreeToTheEULA",
                               120,
                               {{"VXPAYLOAD_EXIT", std::to_string(100 + run)},
                                {"VXPAYLOAD_RECORD", WindowsPath(recordOf(run))},
                                {"VXPAYLOAD_WAIT_FOR", WindowsPath(go)}});
    }));
  }
  // Every payload waits for the others: all ten workspaces are there at once.
  const bool allRunning = WaitFor(
      [&] {
        for (int run = 0; run < kRuns; ++run) {
          if (!fs::exists(recordOf(run))) return false;
        }
        return true;
      },
      std::chrono::seconds(120));
  const std::size_t workspaces = EntriesIn(temp);
  MakeFile(go, "");
  std::set<std::string> folders;
  for (int run = 0; run < kRuns; ++run) {
    const RunResult result = runs[static_cast<std::size_t>(run)].get();
    EXPECT_EQ(result.exitCode, static_cast<std::uint32_t>(100 + run)) << result.runnerOutput;
    const std::string recorded = ReadFile(recordOf(run));
    const auto cwd = recorded.find("cwd=");
    if (cwd != std::string::npos) folders.insert(recorded.substr(cwd, recorded.find('\n', cwd) - cwd));
  }
  ASSERT_TRUE(allRunning) << "not every payload started";
  EXPECT_EQ(workspaces, static_cast<std::size_t>(kRuns));
  EXPECT_EQ(folders.size(), static_cast<std::size_t>(kRuns)) << "each run in a workspace of its own";
  EXPECT_EQ(EntriesIn(temp), 0u) << "no workspace is left";
}

// A small file system of its own, unmounted when the test ends. Outside the
// session's scratch folder, which is emptied with ordinary deletions.
class SmallDisk {
 public:
  explicit SmallDisk(const std::string& size) {
    std::string pattern = (fs::temp_directory_path() / "varnox-small-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return;
    root_ = pattern;
    if (mount("tmpfs", root_.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0) {
      mounted_ = true;
    } else {
      error_ = std::strerror(errno);
      fs::remove(root_);
    }
  }
  ~SmallDisk() {
    if (mounted_ && umount2(root_.c_str(), MNT_DETACH) == 0) fs::remove(root_);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& error() const { return error_; }
  const fs::path& root() const { return root_; }
  std::uint64_t BytesUsed() const {
    struct statvfs facts{};
    statvfs(root_.c_str(), &facts);
    return static_cast<std::uint64_t>(facts.f_blocks - facts.f_bfree) * facts.f_frsize;
  }

 private:
  fs::path root_;
  bool mounted_ = false;
  std::string error_ = "no folder for it";
};

TEST_F(FieldTest, ADiskThatFillsDuringExtractionEndsTheRunAndTakesTheWorkspaceWithIt) {
  MakeFile(payload / "big.bin", std::string(3 << 20, 'b'));
  // The free-space check passes: 1 MB asked, 2 MB there; the payload is
  // larger than that.
  Pack({"--disk-mb", "1"});
  SmallDisk disk("2m");
  if (!disk.mounted()) GTEST_SKIP() << "a small file system cannot be mounted here: " << disk.error();
  temp = disk.root() / "temp";
  fs::create_directories(temp);
  const RunResult run = Run("/IAgreeToTheEULA");
  ASSERT_TRUE(run.exitCode.has_value()) << run.runnerOutput;
  EXPECT_EQ(Hex(*run.exitCode), "0x80004005") << Log();
  EXPECT_NE(Log().find("System error 0x00000070\r\n"), std::string::npos) << "the disk is full\n" << Log();
  EXPECT_FALSE(fs::exists(record)) << "the payload never ran";
  EXPECT_EQ(EntriesIn(temp), 0u) << Log();
  EXPECT_LT(disk.BytesUsed(), 64u << 10) << "the partial files went with the workspace";
}

}  // namespace
}  // namespace varnox::e2e
