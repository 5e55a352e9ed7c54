// One end-to-end test's installer: a payload folder (the test payload as
// setup.exe, a text file, a binary file in a sub-folder), the installer
// packed from it and signed, a temporary folder for its workspace, its log,
// and what the payload recorded of its run.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <future>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/wine_harness.h"

namespace varnox::e2e {

// How many entries |folder| holds.
std::size_t EntriesIn(const std::filesystem::path& folder);

// The longest a test's installer runs before its runner ends it; nothing
// the run is to do is waited for longer.
inline constexpr int kRunSeconds = 60;

class InstallerTest : public ::testing::Test {
 protected:
  InstallerTest();

  // Packs the payload with |extra| options and signs the installer; fails
  // the test when it cannot.
  void Pack(const std::vector<std::string>& extra = {}, bool withPayload = true);
  // Packs the payload with |extra| options, unsigned.
  void PackUnsigned(const std::vector<std::string>& extra = {});

  // Runs the installer with its log and temporary folder and |arguments|.
  RunResult Run(const std::string& arguments, std::map<std::string, std::string> environment = {});

  // Whether the payload of the |running| run wrote its record; when it did
  // not, the failure carries how the run ended and its log.
  ::testing::AssertionResult PayloadStarted(std::future<RunResult>& running) const;

  // What the payload recorded: "cmdline" and "cwd".
  std::map<std::string, std::string> Record() const;
  std::string Log() const { return ReadFile(logFile); }

  // The visible top-level windows of the installer under test and of the
  // processes it started, by title; other tests' windows share the desktop.
  std::vector<std::string> VisibleWindows() const;
  // The installer's process id, as the runner wrote it (waits for it).
  std::string Pid() const;

  std::filesystem::path work = FreshWorkDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::filesystem::path payload = work / "payload";
  std::filesystem::path installer = work / "installer.exe";
  std::filesystem::path temp = work / "temp";
  std::filesystem::path record = work / "record.txt";
  std::filesystem::path logFile = work / "run.log";
  std::filesystem::path pidFile = work / "installer.pid";
};

}  // namespace varnox::e2e
