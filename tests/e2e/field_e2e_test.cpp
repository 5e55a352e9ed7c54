// Installers in the conditions of real machines, under Wine: files that a
// virus scanner or a leftover process holds, many installers at once, a
// disk that fills up.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <future>
#include <map>
#include <set>
#include <string>
#include <thread>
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
    return Run("/IAgreeToTheEULA", environment);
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
  std::size_t Count(const std::string& text) const { return Occurrences(Log(), text); }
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

TEST_F(HeldFileTest, AFileHeldLongerThanTheWaitIsLeftBehindInAFolderTheUserControls) {
  Pack();
  // Its own machine: the run writes what the system removes at restart.
  PrivateMachine machine(work / "machine");
  machine.ImportRegistry(ReadFile(SourceDir() / "tests" / "e2e" / "machines" / "dotnet48.reg"));
  const RunResult run = RunHolding(40000, machine.Environment());
  ASSERT_EQ(run.exitCode, 5u) << run.runnerOutput << Log();
  const std::string workspace = Workspace();
  ASSERT_FALSE(workspace.empty()) << Log();
  // The wait, then what is left, in this order.
  const std::string waited = "Waiting for '" + workspace + "\\data.txt': in use by another program\r\n";
  EXPECT_EQ(Count(waited), 1u) << Log();
  // Wine's made-up access lists give the user full control of the
  // temporary folder: a link could be put on the path before a restart, so
  // nothing is handed to the system.
  const std::string left = "Left behind '" + workspace + "\\data.txt'\r\nLeft behind '" + workspace + "'\r\n";
  EXPECT_LT(Log().find(waited), Log().find(left)) << Log();
  EXPECT_NE(Log().find(left), std::string::npos) << Log();
  EXPECT_NE(Log().find("Ended"), std::string::npos) << Log();
  ASSERT_EQ(EntriesIn(temp), 1u);
  EXPECT_EQ(EntriesIn(fs::directory_iterator(temp)->path()), 1u) << "only the held file is left";
  std::string pending;
  try {
    pending = machine.QueryRegistry("HKLM\\System\\CurrentControlSet\\Control\\Session Manager",
                                    "PendingFileRenameOperations");
  } catch (const std::exception& error) {
    // No value at all: nothing is pending.
    EXPECT_NE(std::string(error.what()).find("Unable to find the specified registry value"), std::string::npos)
        << error.what();
  }
  EXPECT_EQ(pending.find(workspace), std::string::npos) << pending;
}

TEST_F(HeldFileTest, AWorkspaceOrFolderSwappedForALinkIsNeverRemovedThrough) {
  // Another program of the user moves a folder of the workspace away and
  // puts a link to a folder of its own choosing in its place, holding files
  // of the same names as the payload's.
  struct Case {
    const char* what;
    std::string swapped;    // relative to the workspace; empty: the workspace
    std::string heldFile;   // waited for at removal; empty: none
  };
  const Case cases[] = {
      {"the workspace, while a held file is waited for", "", "data.txt"},
      {"a folder in it, while a held file is waited for", "sub", "sub\\nested.bin"},
      {"a folder in it, while the payload runs", "sub", ""},
  };
  Pack();
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    temp = work / ("temp" + std::to_string(++round));
    logFile = work / ("run" + std::to_string(round) + ".log");
    fs::create_directories(temp);
    const fs::path victim = work / ("victim" + std::to_string(round));
    const std::map<std::string, std::string> precious = {
        {"data.txt", "mine\n"}, {"nested.bin", "mine\n"}, {"setup.exe", "mine\n"}, {"keep.txt", "mine\n"}};
    for (const auto& [name, content] : precious) MakeFile(victim / name, content);
    const fs::path go = work / ("go" + std::to_string(round));
    std::map<std::string, std::string> environment = {{"VXPAYLOAD_EXIT", "5"}};
    if (c.heldFile.empty()) {
      environment["VXPAYLOAD_WAIT_FOR"] = WindowsPath(go);
    } else {
      environment["VXPAYLOAD_HOLD"] = "8000*" + c.heldFile;
      environment["VXPAYLOAD_HOLDER"] = WindowsPath(payload / "setup.exe");
    }
    auto running = std::async(std::launch::async, [&] { return Run("/IAgreeToTheEULA", environment); });
    const bool ready = WaitFor(
        [&] {
          if (c.heldFile.empty()) return fs::exists(record);
          return Log().find("Waiting for") != std::string::npos;
        },
        std::chrono::seconds(60));
    ASSERT_TRUE(ready) << Log();
    ASSERT_EQ(EntriesIn(temp), 1u);
    const fs::path workspace = fs::directory_iterator(temp)->path();
    const fs::path swapped = c.swapped.empty() ? workspace : workspace / c.swapped;
    fs::rename(swapped, swapped.string() + ".moved");
    fs::create_directory_symlink(victim, swapped);
    MakeFile(go, "");
    const RunResult run = running.get();
    fs::remove(record);
    EXPECT_EQ(run.exitCode, 5u) << run.runnerOutput << Log();
    for (const auto& [name, content] : precious) {
      EXPECT_EQ(fs::exists(victim / name) ? ReadFile(victim / name) : "gone", content) << name << "\n" << Log();
    }
    EXPECT_TRUE(fs::is_symlink(swapped) || !fs::exists(swapped)) << "only the link itself may go";
    if (c.swapped.empty()) {
      EXPECT_NE(Log().find("Refusing to remove through '"), std::string::npos) << Log();
    }
    EXPECT_EQ(Log().find("scheduled for restart"), std::string::npos) << Log();
  }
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

// The installer's peak working set, as the runner saw it.
std::uint64_t PeakBytes(const RunResult& run) {
  const auto at = run.runnerOutput.find("peak=");
  return at == std::string::npos ? 0 : std::stoull(run.runnerOutput.substr(at + 5));
}

TEST_F(FieldTest, ManyCompressedBlocksCostNoMoreMemoryThanTheBlocksDecodedAtOnce) {
  // 24 blocks of 1 MB, each with its own 1 MB dictionary, against the same
  // files stored: what decoding adds is bounded by the threads running at
  // once, each with its dictionary and two 1 MB buffers, not by the blocks.
  for (int file = 0; file < 24; ++file) {
    std::string text;
    for (int line = 0; text.size() < (1u << 20) - 64; ++line) {
      text += "file " + std::to_string(file) + " line " + std::to_string(line * 7919 % 10007) + "\n";
    }
    MakeFile(payload / ("part" + std::to_string(file) + ".txt"), text);
  }
  std::uint64_t peaks[2] = {};
  for (const bool compressed : {false, true}) {
    if (compressed) {
      Pack({"--compress", "lzma", "--block-size", "1"});
    } else {
      Pack();
    }
    const RunResult run = Run("/IAgreeToTheEULA /dontrun");
    ASSERT_EQ(run.exitCode, 0u) << run.runnerOutput << Log();
    peaks[compressed] = PeakBytes(run);
    ASSERT_GT(peaks[compressed], 0u) << run.runnerOutput;
  }
  const std::uint64_t threads = std::max(1u, std::thread::hardware_concurrency());
  const std::uint64_t bound = threads * (3u << 20) + (8u << 20);  // and some slack for the heap
  std::printf("peak working set: stored %llu KB, 24 blocks %llu KB\n", static_cast<unsigned long long>(peaks[0] >> 10),
              static_cast<unsigned long long>(peaks[1] >> 10));
  EXPECT_LT(peaks[1], peaks[0] + bound) << "stored " << (peaks[0] >> 20) << " MB, compressed " << (peaks[1] >> 20)
                                         << " MB, " << threads << " threads";
}

// A small file system of its own, unmounted when the test ends. Outside the
// session's scratch folder, which is emptied with ordinary deletions.
class SmallDisk {
 public:
  explicit SmallDisk(const std::string& size) {
    std::string pattern = (fs::temp_directory_path() / "varnox-small-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return;
    m_root = pattern;
    if (mount("tmpfs", m_root.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0) {
      m_mounted = true;
    } else {
      m_error = std::strerror(errno);
      fs::remove(m_root);
    }
  }
  ~SmallDisk() {
    if (m_mounted && umount2(m_root.c_str(), MNT_DETACH) == 0) fs::remove(m_root);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return m_mounted; }
  const std::string& error() const { return m_error; }
  const fs::path& root() const { return m_root; }
  std::uint64_t BytesUsed() const {
    struct statvfs facts{};
    statvfs(m_root.c_str(), &facts);
    return static_cast<std::uint64_t>(facts.f_blocks - facts.f_bfree) * facts.f_frsize;
  }

 private:
  fs::path m_root;
  bool m_mounted = false;
  std::string m_error = "no folder for it";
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
