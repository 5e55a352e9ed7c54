// Whole runs of installers packed from the x86_64 build, under Wine: the
// payload (vxpayload) records what it was given; the tests look at the exit
// code, the log and what is left on disk. Runs that show windows (the
// splash, the payload's) share the screen with the GUI tests and are among
// them (gui_e2e_test.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/installer_fixture.h"
#include "tests/e2e/wine_harness.h"

namespace varnox::e2e {
namespace {

namespace fs = std::filesystem;

using RunTest = InstallerTest;

TEST_F(RunTest, ANormalRunPassesTheCommandLineInAndTheExitCodeOut) {
  Pack();
  for (const std::int32_t code : {0, 7, -5, static_cast<std::int32_t>(0x80131700)}) {
    fs::remove(record);
    const RunResult run = Run("/IAgreeToTheEULA extra", {{"VXPAYLOAD_EXIT", std::to_string(code)}});
    ASSERT_TRUE(run.exitCode.has_value()) << run.runnerOutput;
    EXPECT_EQ(Hex(*run.exitCode), Hex(static_cast<std::uint32_t>(code)));
    const auto fields = Record();
    const std::string workspace = fields.at("cwd");
    EXPECT_EQ(workspace.rfind(WindowsPath(temp) + "\\{", 0), 0u) << workspace;
    EXPECT_EQ(workspace.size(), WindowsPath(temp).size() + 39);
    EXPECT_EQ(fields.at("cmdline"), "\"" + workspace + "\\setup.exe\" extra /temp \"" + WindowsPath(temp) +
                                        "\" /log \"" + WindowsPath(logFile) + "\" /IAgreeToTheEULA ");
    EXPECT_EQ(EntriesIn(temp), 0u) << "the workspace is gone, the temporary folder is not";
    EXPECT_EQ(Log().find("System error"), std::string::npos) << "nothing failed\n" << Log();
  }
}

// What a user types reaches the payload's own argument vector as the
// installer's got it: one argument each, however many blanks or quotes.
TEST_F(RunTest, EveryArgumentReachesThePayloadsArgumentVectorAsOne) {
  Pack();
  const std::pair<const char*, const char*> cases[] = {
      {R"(INSTALLDIR="C:\Program Files\Contoso")", R"(INSTALLDIR=C:\Program Files\Contoso)"},
      {R"("TARGET=D:\with blanks\")", R"(TARGET=D:\with blanks")"},
      {R"(NAME=a\"quoted\"word)", R"(NAME=a"quoted"word)"},
      {R"("tab	inside")", "tab\tinside"},
      {"plain", "plain"},
  };
  for (const auto& [typed, received] : cases) {
    fs::remove(record);
    const RunResult run = Run(std::string("/IAgreeToTheEULA ") + typed);
    ASSERT_EQ(run.exitCode, 0u) << typed << "\n" << run.runnerOutput;
    std::vector<std::string> arguments;
    for (const auto& [key, value] : Record()) {
      if (key.starts_with("arg")) arguments.push_back(value);
    }
    EXPECT_EQ(std::count(arguments.begin(), arguments.end(), received), 1)
        << typed << " reached the payload as\n" << Record().at("cmdline");
  }
}

TEST_F(RunTest, DontRunKeepLeavesEveryFileWithItsBytes) {
  MakeFile(work / "info.xml", "<info build=\"7\"/>");
  Pack();
  // Signing puts its certificates at the end of the file: a block meant to
  // be found there is added to the signed file.
  const fs::path tagged = work / "tagged.exe";
  const ProgramOutput tagging =
      RunHostProgram(HostPacker(), {"tag", installer.string(), "--info", (work / "info.xml").string(), "-o",
                                    tagged.string()});
  ASSERT_EQ(tagging.status, 0) << tagging.output;
  fs::rename(tagged, installer);
  const RunResult run = Run("/IAgreeToTheEULA /dontrun /keep");
  ASSERT_EQ(run.exitCode, 0u) << run.runnerOutput;
  EXPECT_FALSE(fs::exists(record)) << "the payload never ran";
  ASSERT_EQ(EntriesIn(temp), 1u);
  const fs::path workspace = fs::directory_iterator(temp)->path();
  std::map<std::string, std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(workspace)) {
    if (entry.is_regular_file()) found[fs::relative(entry.path(), workspace).generic_string()] = ReadFile(entry.path());
  }
  const std::map<std::string, std::string> expected = {
      {"data.txt", ReadFile(payload / "data.txt")},
      {"sub/nested.bin", ReadFile(payload / "sub" / "nested.bin")},
      {"setup.exe", ReadFile(payload / "setup.exe")},
      {"info.xml", "<info build=\"7\"/>"},
  };
  EXPECT_TRUE(found == expected) << "files differ from the payload";
  EXPECT_NE(Log().find("\nFound embedded information '<info build=\"7\"/>'\r\nWritten out embedded information 17 "
                       "bytes to file "),
            std::string::npos)
      << Log();
  EXPECT_NE(Log().find("Remove folder 'No'"), std::string::npos);
}

// Little-endian number of |size| bytes at |at|.
std::uint64_t NumberAt(const std::string& bytes, std::size_t at, int size) {
  std::uint64_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = (value << 8) | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
  return value;
}

TEST_F(RunTest, ACompressedInstallerRunsItsPayloadAndADamagedOneEndsAsACorruptFile) {
  std::string text;
  while (text.size() < (300 << 10)) text += "a line that repeats, as text in a real payload does\n";
  MakeFile(payload / "sub" / "big.txt", text);
  Pack({"--compress", "lzma"});
  const RunResult run = Run("/IAgreeToTheEULA extra", {{"VXPAYLOAD_EXIT", "7"}});
  ASSERT_EQ(run.exitCode, 7u) << run.runnerOutput << Log();
  EXPECT_EQ(EntriesIn(temp), 0u);

  const RunResult kept = Run("/IAgreeToTheEULA /dontrun /keep");
  ASSERT_EQ(kept.exitCode, 0u) << kept.runnerOutput << Log();
  ASSERT_EQ(EntriesIn(temp), 1u);
  const fs::path workspace = fs::directory_iterator(temp)->path();
  for (const auto& entry : fs::recursive_directory_iterator(payload)) {
    if (!entry.is_regular_file()) continue;
    const fs::path relative = fs::relative(entry.path(), payload);
    EXPECT_TRUE(ReadFile(workspace / relative) == ReadFile(entry.path())) << relative;
  }
  fs::remove_all(workspace);

  // Tagged and described like any signed installer.
  MakeFile(work / "info.xml", "<info build=\"8\"/>");
  const fs::path tagged = work / "tagged.exe";
  const ProgramOutput tagging = RunHostProgram(
      HostPacker(), {"tag", installer.string(), "--info", (work / "info.xml").string(), "-o", tagged.string()});
  ASSERT_EQ(tagging.status, 0) << tagging.output;
  const ProgramOutput intune = RunHostProgram(HostPacker(), {"manifest", tagged.string(), "--intune"});
  EXPECT_EQ(intune.status, 0) << intune.output;
  EXPECT_NE(intune.output.find("\"returnCode\": 3010"), std::string::npos) << intune.output;
  fs::rename(tagged, installer);
  const RunResult taggedRun = Run("/IAgreeToTheEULA /dontrun /keep");
  ASSERT_EQ(taggedRun.exitCode, 0u) << taggedRun.runnerOutput << Log();
  ASSERT_EQ(EntriesIn(temp), 1u);
  const fs::path taggedWorkspace = fs::directory_iterator(temp)->path();
  EXPECT_EQ(ReadFile(taggedWorkspace / "info.xml"), "<info build=\"8\"/>");
  EXPECT_TRUE(ReadFile(taggedWorkspace / "sub" / "big.txt") == text);
  fs::remove_all(taggedWorkspace);

  // One byte in the middle of the first block's stream: its 5 property
  // bytes lead to it: the packer's lc 3, lp 0, pb 0 (0x03), then the
  // dictionary size the index gives.
  std::string image = ReadFile(installer);
  // The last: the installer's own code holds the marker too.
  const std::size_t index = image.rfind("VXZ1");
  ASSERT_NE(index, std::string::npos);
  const std::string dictionary = image.substr(index + 20, 4);
  const std::uint64_t stored = NumberAt(image, index + 24, 8);
  const std::size_t stream = image.find('\x03' + dictionary);
  ASSERT_NE(stream, std::string::npos);
  image[stream + stored / 2] = static_cast<char>(image[stream + stored / 2] ^ 0x55);
  MakeFile(installer, image);
  // Damaged, the signature no longer holds: a run that only extracts goes on.
  const RunResult damaged = Run("/IAgreeToTheEULA /dontrun");
  EXPECT_EQ(damaged.exitCode, 0x80040167u) << damaged.runnerOutput << Log();
  EXPECT_NE(Log().find("Write file has failed"), std::string::npos) << Log();
  EXPECT_EQ(EntriesIn(temp), 0u) << "the workspace goes as after any failure";
}

// A payload may leave folders deeper than MAX_PATH; the workspace still goes.
TEST_F(RunTest, FoldersDeeperThanMaxPathLeftByThePayloadAreRemoved) {
  Pack();
  const RunResult kept = Run("/IAgreeToTheEULA /keep", {{"VXPAYLOAD_DEEP", "1"}});
  ASSERT_EQ(kept.exitCode, 0u) << kept.runnerOutput << Log();
  ASSERT_EQ(EntriesIn(temp), 1u);
  std::size_t deepest = 0;
  for (const auto& entry : fs::recursive_directory_iterator(temp)) {
    if (entry.path().filename() == "bottom.txt") deepest = WindowsPath(entry.path()).size();
  }
  EXPECT_GT(deepest, 260u) << "the payload left a file beyond MAX_PATH";
  fs::remove_all(temp);
  fs::create_directories(temp);

  const RunResult run = Run("/IAgreeToTheEULA", {{"VXPAYLOAD_DEEP", "1"}});
  ASSERT_EQ(run.exitCode, 0u) << run.runnerOutput << Log();
  EXPECT_EQ(EntriesIn(temp), 0u) << Log();
}

// The installer holds its own file, shared for reading only, from before its
// signature is checked until it ends: the file it verified and extracted
// from cannot be changed or put aside under it.
TEST_F(RunTest, TheInstallerFileCannotBeChangedWhileItRuns) {
  Pack();
  const RunResult run = Run("/IAgreeToTheEULA", {{"VXPAYLOAD_TRY_CHANGE", WindowsPath(installer)}});
  ASSERT_EQ(run.exitCode, 0u) << run.runnerOutput;
  const std::map<std::string, std::string> recorded = Record();
  constexpr const char* kSharingViolation = "32";
  EXPECT_EQ(recorded.at("write"), kSharingViolation);
  EXPECT_EQ(recorded.at("rename"), kSharingViolation);
  EXPECT_TRUE(fs::exists(installer));
}

TEST_F(RunTest, ZeroGuidNamesTheWorkspaceAfterTheZeroGuid) {
  Pack();
  const RunResult run = Run("/IAgreeToTheEULA /zeroguid /keep");
  ASSERT_EQ(run.exitCode, 0u) << run.runnerOutput;
  EXPECT_EQ(Record().at("cwd"), WindowsPath(temp) + "\\{00000000-0000-0000-0000-000000000000}");
  EXPECT_TRUE(fs::exists(temp / "{00000000-0000-0000-0000-000000000000}" / "setup.exe"));
}

// A predictable workspace name lets anyone plant a folder there first.
TEST_F(RunTest, APlantedZeroGuidWorkspaceIsNeverWrittenThroughNorEmptied) {
  Pack();
  const fs::path precious = work / "precious";
  MakeFile(precious / "keep.txt", "mine");
  const fs::path planted = temp / "{00000000-0000-0000-0000-000000000000}";
  struct Case {
    const char* name;
    fs::path link;  // the directory link planted
    const char* logged;
  };
  const Case cases[] = {
      {"the workspace itself is a link", planted, "is a link or not a folder: refused"},
      // Wine cannot remove a Linux link from the Windows side: the
      // workspace is refused (on Windows the link goes and the run goes on).
      {"a link inside the workspace", planted / "sub", "workspace refused"},
  };
  for (const Case& c : cases) {
    fs::remove_all(temp);
    fs::create_directories(c.link.parent_path());
    fs::create_directory_symlink(precious, c.link);
    fs::remove(record);
    const RunResult run = Run("/IAgreeToTheEULA /zeroguid");
    ASSERT_TRUE(run.exitCode.has_value()) << c.name << run.runnerOutput;
    EXPECT_EQ(Hex(*run.exitCode), "0x80004005") << c.name;
    EXPECT_NE(Log().find(c.logged), std::string::npos) << c.name << "\n" << Log();
    EXPECT_FALSE(fs::exists(record)) << c.name;
    std::vector<std::string> inPrecious;
    for (const auto& entry : fs::directory_iterator(precious)) inPrecious.push_back(entry.path().filename().string());
    EXPECT_EQ(inPrecious, std::vector<std::string>{"keep.txt"}) << c.name << ": written through the link";
    EXPECT_EQ(ReadFile(precious / "keep.txt"), "mine") << c.name;
    fs::remove(c.link);
  }
}

TEST_F(RunTest, ALogNameOutsideTheCodePageNeverOpensItsBestFitNeighbour) {
  Pack();
  MakeFile(work / "x.log", "someone else's log");
  // \xEF\xBD\x98 is a full-width x, which best-fit mapping makes an 'x'.
  const fs::path wide = work / "\xEF\xBD\x98.log";
  logFile = wide;
  const RunResult run = Run("/IAgreeToTheEULA /dontrun");
  ASSERT_EQ(run.exitCode, 0u) << run.runnerOutput;
  EXPECT_EQ(ReadFile(work / "x.log"), "someone else's log");
  EXPECT_NE(ReadFile(wide).find("Ended "), std::string::npos);
}

TEST_F(RunTest, BrokenBuildsAndMachinesEndWithTheirCodeAndStartNothing) {
  MakeFile(work / "wrong-size", "102*setup.exe*5");
  MakeFile(work / "no-program", "102*data.txt*10");
  struct Case {
    const char* name;
    std::vector<std::string> pack;
    bool withPayload;
    std::string arguments;
    std::uint32_t expected;
    const char* logged;
  };
  const Case cases[] = {
      {"size differs from the manifest", {"--raw-manifest", (work / "wrong-size").string()}, true, "/IAgreeToTheEULA",
       0x80040167, "Write file has failed"},
      {"no program in the manifest",
       {"--raw-manifest", (work / "no-program").string(), "--raw-resource", "102=" + (payload / "data.txt").string()},
       false, "/IAgreeToTheEULA", 0x80070057, "Run Program returned error"},
      {"processor mode refused", {"--program-type", "x32Only"}, true, "/IAgreeToTheEULA", 0x80004004,
       "Incorrect processor mode with installation type"},
  };
  for (const Case& c : cases) {
    Pack(c.pack, c.withPayload);
    fs::remove(record);
    const RunResult run = Run(c.arguments);
    ASSERT_TRUE(run.exitCode.has_value()) << c.name << run.runnerOutput;
    EXPECT_EQ(Hex(*run.exitCode), Hex(c.expected)) << c.name;
    EXPECT_FALSE(fs::exists(record)) << c.name << ": the payload ran";
    EXPECT_NE(Log().find(c.logged), std::string::npos) << c.name << "\n" << Log();
    EXPECT_EQ(EntriesIn(temp), 0u) << c.name << ": the workspace was left";
  }
}

TEST_F(RunTest, AnUnusableTempFolderInASilentRunFailsWithoutAsking) {
  Pack();
  temp = work / "missing" / "deeper";  // two levels missing: the probe cannot make it
  const RunResult run = Run("/IAgreeToTheEULA");
  ASSERT_TRUE(run.exitCode.has_value()) << run.runnerOutput;
  EXPECT_EQ(Hex(*run.exitCode), "0x80004005");
  EXPECT_NE(Log().find("Not Prompting the user as silent installation\r\n"), std::string::npos) << Log();
  EXPECT_FALSE(fs::exists(record));
}

TEST_F(RunTest, ALinkLeftByThePayloadIsRemovedNotFollowed) {
  Pack();
  const fs::path precious = work / "precious";
  MakeFile(precious / "keep.txt", "mine");
  const fs::path go = work / "go";
  auto running = std::async(std::launch::async, [&] {
    return Run("/IAgreeToTheEULA", {{"VXPAYLOAD_MAKE", "1"}, {"VXPAYLOAD_WAIT_FOR", WindowsPath(go)}});
  });
  // Once the payload runs, plant a link in its workspace (Windows programs
  // cannot make one under Wine; a Linux symlink looks like a junction).
  ASSERT_TRUE(PayloadStarted(running));
  ASSERT_EQ(EntriesIn(temp), 1u);
  const fs::path workspace = fs::directory_iterator(temp)->path();
  fs::create_directory_symlink(precious, workspace / "link");
  MakeFile(go, "");
  const RunResult run = running.get();
  ASSERT_EQ(run.exitCode, 0u) << run.runnerOutput;

  EXPECT_EQ(ReadFile(precious / "keep.txt"), "mine");
  EXPECT_NE(Log().find("Deletion link '" + WindowsPath(workspace / "link") + "'"), std::string::npos) << Log();
  // (Wine cannot delete a Linux symbolic link from the Windows side, so the
  // link itself stays here; on Windows it goes with the reparse point.)
  EXPECT_FALSE(fs::exists(workspace / "made")) << "the payload's own folder is removed";
  // A read-only file is left as it is, and its folder with it: no other
  // program holds it, so nothing waits for it.
  EXPECT_TRUE(fs::exists(workspace / "readonly.txt"));
  EXPECT_EQ(Log().find("Waiting for"), std::string::npos) << Log();
  EXPECT_FALSE(fs::exists(workspace / "setup.exe"));
}

// Links to files, one in the place of a payload file and one beside them,
// put there while the payload runs: Wine shows each as a plain file, and
// deleting it, by name or through a handle, deletes what it points to.
// Neither the targets nor the files beside them are ever touched; each link
// is removed itself or logged as left behind.
TEST_F(RunTest, ALinkToAFileLeftInTheWorkspaceNeverCostsItsTarget) {
  Pack();
  const fs::path outside = work / "outside";
  MakeFile(outside / "target.txt", "target");
  MakeFile(outside / "beside-target.txt", "neighbour");
  MakeFile(outside / "other.txt", "other");
  const fs::path go = work / "go";
  auto running = std::async(std::launch::async, [&] {
    return Run("/IAgreeToTheEULA", {{"VXPAYLOAD_WAIT_FOR", WindowsPath(go)}});
  });
  ASSERT_TRUE(PayloadStarted(running));
  ASSERT_EQ(EntriesIn(temp), 1u);
  const fs::path workspace = fs::directory_iterator(temp)->path();
  const std::vector<fs::path> links = {workspace / "data.txt", workspace / "sub" / "added.txt"};
  fs::remove(links[0]);
  fs::create_symlink(outside / "target.txt", links[0]);
  fs::create_symlink(outside / "other.txt", links[1]);
  MakeFile(go, "");
  const RunResult run = running.get();
  ASSERT_EQ(run.exitCode, 0u) << run.runnerOutput;

  for (const auto& [name, content] : std::map<std::string, std::string>{
           {"target.txt", "target"}, {"beside-target.txt", "neighbour"}, {"other.txt", "other"}}) {
    EXPECT_EQ(ReadFile(outside / name), content) << name << " was touched\n" << Log();
  }
  for (const fs::path& link : links) {
    EXPECT_TRUE(!fs::is_symlink(link) || Log().find("Left behind '" + WindowsPath(link) + "'\r\n") != std::string::npos)
        << link << " stays unlogged\n" << Log();
  }
  EXPECT_FALSE(fs::exists(workspace / "setup.exe"));
  EXPECT_FALSE(fs::exists(workspace / "sub" / "nested.bin"));
}

// A payload may leave folders nested hundreds deep; they go, however deep.
TEST_F(RunTest, AChainOfFoldersHundredsDeepIsRemoved) {
  Pack();
  const RunResult run = Run("/IAgreeToTheEULA", {{"VXPAYLOAD_CHAIN", "300"}});
  ASSERT_EQ(run.exitCode, 0u) << run.runnerOutput;
  EXPECT_EQ(EntriesIn(temp), 0u) << Log();
  EXPECT_NE(Log().find("\\c\\bottom.txt'"), std::string::npos) << "the chain was made";
  EXPECT_EQ(Log().find("Left behind"), std::string::npos) << Log();
}

}  // namespace
}  // namespace varnox::e2e
