/*
 * Builds a test payload folder, has the host packer turn it into an installer, runs that installer
 * as a Windows command, and reads back what the run left behind. Packing has to come before a run,
 * since both packing methods write the installer file that the run starts. The run and the readers
 * share only files: the record, the log and the pid file, whose paths are handed over on the
 * command line or in the environment.
 */
#include "tests/e2e/installer_fixture.h"

#include <fstream>
#include <sstream>

namespace varnox::e2e {

namespace fs = std::filesystem;

// Counts direct children only; a sub-folder is one entry, and a missing folder throws.
std::size_t EntriesIn(const fs::path& folder) {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++count;
  return count;
}

InstallerTest::InstallerTest() {
  MakeFile(payload / "data.txt", "some data\n");
  // The explicit length keeps all four bytes; without it the string would end at the leading zero
  // byte and be empty.
  MakeFile(payload / "sub" / "nested.bin", std::string("\x00\x01\x02\xff", 4));
  fs::copy_file(Win64Dir() / "vxpayload.exe", payload / "setup.exe");
  fs::create_directories(temp);
}

void InstallerTest::PackUnsigned(const std::vector<std::string>& extra) {
  std::vector<std::string> arguments = {"build", "--stub", (Win64Dir() / "VarnoxInstaller.exe").string(), "-o",
                                        installer.string(), "--payload", payload.string(), "--program", "setup.exe"};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  const ProgramOutput packing = RunHostProgram(HostPacker(), NamedBuild(arguments));
  ASSERT_EQ(packing.status, 0) << packing.output;
}

void InstallerTest::Pack(const std::vector<std::string>& extra, bool withPayload) {
  const fs::path packed = work / "unsigned.exe";
  std::vector<std::string> arguments = {"build", "--stub", (Win64Dir() / "VarnoxInstaller.exe").string(), "-o",
                                        packed.string()};
  if (withPayload) arguments.insert(arguments.end(), {"--payload", payload.string(), "--program", "setup.exe"});
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  const ProgramOutput packing = RunHostProgram(HostPacker(), NamedBuild(arguments));
  // A failed assertion returns from this method alone, so signing is skipped but the calling test
  // goes on unless it checks for the failure.
  ASSERT_EQ(packing.status, 0) << packing.output;
  SignInstaller(packed, installer);
}

RunResult InstallerTest::Run(const std::string& arguments, std::map<std::string, std::string> environment) {
  // These two entries replace any the caller passed under the same names, because the readers
  // below look only at these paths.
  environment["VXPAYLOAD_RECORD"] = WindowsPath(record);
  environment["VXRUN_PID_FILE"] = WindowsPath(pidFile);
  return RunWindowsCommand("\"" + WindowsPath(installer) + "\" log " + WindowsPath(logFile) + " temp " +
                               WindowsPath(temp) + " " + arguments,
                           kRunSeconds, environment);
}

::testing::AssertionResult InstallerTest::PayloadStarted(std::future<RunResult>& running) const {
  // A zero wait polls without blocking. It needs a future that really runs in the background: a
  // deferred one never reports ready.
  const auto ended = [&] { return running.wait_for(std::chrono::seconds(0)) == std::future_status::ready; };
  // Until the run's own time limit: a run that ends without it started none.
  WaitFor([&] { return std::filesystem::exists(record) || ended(); }, std::chrono::seconds(kRunSeconds));
  if (std::filesystem::exists(record)) return ::testing::AssertionSuccess();
  if (!ended()) {
    return ::testing::AssertionFailure() << "the payload never started; the installer still runs. Log:\n" << Log();
  }
  // Taking the result empties the caller's future, so it must not be asked for again after this
  // failure.
  const RunResult run = running.get();
  return ::testing::AssertionFailure() << "the payload never started; the run ended: " << run.runnerOutput
                                       << "\nLog:\n" << Log();
}

std::map<std::string, std::string> InstallerTest::Record() const {
  std::map<std::string, std::string> fields;
  std::ifstream in(record);
  for (std::string line; std::getline(in, line);) {
    const auto equals = line.find('=');
    // Splits at the first equals sign, so "cmdline=a=b" yields "a=b"; a repeated key keeps its
    // last value.
    if (equals != std::string::npos) fields[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return fields;
}

std::string InstallerTest::Pid() const {
  std::string pid;
  EXPECT_TRUE(WaitFor([&] { return !(pid = ReadFile(pidFile)).empty(); }, std::chrono::seconds(kRunSeconds)))
      << "the runner never named the installer's process";
  return pid.substr(0, pid.find('\n'));
}

std::vector<std::string> InstallerTest::VisibleWindows() const {
  const ProgramOutput listing = RunWindowsProgram(Win64Dir() / "vxres.exe", {"windows", Pid()});
  std::vector<std::string> titles;
  std::istringstream lines(listing.output);
  for (std::string id, visible; lines >> id >> visible;) {
    std::string title;
    std::getline(lines, title);
    // The title still starts with the separating space: "42 1 My App" leaves " My App". An
    // untitled window stays in the list as an empty string.
    if (visible == "1") titles.push_back(title.empty() ? "" : title.substr(1));
  }
  return titles;
}

}  // namespace varnox::e2e
