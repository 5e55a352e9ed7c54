// The .NET requirement an author asks for: a build that names a row accepts
// that row and nothing looser, one that names none keeps the stub's rows,
// and build and inspect tell the requirement in words.
#include <gtest/gtest.h>

#include <fstream>

#include "checks/dotnet_detection.h"
#include "res/dotnet_releases.h"
#include "tests/unit/check_fakes.h"
#include "tests/unit/fakes.h"
#include "tests/unit/packer_run.h"
#include "tests/unit/pe_fixture.h"
#include "tools/pack/resources/packed_installer.h"

namespace varnox::pack {
namespace {

namespace fs = std::filesystem;

void Write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// The shipped stub's rows: 4.0 Full and everything after it.
constexpr const char* kShippedRows[] = {"-1", "-1", "-1", "-1", "0", "0", "0", "0", "0"};

class DotNetRequirementTest : public ::testing::Test {
 protected:
  DotNetRequirementTest() {
    testing::WritePe(dir / "bare.exe", testing::PeLayout{});
    Write(dir / "payload" / "Setup.exe", "program");
    // A stub with the shipped rows, as a build finds them.
    std::vector<std::string> args = {"build", "--stub", (dir / "bare.exe").string(), "-o", stub.string(),
                                     "--payload", (dir / "payload").string()};
    for (std::size_t row = 0; row < res::kDotNetRows.size(); ++row) {
      args.insert(args.end(), {"--set", std::to_string(res::kDotNetRows[row].id) + "=" + kShippedRows[row]});
    }
    const auto made = testing::RunPackerCommand(testing::NamedBuild(args));
    EXPECT_EQ(made.status, 0) << made.err;
  }

  // The rows |installer| carries, in row order ("" for a missing one).
  static std::vector<std::string> Rows(const fs::path& installer) {
    const auto strings = PackedInstaller(installer).strings();
    std::vector<std::string> rows;
    for (const res::DotNetRow& row : res::kDotNetRows) {
      const auto found = strings.find(row.id);
      rows.emplace_back(found == strings.end() ? std::string() : std::string(found->second.begin(), found->second.end()));
    }
    return rows;
  }

  fs::path dir = testing::TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::path stub = dir / "stub.exe";
  fs::path output = dir / "out.exe";
};

TEST_F(DotNetRequirementTest, TheRowsABuildNamesAreTheOnlyOnesItAccepts) {
  struct Case {
    std::vector<std::string> flags;
    const char* project;  // null: no project file
    std::vector<std::string> rows;
    const char* words;
  } cases[] = {
      {{}, nullptr, {"-1", "-1", "-1", "-1", "0", "0", "0", "0", "0"}, "needs .NET Framework 4.0 or later"},
      {{"--dotnet", "4.7.2-full=0"}, nullptr, {"-1", "-1", "-1", "-1", "-1", "-1", "-1", "-1", "0"},
       "needs .NET Framework 4.7.2 or later (release 461808)"},
      {{}, R"({"dotnet": {"4.7.2-full": 0}})", {"-1", "-1", "-1", "-1", "-1", "-1", "-1", "-1", "0"},
       "needs .NET Framework 4.7.2 or later (release 461808)"},
      // The project file's row and the flag's row, both named.
      {{"--dotnet", "4.6-full=0"}, R"({"dotnet": {"4.7.2-full": 0}})",
       {"-1", "-1", "-1", "-1", "-1", "-1", "-1", "0", "0"}, "needs .NET Framework 4.6 or later"},
      {{"--dotnet", "4.0-full=8"}, nullptr, {"-1", "-1", "-1", "-1", "8", "-1", "-1", "-1", "-1"},
       "needs .NET Framework 4.8 or later (servicing level 8)"},
      {{"--dotnet", "4.0-client=0"}, nullptr, {"-1", "-1", "-1", "0", "-1", "-1", "-1", "-1", "-1"},
       "needs .NET Framework 4.0 Client Profile or later"},
      {{}, R"({"dotnet": {"3.5": 1, "4.5-full": 0}})", {"-1", "-1", "1", "-1", "-1", "-1", "0", "-1", "-1"},
       "needs .NET Framework 3.5 service pack 1 or 4.5 or later"},
      // The installer takes a plain 2.0 requirement as a 3.5 one.
      {{"--dotnet", "2.0=0"}, nullptr, {"0", "-1", "-1", "-1", "-1", "-1", "-1", "-1", "-1"},
       "needs .NET Framework 3.5"},
      {{"--dotnet", "4.7.2-full=-1"}, nullptr, {"-1", "-1", "-1", "-1", "-1", "-1", "-1", "-1", "-1"},
       "accepts no .NET Framework release: the installer stops on every machine"},
  };
  for (const Case& c : cases) {
    std::string name;
    for (const std::string& flag : c.flags) name += flag + " ";
    name += c.project ? c.project : "";
    std::vector<std::string> args = {"build", "--stub", stub.string(), "-o", output.string(), "--payload",
                                     (dir / "payload").string()};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    if (c.project) {
      Write(dir / "installer.json", c.project);
      args.insert(args.end(), {"--config", (dir / "installer.json").string()});
    }
    const auto built = testing::RunPackerCommand(testing::NamedBuild(args));
    ASSERT_EQ(built.status, 0) << name << built.err;
    EXPECT_EQ(Rows(output), c.rows) << name;
    EXPECT_NE(built.out.find(std::string(".NET Framework: ") + c.words + "\n"), std::string::npos)
        << name << "\n" << built.out;
    const auto inspected = testing::RunPackerCommand({"inspect", output.string()});
    EXPECT_NE(inspected.out.find(std::string("  .NET Framework: ") + c.words + "\n"), std::string::npos)
        << name << "\n" << inspected.out;
    const auto json = testing::RunPackerCommand({"inspect", output.string(), "--json"});
    EXPECT_NE(json.out.find(std::string("\"dotnetRequirement\": \"") + c.words + "\""), std::string::npos)
        << name << "\n" << json.out;
  }
}

// The fault the rule mends: an author asked for 4.7.2 and shipped an
// installer that ran the payload on a machine with 4.0 alone.
TEST_F(DotNetRequirementTest, AnInstallerBuiltFor472StopsOnAMachineWith40Only) {
  Write(dir / "installer.json", R"({"payload": "payload", "dotnet": {"4.7.2-full": 0}})");
  const auto built = testing::RunPackerCommand(testing::NamedBuild(
      {"build", "--stub", stub.string(), "-o", output.string(), "--config", (dir / "installer.json").string()}));
  ASSERT_EQ(built.status, 0) << built.err;

  testing::FakeAppPlatform platform;
  for (const auto& [id, text] : PackedInstaller(output).strings()) {
    platform.strings.entries[id] = std::wstring(text.begin(), text.end());
  }
  cmdline::BuildConfiguration config{platform.strings};
  testing::FakeRegistry registry;
  registry.SetSetup(L"v4\\Full", L"Install", 1u);
  registry.SetSetup(L"v4\\Full", L"Version", std::wstring(L"4.0.30319"));
  registry.SetSetup(L"v4\\Full", L"Servicing", 0u);
  checks::DotNetRequirement requirement;
  EXPECT_FALSE(checks::CheckDotNet({config, registry, platform.log}, requirement));
  EXPECT_EQ(requirement.m_strDotNetName, L".NET (full) 4.7.2");

  registry.SetSetup(L"v4\\Full", L"Release", res::kFirst472Release);
  EXPECT_TRUE(checks::CheckDotNet({config, registry, platform.log}, requirement));
}

}  // namespace
}  // namespace varnox::pack
