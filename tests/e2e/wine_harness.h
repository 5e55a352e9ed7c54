// Runs the real Windows executables under Wine from Linux tests.
//
// The Wine session (prefix, X display, persistent wineserver) is started by
// the test fixture script; its variables come from the file "env" in its
// state folder. Programs are started through vxrun, which takes the
// exact command line from the environment and reports the full 32-bit exit
// code.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace varnox::e2e {

struct RunResult {
  std::optional<std::uint32_t> exitCode;  // none: timeout or runner failure
  std::string runnerOutput;               // what vxrun printed, for messages
};

// An exit code as the tests compare it: "0x" and eight upper-case digits.
std::string Hex(std::uint32_t code);

// Z:\ maps to the Linux root.
std::string WindowsPath(const std::filesystem::path& linuxPath);

// Runs |commandLine| (UTF-8; the program path in it as a Windows path) with
// vxrun under 64-bit Wine. |extraEnvironment| is added to the process's.
RunResult RunWindowsCommand(const std::string& commandLine, int timeoutSeconds = 60,
                            const std::map<std::string, std::string>& extraEnvironment = {});

struct ProgramOutput {
  int status = -1;     // Linux exit status: the low 8 bits of the exit code
  std::string output;  // standard output and error
};

// Runs a console |program| directly under 64-bit Wine with plain |arguments|
// (Wine re-quotes them; keep them free of quotes and backslash runs).
ProgramOutput RunWindowsProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                int timeoutSeconds = 60,
                                const std::map<std::string, std::string>& extraEnvironment = {});

// Runs a Linux program (such as the host build's packer).
ProgramOutput RunHostProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                             int timeoutSeconds = 120);

// A program on PATH (such as osslsigncode); throws, naming it, when there is
// none.
std::filesystem::path HostTool(const std::string& name);

// The product the tests' installers name, as every build must.
inline constexpr char kProductName[] = "Quelby";
inline constexpr char kHelpUrl[] = "https://help.test/Installer/Help";

// |build|'s arguments with the product's name and help page added where
// they do not give them.
inline std::vector<std::string> NamedBuild(std::vector<std::string> build) {
  const auto gives = [&build](const char* flag) {
    for (const std::string& arg : build) {
      if (arg == flag) return true;
    }
    return false;
  };
  if (!gives("--product-name")) build.insert(build.end(), {"--product-name", kProductName});
  if (!gives("--help-url")) build.insert(build.end(), {"--help-url", kHelpUrl});
  return build;
}

// An installer packed from the x86_64 build into |folder| and signed, whose
// payload is the test payload (vxpayload, as setup.exe) and a data file.
std::filesystem::path PackTestInstaller(const std::filesystem::path& folder);

// The throwaway certificate the session signs with; its subject and issuer
// are "Varnox Test Signer", its serial number 1A2B3C4D5E6F.
std::filesystem::path SigningCertificate();
inline constexpr char kSignedProgramName[] = "Quelby Setup";
inline constexpr char kSignedMoreInfo[] = "https://quelby.example/info";

// Signs |input| into |output| with the session's certificate, naming the
// program kSignedProgramName and linking kSignedMoreInfo; throws on failure.
void SignInstaller(const std::filesystem::path& input, const std::filesystem::path& output);

// A Wine prefix of a test's own, for a test that changes the machine (its
// registry): other tests keep seeing the session's machine. It shares the
// session template's files by hard link (Wine adds files to a prefix while
// it runs but does not rewrite them) and has its own registry, with the
// session's display settings (tests/e2e/machines/desktop.reg). Its Wine
// server is stopped when the object goes.
class PrivateMachine {
 public:
  explicit PrivateMachine(const std::filesystem::path& folder);
  ~PrivateMachine();
  PrivateMachine(const PrivateMachine&) = delete;
  PrivateMachine& operator=(const PrivateMachine&) = delete;

  // Imports a registry file's text (REGEDIT4); throws when regedit fails.
  void ImportRegistry(const std::string& text);
  // What "reg query |key| /v |value|" prints; throws when reg fails (as it
  // does when the value is missing).
  std::string QueryRegistry(const std::string& key, const std::string& value);
  // Ends the prefix's wineserver and starts another, which reads what the
  // server reads only at its start (the system colours) anew.
  void RestartServer();
  // What RunWindowsCommand needs to run in this prefix.
  std::map<std::string, std::string> Environment() const { return {{"WINEPREFIX", m_prefix.string()}}; }

 private:
  // Runs the prefix's wineserver with |arguments|.
  void Server(const std::vector<std::string>& arguments) const;

  std::filesystem::path m_folder;
  std::filesystem::path m_prefix;
};

// The source tree.
std::filesystem::path SourceDir();

// The version the project declares, which every build must carry.
std::string ExpectedVersion();

// The host build's varnox-pack.
std::filesystem::path HostPacker();

// Where the GUI tests leave their screenshots.
std::filesystem::path ScreenshotDir();

// The Windows build directories.
std::filesystem::path Win64Dir();
std::filesystem::path Win32Dir();

// A fresh, empty folder for one test's files, inside the Wine session's
// scratch folder: every test run starts with an empty one, and a failed
// test's files stay there for a look until the next run.
std::filesystem::path FreshWorkDir(const std::string& name);

std::string ReadFile(const std::filesystem::path& path);
// How often |part| occurs in |text|.
std::size_t Occurrences(const std::string& text, const std::string& part);
// Writes |content| to |path|, making its folders.
void MakeFile(const std::filesystem::path& path, const std::string& content);

// The one way the tests wait for something the program does: polls
// |condition| until it holds or |timeout| has passed, and says whether it
// held. A test that expects something not to happen waits instead for a
// sign that the program got past the point where it would have happened.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(30));

}  // namespace varnox::e2e
