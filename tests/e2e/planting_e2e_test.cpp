// DLL planting: an installer run from a download folder where someone left
// DLLs under system names beside it, or a ".local" redirection.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/installer_fixture.h"
#include "tests/e2e/wine_harness.h"

namespace varnox::e2e {
namespace {

namespace fs = std::filesystem;

using PlantingTest = InstallerTest;

// DLLs that are not KnownDLLs, which the installer or the system DLLs it
// uses may load. Two more belong here on Windows but cannot be tested under
// Wine 8, whose loader takes them from beside the program whatever the
// process's DLL search says: version.dll, which Wine's own user32 imports,
// and imagehlp.dll, which its wintrust loads late. The installer imports
// neither (BuiltResourcesTest.TheInstallerImportsOnlyKnownDlls).
const std::vector<std::string> kPlantable = {"wintrust", "crypt32", "uxtheme", "dwmapi",
                                             "cryptbase", "msasn1", "comctl32", "wldp"};

std::string Overrides() {
  // The loader is told to prefer a DLL found beside the program, as
  // Windows does for any DLL that is not a KnownDLL.
  std::string names;
  for (const std::string& name : kPlantable) names += (names.empty() ? "" : ",") + name;
  return names + "=n,b";
}

std::vector<std::string> Markers(const fs::path& folder) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("marker-", 0) == 0) found.push_back(name);
  }
  return found;
}

TEST_F(PlantingTest, DllsBesideTheInstallerAreNeverLoaded) {
  Pack();
  for (const std::string& name : kPlantable) fs::copy_file(Win64Dir() / "vxplant.dll", work / (name + ".dll"));
  const fs::path marker = work / "marker";
  const std::map<std::string, std::string> planted = {{"WINEDLLOVERRIDES", Overrides()},
                                                       {"VXPLANT_MARKER", WindowsPath(marker)}};

  // The control: a program that loads by the default search takes the
  // planted DLL, so the planted files and the loader settings do bite.
  fs::copy_file(Win64Dir() / "vxres.exe", work / "vxres.exe");
  const ProgramOutput loaded = RunWindowsProgram(work / "vxres.exe", {"load", "dwmapi.dll"}, 60, planted);
  ASSERT_EQ(loaded.output.rfind("loaded", 0), 0u) << loaded.output;
  const std::vector<std::string> control = Markers(work);
  ASSERT_NE(std::find(control.begin(), control.end(), "marker-dwmapi.dll"), control.end());
  for (const std::string& name : control) fs::remove(work / name);

  const RunResult run = Run("/IAgreeToTheEULA", planted);
  ASSERT_EQ(run.exitCode, 0u) << run.runnerOutput << Log();
  EXPECT_TRUE(Markers(work).empty()) << "a planted DLL was loaded: " << Markers(work).front();
  EXPECT_TRUE(fs::exists(record)) << "the run went on to the payload";
  // The checks that need the DLLs still worked from the system's own.
  EXPECT_NE(Log().find("is signed and the signature was verified."), std::string::npos) << Log();
  EXPECT_NE(Log().find("Digital verification: SerialNumber 1A2B3C4D5E6F\r\n"), std::string::npos) << Log();
}

TEST_F(PlantingTest, ADotLocalRedirectionBesideTheInstallerRefusesTheRun) {
  Pack();
  for (const bool asFolder : {true, false}) {
    const fs::path redirection = work / "installer.exe.local";
    fs::remove_all(redirection);
    if (asFolder) {
      fs::create_directories(redirection);
    } else {
      MakeFile(redirection, "");
    }
    const RunResult run = Run("/IAgreeToTheEULA");
    ASSERT_TRUE(run.exitCode.has_value()) << run.runnerOutput;
    EXPECT_EQ(Hex(*run.exitCode), "0x800704EC") << asFolder;
    EXPECT_NE(Log().find("DLL redirection '" + WindowsPath(redirection) +
                         "' found beside the installer: refusing to run\r\n"),
              std::string::npos)
        << Log();
    EXPECT_EQ(EntriesIn(temp), 0u);
    EXPECT_FALSE(fs::exists(record));
  }
}

}  // namespace
}  // namespace varnox::e2e
