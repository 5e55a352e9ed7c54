// What the resource compiler put into both builds: every string-table entry
// exactly as the installer's texts are written, the manifest and the version.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "res/string_table.h"
#include "tests/e2e/wine_harness.h"

namespace varnox::e2e {
namespace {

namespace fs = std::filesystem;

// The escaping vxres applies; the texts are ASCII.
std::string Escaped(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) {
    switch (c) {
      case L'\n': out += "\\n"; break;
      case L'\r': out += "\\r"; break;
      case L'\t': out += "\\t"; break;
      case L'\\': out += "\\\\"; break;
      default: out += static_cast<char>(c);
    }
  }
  return out;
}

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

TEST_P(BuiltResourcesTest, StringTableHoldsTheShippedTexts) {
  const std::map<unsigned, std::wstring> expected = {
      {IDS_PROGRAM_TYPE, TEXT_PROGRAM_TYPE},
      {IDS_PRODUCT_NAME, TEXT_PRODUCT_NAME},
      {IDS_REQUIRED_DISK_MB, TEXT_REQUIRED_DISK_MB},
      {IDS_DOTNET_20, TEXT_DOTNET_20},
      {IDS_DOTNET_30, TEXT_DOTNET_30},
      {IDS_DOTNET_35, TEXT_DOTNET_35},
      {IDS_DOTNET_40_CLIENT, TEXT_DOTNET_40_CLIENT},
      {IDS_DOTNET_40_FULL, TEXT_DOTNET_40_FULL},
      {IDS_DOTNET_45_CLIENT, TEXT_DOTNET_45_CLIENT},
      {IDS_DOTNET_45_FULL, TEXT_DOTNET_45_FULL},
      {IDS_ADMIN_REQUIRED, TEXT_ADMIN_REQUIRED},
      {IDS_DOTNET_46_FULL, TEXT_DOTNET_46_FULL},
      {IDS_DOTNET_472_FULL, TEXT_DOTNET_472_FULL},
      {IDS_ZERO_GUID, TEXT_ZERO_GUID},
      {IDS_LINK_DOTNET_20, TEXT_LINK_DOTNET_20},
      {IDS_LINK_DOTNET_3, TEXT_LINK_DOTNET_3},
      {IDS_LINK_DOTNET_45, TEXT_LINK_DOTNET_45},
      {IDS_LINK_DOTNET_46, TEXT_LINK_DOTNET_46},
      {IDS_LINK_DOTNET_472, TEXT_LINK_DOTNET_472},
      {IDS_MSG_ABOUT_MENU, TEXT_MSG_ABOUT_MENU},
      {IDS_MSG_DISK_SPACE, TEXT_MSG_DISK_SPACE},
      {IDS_MSG_INCORRECT_BUILD, TEXT_MSG_INCORRECT_BUILD},
      {IDS_MSG_VERSION_LINE, TEXT_MSG_VERSION_LINE},
      {IDS_MSG_ABOUT_TITLE, TEXT_MSG_ABOUT_TITLE},
      {IDS_MSG_DOTNET_REQUIRED, TEXT_MSG_DOTNET_REQUIRED},
      {IDS_MSG_NOT_ADMIN, TEXT_MSG_NOT_ADMIN},
      {IDS_MSG_MSI_ENGINE, TEXT_MSG_MSI_ENGINE},
      {IDS_MSG_CORRUPT_FILE, TEXT_MSG_CORRUPT_FILE},
      {IDS_MSG_PAYLOAD_EXIT_CODE, TEXT_MSG_PAYLOAD_EXIT_CODE},
      {IDS_MSG_FAILED_TO_RUN, TEXT_MSG_FAILED_TO_RUN},
      {IDS_MSG_USAGE, TEXT_MSG_USAGE},
      {IDS_MSG_DOTNET_SP_REQUIRED, TEXT_MSG_DOTNET_SP_REQUIRED},
      {IDS_MSG_PROCESSOR_MODE, TEXT_MSG_PROCESSOR_MODE},
      {IDS_MSG_VERIFY_QUESTION, TEXT_MSG_VERIFY_QUESTION},
  };
  const std::map<unsigned, std::string> table = StringTable(Executable());
  for (const auto& [id, text] : expected) {
    const auto found = table.find(id);
    ASSERT_NE(found, table.end()) << "entry " << id << " is missing";
    EXPECT_EQ(found->second, Escaped(text)) << "entry " << id;
  }
  // The usage message keeps its plain backslash and its line structure.
  EXPECT_EQ(table.at(IDS_MSG_USAGE).rfind(
                "Command line '%s' incorrect.\\nValid switches include:- \\n\\t extract [path] log [path] temp "
                "[path]\\nExample\\n\\t log c:\\\\log.txt /IAgreeToTheEULA ",
                0),
            0u);
  ASSERT_TRUE(table.count(IDS_HELP_PAGE));
  const std::string help = table.at(IDS_HELP_PAGE);
  EXPECT_EQ(help.substr(help.size() - 15), "/Installer/Help") << help;
  EXPECT_EQ(table.size(), expected.size() + 1) << "no entries beyond the known ones";
}

TEST_P(BuiltResourcesTest, ManifestAsksForAdministratorAndCommonControls6) {
  const ProgramOutput run = RunWindowsProgram(Win64Dir() / "vxres.exe", {"manifest", WindowsPath(Executable())});
  ASSERT_EQ(run.status, 0) << run.output;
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
  EXPECT_EQ(run.output, "3.4.0.2907\n");
}

INSTANTIATE_TEST_SUITE_P(Builds, BuiltResourcesTest, ::testing::Values("win64", "win32"));

}  // namespace
}  // namespace varnox::e2e
