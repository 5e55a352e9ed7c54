// The deployment manifests, parsed as a deployment system would and held
// against what the formats allow: the winget installer manifest's schema
// (1.6.0) and Intune's Win32 app return-code types.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>
#include <yaml-cpp/yaml.h>

#include "res/string_table.h"
#include "tests/unit/packer_run.h"
#include "tests/unit/pe_fixture.h"
#include "tools/pack/codecs/sha256.h"

namespace varnox::pack {
namespace {

namespace fs = std::filesystem;

// The values the winget installer manifest schema (1.6.0) allows.
const std::set<std::string> kReturnResponses = {
    "packageInUse", "packageInUseByApplication", "installInProgress", "fileInUse", "missingDependency", "diskFull",
    "insufficientMemory", "invalidParameter", "noNetwork", "contactSupport", "rebootRequiredToFinish",
    "rebootRequiredForInstall", "rebootInitiated", "cancelledByUser", "alreadyInstalled", "downgrade",
    "blockedByPolicy", "systemNotSupported", "custom"};
const std::set<std::string> kArchitectures = {"x86", "x64", "arm", "arm64", "neutral"};
const std::set<std::string> kInstallerTypes = {"msix", "msi",  "appx", "exe", "zip",     "inno",
                                               "nullsoft", "wix", "burn", "pwa", "portable"};
const std::set<std::string> kInstallModes = {"interactive", "silent", "silentWithProgress"};
const std::set<std::string> kElevation = {"elevationRequired", "elevationProhibited", "elevatesSelf"};
const std::set<std::string> kSwitches = {"Silent", "SilentWithProgress", "Interactive", "InstallLocation",
                                         "Log", "Upgrade", "Custom"};
// Intune's win32LobAppReturnCodeType.
const std::set<std::string> kIntuneTypes = {"failed", "success", "softReboot", "hardReboot", "retry"};

using Outcome = testing::PackerRun;

// Runs one packer command line and hands back its exit status with its output and error text. A
// failing command is an ordinary result here, so each test has to compare |status| itself.
Outcome Pack(const std::vector<std::string>& args) { return testing::RunPackerCommand(args); }

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Gives each test a folder of its own and a way to build a real installer in it. Tests build with
// Installer(), run the manifest command on the returned path and inspect what it printed or wrote.
class DeploymentManifestTest : public ::testing::Test {
 protected:
  // An installer whose own manifest asks for |level| and whose build says
  // whether administrator rights are needed.
  fs::path Installer(bool is64, const std::string& level, const char* adminRequired,
                     const std::string& programType = "x86") {
    testing::PeLayout layout;
    layout.is64 = is64;
    // Type, name and language are the three levels of a PE resource tree. Windows looks for an
    // executable's own manifest under name 1; 0x409 is US English.
    layout.resources[ResourceKey::Id(kTypeManifest)][ResourceKey::Id(1)][0x409] = ResourceData::FromBytes(
        Bytes("<assembly><requestedExecutionLevel level=\"" + level + "\" uiAccess=\"false\"/></assembly>"));
    // Each call overwrites this stub, so it matches the latest Installer() call. It also stays
    // behind after the build, which OnlyAnInstallerGetsAManifest uses as its example of a stub
    // without payload.
    const fs::path stub = dir / "stub.exe";
    testing::WritePe(stub, layout);
    const fs::path payload = dir / "payload";
    fs::create_directories(payload);
    std::ofstream(payload / "setup.exe") << "program";
    // The name joins level, bitness and program type, for example asInvoker32x64.exe.
    // |adminRequired| is not part of it, so two calls that differ in nothing else write to the
    // same path; use an installer before building the next.
    const fs::path installer = dir / (level + (is64 ? "64" : "32") + programType + ".exe");
    const Outcome built = Pack(testing::NamedBuild({"build", "--stub", stub.string(), "-o", installer.string(),
                                                    "--payload", payload.string(), "--set",
                                                    std::string("145=") + adminRequired, "--set",
                                                    "0=" + programType}));
    // EXPECT, not ASSERT: a fatal assertion returns without a value and so cannot stand in a
    // function that returns a path. A failed build is recorded with its error text and the caller
    // goes on.
    EXPECT_EQ(built.status, 0) << built.err;
    return installer;
  }

  // GoogleTest makes a new fixture object for each test, and makes it while that test is the
  // current one, so current_test_info() is not null here and names the folder after the test.
  fs::path dir = testing::TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
};

// The lengths reach the padding's edge cases. Padding needs at least 9 bytes, so 56 bytes need 56
// + 9 = 65 and spill into a second 64-byte block; 1,000,000 bytes are exactly 15,625 blocks and
// push the padding into a block of its own; the empty input is padding alone. The digests are
// upper-case hex, and the comparison is case-sensitive.
TEST(Sha256Test, KnownDigests) {
  struct Case {
    std::string input;
    std::string digest;
  } cases[] = {
      {"", "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855"},
      {"abc", "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248D6A61D20638B8E5C026930C3E6039A33CE45964FF2167F6ECEDD419DB06C1"},
      {std::string(1000000, 'a'), "CDC76E5C9914FB9281A1C7E284D73E67F1809A48A497200E046D39CCC7112CD0"},
  };
  const fs::path dir = testing::TempDir("Sha256Test");
  for (const Case& c : cases) {
    testing::WriteBytes(dir / "input", Bytes(c.input));
    EXPECT_EQ(Sha256OfFile(dir / "input"), c.digest) << c.input.size() << " bytes";
  }
}

// Builds one installer per case, has its winget manifest printed and parses that output. Fixed
// fields are checked the same way for every case; architecture and elevation are compared with
// what the case's stub, level, setting and program type should give.
TEST_F(DeploymentManifestTest, TheWingetManifestHoldsOnlyWhatTheSchemaAllows) {
  struct Case {
    bool is64;
    std::string level;
    const char* admin;
    std::string architecture;
    // Empty means the key must be absent, not that it is written with an empty value.
    std::optional<std::string> elevation;
    std::string programType = "x86";
  } cases[] = {
      {false, "requireAdministrator", "1", "x86", "elevatesSelf"},
      {true, "asInvoker", "1", "x64", "elevationRequired"},
      {false, "asInvoker", "0", "x86", std::nullopt},
      // The program's machines, not the bootstrapper's: an x86 installer
      // of a 64-bit program installs on 64-bit Windows only.
      {false, "asInvoker", "1", "x64", "elevationRequired", "x64"},
      {false, "asInvoker", "1", "x64", "elevationRequired", "X64"},
      {false, "asInvoker", "1", "x86", "elevationRequired", "x32Only"},
      {false, "asInvoker", "1", "neutral", "elevationRequired", "Any"},
      {false, "asInvoker", "1", "neutral", "elevationRequired", "arm"},
      // An x64 installer starts on 64-bit Windows only, whatever it runs.
      {true, "asInvoker", "1", "x64", "elevationRequired", "x86"},
      {true, "asInvoker", "1", "x64", "elevationRequired", "Any"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.is64 ? "x64 stub, program type " : "x86 stub, program type ") + c.programType);
    const fs::path installer = Installer(c.is64, c.level, c.admin, c.programType);
    const Outcome written = Pack({"manifest", installer.string(), "--winget", "--id", "Quelby.Setup",
                                  "--package-version", "2.0", "--url", "https://example.test/setup.exe"});
    ASSERT_EQ(written.status, 0) << written.err;
    const YAML::Node manifest = YAML::Load(written.out);

    EXPECT_EQ(manifest["PackageIdentifier"].as<std::string>(), "Quelby.Setup");
    EXPECT_EQ(manifest["PackageVersion"].as<std::string>(), "2.0");
    EXPECT_EQ(manifest["ManifestType"].as<std::string>(), "installer");
    EXPECT_TRUE(std::regex_match(manifest["ManifestVersion"].as<std::string>(), std::regex(R"(\d+\.\d+\.\d+)")));
    EXPECT_TRUE(kInstallerTypes.count(manifest["InstallerType"].as<std::string>()));
    EXPECT_EQ(manifest["InstallerType"].as<std::string>(), "exe");
    for (const auto& mode : manifest["InstallModes"]) EXPECT_TRUE(kInstallModes.count(mode.as<std::string>()));
    const YAML::Node switches = manifest["InstallerSwitches"];
    for (const auto& entry : switches) {
      const std::string name = entry.first.as<std::string>();
      const std::string value = entry.second.as<std::string>();
      EXPECT_TRUE(kSwitches.count(name)) << name;
      EXPECT_TRUE(!value.empty() && value.size() <= 512) << name;
    }
    EXPECT_EQ(switches["Silent"].as<std::string>(), "/IAgreeToTheEULA");
    // winget replaces <LOGPATH> with the log file's path, so the marker has to reach the manifest
    // unaltered; the rest of the switch is left open.
    EXPECT_NE(switches["Log"].as<std::string>().find("<LOGPATH>"), std::string::npos);
    if (c.elevation) {
      EXPECT_EQ(manifest["ElevationRequirement"].as<std::string>(), *c.elevation) << c.level;
      EXPECT_TRUE(kElevation.count(*c.elevation));
    } else {
      // Looking up a key that a const node lacks yields an undefined node, which converts to
      // false.
      EXPECT_FALSE(manifest["ElevationRequirement"]) << c.level;
    }

    // Keyed by a 64-bit number since the permitted range, -2147483648 to 4294967295, covers signed
    // and unsigned 32-bit values together and fits neither type alone.
    std::map<std::int64_t, std::string> responses;
    for (const auto& expected : manifest["ExpectedReturnCodes"]) {
      const auto code = expected["InstallerReturnCode"].as<std::int64_t>();
      const auto response = expected["ReturnResponse"].as<std::string>();
      EXPECT_TRUE(code != 0 && code >= -2147483648LL && code <= 4294967295LL) << code;
      EXPECT_TRUE(kReturnResponses.count(response)) << response;
      // emplace() reports false in |second| when the code is already a key, so a code listed twice
      // fails even if both entries name the same response.
      EXPECT_TRUE(responses.emplace(code, response).second) << "twice: " << code;
    }
    EXPECT_LE(responses.size(), 128u);
    // Codes with the top bit set are expected in signed form: 0x80110409 has to appear as
    // -2146368503. An unsigned 2148598793 would pass the range check above, but at() would find no
    // such key and throw, which fails the test.
    EXPECT_EQ(responses.at(static_cast<std::int32_t>(0x80110409)), "missingDependency");
    EXPECT_EQ(responses.at(1613), "missingDependency");
    EXPECT_EQ(responses.at(static_cast<std::int32_t>(0x80030070)), "diskFull");
    EXPECT_EQ(responses.at(static_cast<std::int32_t>(0x80030057)), "invalidParameter");
    EXPECT_EQ(responses.at(static_cast<std::int32_t>(0x80004004)), "systemNotSupported");
    EXPECT_EQ(responses.at(3010), "rebootRequiredToFinish");
    EXPECT_EQ(responses.at(1641), "rebootInitiated");

    ASSERT_EQ(manifest["Installers"].size(), 1u);
    const YAML::Node entry = manifest["Installers"][0];
    EXPECT_EQ(entry["Architecture"].as<std::string>(), c.architecture);
    EXPECT_TRUE(kArchitectures.count(entry["Architecture"].as<std::string>()));
    EXPECT_EQ(entry["InstallerUrl"].as<std::string>(), "https://example.test/setup.exe");
    // Hashes the very file the command was given, so the digest must cover the finished installer,
    // payload included. Sha256Test pins the helper itself to known digests.
    EXPECT_EQ(entry["InstallerSha256"].as<std::string>(), Sha256OfFile(installer));
    EXPECT_TRUE(std::regex_match(entry["InstallerSha256"].as<std::string>(), std::regex("[A-Fa-f0-9]{64}")));
  }
}

// The three files winget reads: the version and default-locale manifests
// name the same package as the installer manifest, the locale's its
// PackageName from the installer's product name.
TEST_F(DeploymentManifestTest, TheWingetManifestsAreTheVersionLocaleAndInstallerFiles) {
  const fs::path installer = Installer(false, "requireAdministrator", "1", "x64");
  const fs::path folder = dir / "manifests";
  const Outcome written =
      Pack({"manifest", installer.string(), "--winget", "--id", "Quelby.Setup", "--package-version", "2.0", "--url",
            "https://example.test/setup.exe", "--publisher", "Quelby Ltd", "--license", "Proprietary",
            "--short-description", "Sets Quelby up.", "--locale", "de-DE", "-o", folder.string()});
  ASSERT_EQ(written.status, 0) << written.err;
  std::set<std::string> names;
  // Collecting every name and comparing the full set makes a surplus file fail as well as a
  // missing one.
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"Quelby.Setup.yaml", "Quelby.Setup.locale.de-DE.yaml",
                                          "Quelby.Setup.installer.yaml"}));
  const auto load = [&folder](const char* name) {
    std::ifstream in(folder / name);
    std::stringstream text;
    text << in.rdbuf();
    return YAML::Load(text.str());
  };
  const YAML::Node version = load("Quelby.Setup.yaml");
  const YAML::Node locale = load("Quelby.Setup.locale.de-DE.yaml");
  const YAML::Node installerManifest = load("Quelby.Setup.installer.yaml");
  for (const YAML::Node& manifest : {version, locale, installerManifest}) {
    EXPECT_EQ(manifest["PackageIdentifier"].as<std::string>(), "Quelby.Setup");
    EXPECT_EQ(manifest["PackageVersion"].as<std::string>(), "2.0");
    EXPECT_EQ(manifest["ManifestVersion"].as<std::string>(), "1.6.0");
  }
  EXPECT_EQ(version["ManifestType"].as<std::string>(), "version");
  EXPECT_EQ(version["DefaultLocale"].as<std::string>(), "de-DE");
  EXPECT_EQ(locale["ManifestType"].as<std::string>(), "defaultLocale");
  EXPECT_EQ(locale["PackageLocale"].as<std::string>(), "de-DE");
  EXPECT_EQ(locale["Publisher"].as<std::string>(), "Quelby Ltd");
  EXPECT_EQ(locale["PackageName"].as<std::string>(), testing::kProductName);
  EXPECT_EQ(locale["License"].as<std::string>(), "Proprietary");
  EXPECT_EQ(locale["ShortDescription"].as<std::string>(), "Sets Quelby up.");
  EXPECT_EQ(installerManifest["ManifestType"].as<std::string>(), "installer");
  EXPECT_EQ(installerManifest["Installers"][0]["Architecture"].as<std::string>(), "x64");

  // Status 1 stands for a value that is refused, status 2 for an option that is missing. |reason|
  // is a piece of the error text that names the option at fault, so a refusal for some other cause
  // does not pass.
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* reason;
  } cases[] = {
      {{"--publisher", "Q", "--license", "Proprietary", "--short-description", "Sets it up."}, 1, "--publisher \"Q\""},
      {{"--publisher", "Quelby", "--license", "MIT", "--short-description", "A\nB"}, 1, "--short-description"},
      {{"--publisher", "Quelby", "--license", "MIT", "--short-description", "Sets.", "--locale", "english"}, 1,
       "--locale \"english\""},
      {{"--publisher", "Quelby", "--license", "MIT"}, 2, "--short-description"},
      {{"--license", "MIT"}, 2, "--publisher"},
  };
  for (const Case& c : cases) {
    // Everything here is acceptable by itself, leaving the appended arguments as the cause of the
    // refusal. The cases share one output folder.
    std::vector<std::string> args = {"manifest", installer.string(), "--winget", "--id", "Quelby.Other",
                                     "--package-version", "2.0", "--url", "https://example.test/setup.exe",
                                     "-o", (dir / "refused").string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome outcome = Pack(args);
    EXPECT_EQ(outcome.status, c.status) << c.reason << outcome.err;
    EXPECT_NE(outcome.err.find(c.reason), std::string::npos) << outcome.err;
    EXPECT_FALSE(fs::exists(dir / "refused" / "Quelby.Other.yaml")) << c.reason;
  }
}

TEST_F(DeploymentManifestTest, IntuneReturnCodesAreInt32WithTheirTypes) {
  const fs::path installer = Installer(false, "requireAdministrator", "1");
  const Outcome written = Pack({"manifest", installer.string(), "--intune", "-o", (dir / "codes.json").string()});
  ASSERT_EQ(written.status, 0) << written.err;
  std::ifstream in(dir / "codes.json");
  // at() refers into the temporary that parse() returns; plain auto copies the array out before
  // that temporary is gone, where a reference would dangle.
  const auto codes = nlohmann::json::parse(in).at("returnCodes");
  std::map<std::int64_t, std::string> types;
  for (const auto& code : codes) {
    // Read as 64 bits so that an unsigned spelling stays visible: 0x80030070 written as 2147680368
    // exceeds INT32_MAX and fails, while -2147286928 passes.
    const auto value = code.at("returnCode").get<std::int64_t>();
    EXPECT_TRUE(value >= INT32_MIN && value <= INT32_MAX) << value;
    EXPECT_TRUE(kIntuneTypes.count(code.at("type").get<std::string>())) << code;
    EXPECT_TRUE(types.emplace(value, code.at("type")).second) << "twice: " << value;
  }
  // Success has an entry of its own in this list, whereas the winget test refuses code 0.
  EXPECT_EQ(types.at(0), "success");
  EXPECT_EQ(types.at(3010), "softReboot");
  EXPECT_EQ(types.at(1641), "hardReboot");
  EXPECT_EQ(types.at(static_cast<std::int32_t>(0x80030070)), "failed");
}

TEST_F(DeploymentManifestTest, WhatTheFormatCannotHoldIsRefused) {
  const fs::path installer = Installer(false, "requireAdministrator", "1");
  // Status 1 is again a refused value and status 2 a wrong set of options: some missing, none
  // chosen, or two that exclude each other. The identifier with a part of 33 letters lies one past
  // the 32 that AllowedTextsAreEscapedAndReadBackExactly has accepted.
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* reason;
  } cases[] = {
      {{"--winget", "--id", "Quelby", "--package-version", "1", "--url", "https://x.test/a.exe"}, 1, "--id \"Quelby\""},
      {{"--winget", "--id", "Q.S", "--package-version", "1/2", "--url", "https://x.test/a.exe"}, 1, "--package-version"},
      {{"--winget", "--id", "Q.S", "--package-version", "1", "--url", "ftp://x.test/a.exe"}, 1, "--url"},
      // The schema's \s is every Unicode blank; its '.' no line terminator.
      {{"--winget", "--id", "Q.S\xE2\x80\xA8x", "--package-version", "1", "--url", "https://x.test/a.exe"}, 1, "--id"},
      {{"--winget", "--id", "Q.S\xC2\xA0x", "--package-version", "1", "--url", "https://x.test/a.exe"}, 1, "--id"},
      {{"--winget", "--id", "Q.S", "--package-version", "1\x01", "--url", "https://x.test/a.exe"}, 1, "--package-version"},
      {{"--winget", "--id", "Q.S", "--package-version", "1", "--url", "https://x.test/a\xE2\x80\xA8.exe"}, 1, "--url"},
      {{"--winget", "--id", "Q.S", "--package-version", "1", "--url", "https://"}, 1, "--url"},
      {{"--winget", "--id", "Q." + std::string(33, 'a'), "--package-version", "1", "--url", "https://x.test/a"}, 1,
       "--id"},
      {{"--winget", "--id", "Q.S"}, 2, "needs --id, --package-version and --url"},
      {{}, 2, "needs --winget or --intune"},
      {{"--winget", "--intune"}, 2, "excludes"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"manifest", installer.string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome outcome = Pack(args);
    EXPECT_EQ(outcome.status, c.status) << c.reason << outcome.err;
    EXPECT_NE(outcome.err.find(c.reason), std::string::npos) << outcome.err;
  }
}

// What the schema allows is written so that any YAML parser reads it back:
// a DEL, a next-line character, letters beyond ASCII; lengths are counted in
// characters, not bytes.
TEST_F(DeploymentManifestTest, AllowedTextsAreEscapedAndReadBackExactly) {
  const fs::path installer = Installer(true, "asInvoker", "1");
  std::string wide;  // 32 two-byte letters: 64 bytes, 32 characters
  for (int i = 0; i < 32; ++i) wide += "\xC3\xA9";
  // substr() counts bytes: 56 of them are 28 whole letters, with none cut in half. Three parts of
  // 32, one of 28 and three dots make 127 characters.
  const std::string identifier = wide + "." + wide + "." + wide + "." + wide.substr(0, 56);  // 127, 254 bytes
  // The literal is split because a hex escape takes every hex digit that follows: written
  // together, \x7F2 would be one escape instead of DEL and the digit 2. The b in |url| is split
  // off for the same reason.
  const std::string version = "1\x7F" "2";
  const std::string url = "https://x.test/a\xC2\x85" "b\xE2\x84\xA2.exe";
  const Outcome written =
      Pack({"manifest", installer.string(), "--winget", "--id", identifier, "--package-version", version, "--url", url});
  ASSERT_EQ(written.status, 0) << written.err;
  // Only printable ASCII and line feeds may appear, so tabs, carriage returns, DEL and bytes from
  // 0x80 up have to be written as escapes.
  for (const char c : written.out) {
    // Going through unsigned char first prints 0xC3 as 195; a signed char would give -61.
    EXPECT_TRUE(c == '\n' || (c >= 0x20 && c <= 0x7E)) << "byte " << static_cast<int>(static_cast<unsigned char>(c));
  }
  const YAML::Node manifest = YAML::Load(written.out);
  EXPECT_EQ(manifest["PackageIdentifier"].as<std::string>(), identifier);
  EXPECT_EQ(manifest["PackageVersion"].as<std::string>(), version);
  EXPECT_EQ(manifest["Installers"][0]["InstallerUrl"].as<std::string>(), url);
}

// A manifest promises the installer's switches and exit codes: a stub
// without payload, or any other program, does not honour them.
TEST_F(DeploymentManifestTest, OnlyAnInstallerGetsAManifest) {
  Installer(true, "asInvoker", "0");  // leaves its bare stub beside it
  testing::PeLayout unrelated;
  testing::WritePe(dir / "other.exe", unrelated);
  const std::vector<std::string> winget = {"--winget", "--id", "Q.S", "--package-version", "1", "--url",
                                           "https://x.test/a.exe"};
  for (const char* file : {"stub.exe", "other.exe"}) {
    for (const std::vector<std::string>& kind : {winget, std::vector<std::string>{"--intune"}}) {
      std::vector<std::string> args = {"manifest", (dir / file).string()};
      args.insert(args.end(), kind.begin(), kind.end());
      const Outcome outcome = Pack(args);
      EXPECT_EQ(outcome.status, 1) << file << " " << kind[0];
      EXPECT_NE(outcome.err.find("not an installer"), std::string::npos) << file << " " << kind[0] << outcome.err;
      // Half a manifest on standard output could be taken for a whole one by a script.
      EXPECT_TRUE(outcome.out.empty()) << outcome.out;
    }
  }
}

}  // namespace
}  // namespace varnox::pack
