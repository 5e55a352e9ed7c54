// What the resource compiler put into both builds: the string table's
// escape-sensitive texts and its entries, the manifest and the version, the
// pictures at both scales and the icon at every size.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "tests/e2e/wine_harness.h"

namespace varnox::e2e {
namespace {

namespace fs = std::filesystem;

std::map<unsigned, std::string> StringTable(const fs::path& executable) {
  const ProgramOutput run = RunWindowsProgram(Win64Dir() / "vxres.exe", {"strings", WindowsPath(executable)});
  EXPECT_EQ(run.status, 0) << run.output;
  std::map<unsigned, std::string> entries;
  std::istringstream lines(run.output);
  for (std::string line; std::getline(lines, line);) {
    const auto equals = line.find('=');
    if (equals != std::string::npos) entries[static_cast<unsigned>(std::stoul(line.substr(0, equals)))] = line.substr(equals + 1);
  }
  return entries;
}

class BuiltResourcesTest : public ::testing::TestWithParam<const char*> {
 protected:
  fs::path Executable() const {
    return (std::string(GetParam()) == "win32" ? Win32Dir() : Win64Dir()) / "VarnoxInstaller.exe";
  }
};

// The table as built, checked against the texts as the installer's users
// see them: the escapes that the resource compiler must keep, and exactly
// the entries the installer and the packer know by id.
TEST_P(BuiltResourcesTest, StringTableKeepsEscapesAndHoldsExactlyTheKnownEntries) {
  const std::map<unsigned, std::string> table = StringTable(Executable());
  const std::map<unsigned, std::string> escapeSensitive = {
      {101, "&About %s..."},
      {102, "Insufficient disk space on drive '%s'. %.1f %s of free disk space is required."},
      {112, "%s failed with exit code 0x%08x."},
      {114, "Command line '%s' incorrect.\\nValid switches include:- \\n\\t extract [path] log [path] temp "
            "[path]\\nExample\\n\\t log c:\\\\log.txt /IAgreeToTheEULA products All"},
      {169, "The file \"%s\" is not signed. Error 0x%x"},
  };
  for (const auto& [id, text] : escapeSensitive) {
    ASSERT_TRUE(table.count(id)) << "entry " << id << " is missing";
    EXPECT_EQ(table.at(id), text) << "entry " << id;
  }
  ASSERT_TRUE(table.count(149));
  const std::string help = table.at(149);
  EXPECT_EQ(help.substr(help.size() - 15), "/Installer/Help") << help;

  std::set<unsigned> ids;
  for (const auto& [id, text] : table) ids.insert(id);
  // Build configuration, help page, download pages, zero GUID (the default
  // language is empty, so not stored); then the message texts and the
  // windows' own texts.
  const std::set<unsigned> known = {0,   1,   103, 138, 139, 140, 141, 142, 143, 144, 145, 147, 148, 149,
                                    150, 151, 152, 153, 154, 200, 101, 102, 104, 105, 106, 108, 109, 110,
                                    111, 112, 113, 114, 115, 116, 117, 118, 119, 124, 125, 126, 127, 128,
                                    135, 137, 160, 161, 162, 163, 164, 165, 166, 167, 168, 169, 170, 171,
                                    172, 173, 174, 175};
  EXPECT_EQ(ids, known);
}

TEST_P(BuiltResourcesTest, ManifestAsksForAdministratorAndCommonControls6) {
  const ProgramOutput run = RunWindowsProgram(Win64Dir() / "vxres.exe", {"manifest", WindowsPath(Executable())});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("name=\"Varnox.Installer\" version=\"" + ExpectedVersion() + "\""), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("level=\"requireAdministrator\" uiAccess=\"false\""), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""), std::string::npos);
  for (const char* os : {"e2011457-1546-43c5-a5fe-008deee3d3f0", "35138b9a-5d96-4fbd-8e2d-a2440225f93a",
                         "4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38", "1f676c76-80e1-4239-95bb-83d0f6d0da78",
                         "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a"}) {
    EXPECT_NE(run.output.find(os), std::string::npos) << os;
  }
}

TEST_P(BuiltResourcesTest, ProductVersionIsTheInstallersOwn) {
  const ProgramOutput run = RunWindowsProgram(Win64Dir() / "vxres.exe", {"version", WindowsPath(Executable())});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, ExpectedVersion() + "\n");
}

// The pictures as a build finds them, each at 100 % and 200 %, and an icon
// of every size Windows asks for between 100 and 200 % and for its largest
// views, which loads at each of them (all its images are PNG).
TEST_P(BuiltResourcesTest, PicturesAtBothScalesAndTheIconAtEverySize) {
  const ProgramOutput inspected = RunHostProgram(HostPacker(), {"inspect", Executable().string()});
  ASSERT_EQ(inspected.status, 0) << inspected.output;
  for (const char* line : {"banner 100 % (picture 130)\t634 x 78\tthe stub's own\n",
                           "banner 200 % (picture 230)\t1268 x 156\tthe stub's own\n",
                           "splash 100 % (picture 133)\t425 x 208\tthe stub's own\n",
                           "splash 200 % (picture 233)\t850 x 416\tthe stub's own\n",
                           "icon (icon group 5)\t16, 20, 24, 32, 40, 48, 64, 256 pixels\tthe stub's own\n"}) {
    EXPECT_NE(inspected.output.find(line), std::string::npos) << line << inspected.output;
  }
  const ProgramOutput icons = RunWindowsProgram(Win64Dir() / "vxres.exe", {"icon", WindowsPath(Executable())});
  ASSERT_EQ(icons.status, 0) << icons.output;
  for (const int size : {16, 20, 24, 32, 40, 48, 64, 256}) {
    const std::string loaded = std::to_string(size) + " " + std::to_string(size) + "x" + std::to_string(size) + " ";
    EXPECT_NE(icons.output.find(loaded), std::string::npos) << size << ":\n" << icons.output;
  }
}

// A DLL that is not a KnownDLL would be looked for beside the installer
// first: the installer imports only KnownDLLs and loads the others from the
// system folder itself.
TEST_P(BuiltResourcesTest, TheInstallerImportsOnlyKnownDlls) {
  const std::string objdump = std::string(GetParam()) == "win32" ? "i686-w64-mingw32-objdump" : "x86_64-w64-mingw32-objdump";
  const ProgramOutput headers = RunHostProgram(HostTool(objdump), {"-p", Executable().string()});
  ASSERT_EQ(headers.status, 0) << headers.output;
  const std::set<std::string> knownDlls = {"advapi32.dll", "kernel32.dll", "msvcrt.dll", "ole32.dll",
                                           "shell32.dll",  "shlwapi.dll",  "user32.dll", "gdi32.dll"};
  std::istringstream lines(headers.output);
  std::size_t imports = 0;
  for (std::string line; std::getline(lines, line);) {
    const auto at = line.find("DLL Name: ");
    if (at == std::string::npos) continue;
    std::string name = line.substr(at + 10);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_TRUE(knownDlls.count(name)) << name << " is imported";
    ++imports;
  }
  EXPECT_GT(imports, 0u);
}

INSTANTIATE_TEST_SUITE_P(Builds, BuiltResourcesTest, ::testing::Values("win64", "win32"));

}  // namespace
}  // namespace varnox::e2e
