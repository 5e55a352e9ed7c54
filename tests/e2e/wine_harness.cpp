#include "tests/e2e/wine_harness.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/personality.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

// Declared at global scope because it must name the C library's variable; inside the namespace it
// would be a different one.
extern char** environ;

namespace varnox::e2e {

namespace {

// An environment variable, or the value the build configured.
std::string Setting(const char* name, const char* configured) {
  // A variable that is set but empty counts as unset. In the calls below, the quoted name is
  // looked up at run time and the bare macro is the compiled-in fallback.
  const char* value = std::getenv(name);
  return value && *value ? value : configured;
}

// Reads NAME=value lines. The first '=' splits, so a value may contain more of them; a line
// without one is skipped, and quotes are kept as part of the value. Callers use at(), which throws
// when a name they need is absent.
std::map<std::string, std::string> SessionVariables() {
  const std::filesystem::path envFile = std::filesystem::path(Setting("VARNOX_WINE_STATE", VARNOX_WINE_STATE)) / "env";
  std::ifstream in(envFile);
  if (!in) throw std::runtime_error("no Wine session: " + envFile.string() + " is missing");
  std::map<std::string, std::string> variables;
  for (std::string line; std::getline(in, line);) {
    const auto equals = line.find('=');
    if (equals != std::string::npos) variables[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return variables;
}

}  // namespace

std::string Hex(std::uint32_t code) {
  // Ten characters and the terminator fit easily. The code is padded to eight digits, so 7 gives
  // 0x00000007.
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", code);
  return text;
}

std::string WindowsPath(const std::filesystem::path& linuxPath) {
  // Wine shows the Linux root as drive Z: by default. The path is made absolute first, since a
  // relative one would have no meaning after the drive: /tmp/a b/run.log becomes Z:\tmp\a
  // b\run.log.
  std::string text = "Z:" + std::filesystem::absolute(linuxPath).lexically_normal().string();
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  return text;
}

std::filesystem::path SourceDir() { return VARNOX_SOURCE_DIR; }

std::string ExpectedVersion() { return VARNOX_VERSION; }

std::filesystem::path HostPacker() { return Setting("VARNOX_PACK", VARNOX_PACK); }

std::filesystem::path ScreenshotDir() { return Setting("VARNOX_SCREENSHOTS", VARNOX_SCREENSHOT_DIR); }

std::filesystem::path Win64Dir() { return Setting("VARNOX_WIN64_DIR", VARNOX_WIN64_DIR); }
std::filesystem::path Win32Dir() { return Setting("VARNOX_WIN32_DIR", VARNOX_WIN32_DIR); }

std::filesystem::path FreshWorkDir(const std::string& name) {
  // The name must not be empty, or the folder deleted next would be the whole scratch folder.
  // Callers using the same name share, and empty, the same folder.
  const std::filesystem::path dir = std::filesystem::path(SessionVariables().at("VARNOX_SCRATCH")) / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// The temporary stream closes at the end of its statement, so the content is written out on
// return. Existing content is replaced, and binary mode keeps CR and LF as given.
void MakeFile(const std::filesystem::path& path, const std::string& content) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// A missing or unreadable file gives an empty text rather than an error, so callers notice it only
// through their checks on the content.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t found = 0;
  // The search moves on by one character, not by the length of the part, so overlapping matches
  // count: "aa" is found twice in "aaa".
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
  return found;
}

namespace {

// Runs |argv| with |variables| as its whole environment, output to a file
// (never a pipe: Wine's services would hold it open), for at most
// |timeoutSeconds|.
ProgramOutput SpawnAndWait(std::vector<std::string> argvText, const std::map<std::string, std::string>& variables,
                           int timeoutSeconds) {
  // All strings are in place before a pointer to one is taken: a later push_back could move them
  // and leave the pointers dangling. Both pointer arrays must end in a null pointer.
  std::vector<std::string> envText;
  for (const auto& [name, value] : variables) envText.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (auto& text : envText) envp.push_back(text.data());
  envp.push_back(nullptr);
  std::vector<char*> argv;
  for (auto& text : argvText) argv.push_back(text.data());
  argv.push_back(nullptr);

  // mkstemp writes the name it chose over the X's, so this string must be modifiable and
  // afterwards names the real file.
  std::string outputName = (std::filesystem::path(SessionVariables().at("VARNOX_SCRATCH")) / "output-XXXXXX").string();
  const int output = mkstemp(outputName.data());
  if (output < 0) throw std::runtime_error("cannot make a temporary file");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Both streams share one open file and its position, so they append after each other instead of
  // overwriting.
  posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output, STDERR_FILENO);
  // A program that reads its input gets end of file at once instead of waiting on the test's
  // terminal.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t child = 0;
  // This call does not search PATH, so argv[0] must be a path; HostTool finds one for a bare name.
  // It returns an error number, and on failure there is no child to wait for.
  const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(output);
  if (spawned != 0) {
    std::filesystem::remove(outputName);
    throw std::runtime_error(std::string("cannot start ") + argv[0]);
  }

  int status = 0;
  // With WNOHANG, waitpid returns 0 while the child runs. The call that sees it ended also
  // collects it, so only the timeout branch needs another wait.
  const bool ended =
      WaitFor([&] { return waitpid(child, &status, WNOHANG) != 0; }, std::chrono::seconds(timeoutSeconds));
  if (!ended) {
    // The wait after the kill blocks until the child is gone, so no zombie stays and status is
    // filled in.
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  ProgramOutput result;
  result.output = ReadFile(outputName);
  std::filesystem::remove(outputName);
  // A timeout or a death by signal gives -1, which no normal exit can. A normal status has only 8
  // bits, so 0x80040167 would arrive as 0x67; RunWindowsCommand therefore reads the code from
  // text.
  result.status = ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::map<std::string, std::string> ProcessEnvironment() {
  std::map<std::string, std::string> variables;
  for (char** entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    const auto equals = text.find('=');
    if (equals != std::string::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
  }
  return variables;
}

// Starts the Wine loader with |arguments|. Linux puts the heap of a program
// like the loader (fixed at 0x7D000000) anywhere in the gigabyte above it,
// where 0x7FFE0000, Windows' shared user data, lies: about once in a few
// thousand starts the heap already covers that page, and Wine ends the
// process before its program has run ("failed to map the shared user
// data"), or a child's CreateProcessW fails with ERROR_INTERNAL_ERROR. Its
// programs and theirs start without address-space randomization, so the
// heap starts at the same place every time, clear of it.
ProgramOutput RunLoader(const std::vector<std::string>& arguments,
                        const std::map<std::string, std::string>& extraEnvironment, int timeoutSeconds) {
  const auto session = SessionVariables();
  std::map<std::string, std::string> variables = ProcessEnvironment();
  for (const auto& [name, value] : session) variables[name] = value;
  variables["WINEDEBUG"] = "-all";
  variables["LC_ALL"] = "C.UTF-8";  // always present; Wine then uses code page 1252
  for (const auto& [name, value] : extraEnvironment) variables[name] = value;
  std::vector<std::string> argv{session.at("WINE64")};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  // This thread's setting, which the programs it starts inherit.
  personality(static_cast<unsigned long>(personality(0xffffffff)) | ADDR_NO_RANDOMIZE);
  return SpawnAndWait(argv, variables, timeoutSeconds);
}

}  // namespace

// The first executable match in PATH order is returned. Empty entries, which a shell takes as the
// current folder, are skipped, and an unset PATH ends in the exception.
std::filesystem::path HostTool(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    if (folder.empty()) continue;
    const std::filesystem::path candidate = std::filesystem::path(folder) / name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  throw std::runtime_error(name + " is not on PATH (scripts/setup.sh installs it)");
}

// The session's variables are not added here. A failing program does not throw: the caller has to
// look at status.
ProgramOutput RunHostProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                             int timeoutSeconds) {
  std::vector<std::string> argv{program.string()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return SpawnAndWait(argv, ProcessEnvironment(), timeoutSeconds);
}

std::filesystem::path PackTestInstaller(const std::filesystem::path& folder) {
  const std::filesystem::path payload = folder / "payload";
  std::filesystem::create_directories(payload);
  std::filesystem::copy_file(Win64Dir() / "vxpayload.exe", payload / "setup.exe",
                             std::filesystem::copy_options::overwrite_existing);
  MakeFile(payload / "data.txt", "data");
  const std::filesystem::path packed = folder / "unsigned.exe";
  const ProgramOutput packing = RunHostProgram(
      HostPacker(), NamedBuild({"build", "--stub", (Win64Dir() / "VarnoxInstaller.exe").string(), "-o",
                                packed.string(), "--payload", payload.string(), "--program", "setup.exe"}));
  if (packing.status != 0) throw std::runtime_error("cannot pack the test installer: " + packing.output);
  const std::filesystem::path installer = folder / "installer.exe";
  SignInstaller(packed, installer);
  return installer;
}

// The program may be a Linux path or a bare name such as "reg", which Wine looks up itself. The
// status is cut to 8 bits, enough for tools that report success as 0.
ProgramOutput RunWindowsProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                int timeoutSeconds, const std::map<std::string, std::string>& extraEnvironment) {
  std::vector<std::string> all{program.string()};
  all.insert(all.end(), arguments.begin(), arguments.end());
  return RunLoader(all, extraEnvironment, timeoutSeconds);
}

// The certificate that SignInstaller signs with.
std::filesystem::path SigningCertificate() {
  return std::filesystem::path(SessionVariables().at("VARNOX_SIGNING")) / "cert.pem";
}

void SignInstaller(const std::filesystem::path& input, const std::filesystem::path& output) {
  const std::filesystem::path folder = SessionVariables().at("VARNOX_SIGNING");
  // Whatever is at the output afterwards comes from this signing, not an earlier one. Input and
  // output must be different files, since this would delete the input.
  std::filesystem::remove(output);
  const ProgramOutput signing =
      RunHostProgram(HostTool("osslsigncode"),
                     {"sign", "-certs", (folder / "cert.pem").string(), "-key", (folder / "key.pem").string(), "-n",
                      kSignedProgramName, "-i", kSignedMoreInfo, "-in", input.string(), "-out", output.string()});
  if (signing.status != 0) throw std::runtime_error("cannot sign " + input.string() + ": " + signing.output);
}

PrivateMachine::PrivateMachine(const std::filesystem::path& folder) : m_folder(folder), m_prefix(folder / "prefix") {
  const std::filesystem::path templateDir = SessionVariables().at("VARNOX_WINE_TEMPLATE");
  std::filesystem::remove_all(m_prefix);
  std::filesystem::create_directories(m_folder);
  const ProgramOutput linked = RunHostProgram(HostTool("cp"), {"-al", templateDir.string(), m_prefix.string()});
  if (linked.status != 0) throw std::runtime_error("cannot make a private prefix: " + linked.output);
  // Wine rewrites these as it goes; each prefix needs its own.
  for (const char* file : {"system.reg", "user.reg", "userdef.reg", ".update-timestamp"}) {
    std::filesystem::remove(m_prefix / file);
    std::filesystem::copy_file(templateDir / file, m_prefix / file);
  }
  // A server that stays between the test's programs, as the session's
  // does: one that ends seconds after each program takes Wine's services
  // and desktop with it, and the next program waits while they start again,
  // for long on a busy machine. It ends by itself two minutes after the
  // last program should the test never stop it.
  Server({"-p120"});
  // The session's display, as the session's own machine has it.
  ImportRegistry(ReadFile(SourceDir() / "tests" / "e2e" / "machines" / "desktop.reg"));
}

PrivateMachine::~PrivateMachine() { Server({"-k"}); }

void PrivateMachine::Server(const std::vector<std::string>& arguments) const {
  std::map<std::string, std::string> variables = ProcessEnvironment();
  variables["WINEPREFIX"] = m_prefix.string();
  variables["LC_ALL"] = "C.UTF-8";  // as the programs of RunLoader have it
  std::vector<std::string> command{
      (std::filesystem::path(SessionVariables().at("WINE64")).parent_path() / "wineserver").string()};
  command.insert(command.end(), arguments.begin(), arguments.end());
  SpawnAndWait(command, variables, 30);
}

void PrivateMachine::RestartServer() {
  Server({"-k"});
  Server({"-w"});
  Server({"-p120"});
}

void PrivateMachine::ImportRegistry(const std::string& text) {
  const std::filesystem::path file = m_folder / "machine.reg";
  MakeFile(file, text);
  const ProgramOutput imported =
      RunWindowsProgram("regedit", {"/S", WindowsPath(file)}, 60, Environment());
  if (imported.status != 0) throw std::runtime_error("regedit failed: " + imported.output);
}

// Returns the whole text that reg prints, not the bare value, so callers search in it. A value
// that cannot be queried throws.
std::string PrivateMachine::QueryRegistry(const std::string& key, const std::string& value) {
  const ProgramOutput queried = RunWindowsProgram("reg", {"query", key, "/v", value}, 60, Environment());
  if (queried.status != 0) throw std::runtime_error("reg query " + key + " /v " + value + " failed: " + queried.output);
  return queried.output;
}

RunResult RunWindowsCommand(const std::string& commandLine, int timeoutSeconds,
                            const std::map<std::string, std::string>& extraEnvironment) {
  const std::filesystem::path runner = Win64Dir() / "vxrun.exe";
  if (!std::filesystem::exists(runner)) throw std::runtime_error(runner.string() + " is missing: build the win64 preset");
  std::map<std::string, std::string> variables = extraEnvironment;
  // The line travels as one string in a variable, not as an argument list, so its quotes and
  // backslashes are not split and joined on the way. Set after the copy, these two win over the
  // caller's entries.
  variables["VXRUN_COMMAND_LINE"] = commandLine;
  variables["VXRUN_TIMEOUT_MS"] = std::to_string(timeoutSeconds * 1000);
  // vxrun enforces the time limit on the Windows side; this one only guards
  // against Wine itself hanging.
  const ProgramOutput output = RunLoader({runner.string()}, variables, timeoutSeconds + 30);
  RunResult result;
  result.runnerOutput = output.output;
  // The marker is 7 characters long and the next 8 are read as hex: "exit=0x80040167" gives
  // 0x80040167. Without a marker exitCode stays empty, which tests can tell from an exit with 0.
  const auto marker = result.runnerOutput.find("exit=0x");
  if (marker != std::string::npos) {
    result.exitCode = static_cast<std::uint32_t>(std::stoul(result.runnerOutput.substr(marker + 7, 8), nullptr, 16));
  }
  return result;
}

// The condition is tried before the clock is looked at, so it runs at least once even with a zero
// timeout, and once more after the last sleep. A slow condition can overrun the limit, as it is
// never interrupted.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace varnox::e2e
