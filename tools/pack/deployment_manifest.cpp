/*
 * Describes a packed installer to two deployment systems: a YAML installer manifest for winget and
 * a JSON list of return codes for Intune. Both writers load the file as a PackedInstaller, pass it
 * through RequireInstaller and take their codes from DeploymentCodes, so a row added there shows
 * up in both outputs. The winget writer first checks the identity its caller gives, then takes
 * elevation, architecture and hash from the installer itself. Each sends its text to the stream at
 * the very end, so a PackError thrown on the way leaves the stream untouched.
 */
#include "tools/pack/deployment_manifest.h"

#include <regex>

#include <nlohmann/json.hpp>
#include <yaml-cpp/yaml.h>

#include "res/string_table.h"
#include "tools/pack/deployment_codes.h"
#include "tools/pack/pack_error.h"
#include "tools/pack/packed_installer.h"
#include "tools/pack/sha256.h"

namespace varnox::pack {

namespace {

// The installer's switches: unattended, and the log file (winget puts the
// path in place of <LOGPATH>).
constexpr char kSilentSwitch[] = "/IAgreeToTheEULA";
// The inner quotes keep a log path with blanks in one argument.
constexpr char kLogSwitch[] = "log \"<LOGPATH>\"";

// What the format allows, from the installer manifest's schema (1.6.0).
const std::regex kPackageIdentifier(R"(^[^\.\s\\/:\*\?"<>\|\x01-\x1f]{1,32}(\.[^\.\s\\/:\*\?"<>\|\x01-\x1f]{1,32}){1,7}$)");
// Blanks are allowed here, unlike in the identifier; path separators, wildcards and control
// characters are not.
const std::regex kPackageVersion(R"(^[^\\/:\*\?"<>\|\x01-\x1f]+$)");
const std::regex kUrl(R"(^([Hh][Tt][Tt][Pp][Ss]?)://.+$)");

// How the installer asks for rights: its own manifest asks Windows to
// elevate it, or the build needs an elevated caller.
const char* ElevationOf(const PackedInstaller& installer) {
  // The embedded manifest is asked first and wins over the string table. Every name and language
  // of it is searched as plain text, and the first hit decides.
  const auto manifests = installer.resources().find(ResourceKey::Id(kTypeManifest));
  if (manifests != installer.resources().end()) {
    for (const auto& [name, languages] : manifests->second) {
      for (const auto& [language, data] : languages) {
        const std::vector<std::uint8_t> bytes = data.Load();
        const std::string text(bytes.begin(), bytes.end());
        if (text.find("requireAdministrator") != std::string::npos ||
            text.find("highestAvailable") != std::string::npos) {
          return "elevatesSelf";
        }
      }
    }
  }
  const auto strings = installer.strings();
  // Only an entry of exactly "0" lifts the requirement; a missing entry or another text counts as
  // needing an elevated caller. The null pointer tells the caller to leave the key out.
  const auto admin = strings.find(IDS_ADMIN_REQUIRED);
  return admin != strings.end() && admin->second == u"0" ? nullptr : "elevationRequired";
}

// A manifest describes an installer; a bare stub or another program would
// get one that promises switches and exit codes nothing there honours.
void RequireInstaller(const PackedInstaller& installer, const std::filesystem::path& file) {
  // The checks go from the general to the particular, so that the message names the first thing
  // that is wrong.
  const std::string name = file.string();
  if (!installer.hasManifest()) throw PackError(name + ": not an installer: it has no payload manifest");
  if (!installer.manifestValid()) {
    throw PackError(name + ": not an installer this tool can read: its payload manifest is damaged");
  }
  if (!installer.Program()) throw PackError(name + ": not an installer: its payload has no program to run");
}

}  // namespace

void WriteWingetManifest(const std::filesystem::path& file, const WingetIdentity& identity, std::ostream& out) {
  // The length needs its own test, because the pattern alone would let through 8 parts of 32
  // characters and 7 dots, 263 in all. It comes first, so the pattern is not run on an overlong
  // text.
  if (identity.packageIdentifier.size() > 128 || !std::regex_match(identity.packageIdentifier, kPackageIdentifier)) {
    throw PackError("--id \"" + identity.packageIdentifier + "\": a package identifier is Publisher.Product, 2 to 8 parts " +
                    "of 1 to 32 characters without blanks or \\/:*?\"<>|");
  }
  if (identity.packageVersion.size() > 128 || !std::regex_match(identity.packageVersion, kPackageVersion)) {
    throw PackError("--package-version \"" + identity.packageVersion + "\": not a version the format allows");
  }
  if (identity.installerUrl.size() > 2048 || !std::regex_match(identity.installerUrl, kUrl)) {
    throw PackError("--url \"" + identity.installerUrl + "\": an http or https address");
  }
  const PackedInstaller installer(file);
  RequireInstaller(installer, file);

  YAML::Emitter yaml;
  yaml << YAML::BeginMap;
  yaml << YAML::Key << "PackageIdentifier" << YAML::Value << identity.packageIdentifier;
  // Quoted because a YAML reader could take a bare 1.10 for a number and turn it into 1.1.
  yaml << YAML::Key << "PackageVersion" << YAML::Value << YAML::DoubleQuoted << identity.packageVersion;
  yaml << YAML::Key << "InstallerType" << YAML::Value << "exe";
  yaml << YAML::Key << "InstallModes" << YAML::Value << YAML::BeginSeq << "interactive" << "silent" << YAML::EndSeq;
  yaml << YAML::Key << "InstallerSwitches" << YAML::Value << YAML::BeginMap;
  yaml << YAML::Key << "Silent" << YAML::Value << kSilentSwitch;
  yaml << YAML::Key << "SilentWithProgress" << YAML::Value << kSilentSwitch;
  yaml << YAML::Key << "Log" << YAML::Value << kLogSwitch;
  yaml << YAML::EndMap;
  if (const char* elevation = ElevationOf(installer)) {
    yaml << YAML::Key << "ElevationRequirement" << YAML::Value << elevation;
  }
  yaml << YAML::Key << "ExpectedReturnCodes" << YAML::Value << YAML::BeginSeq;
  // Success with code 0 is not among these rows; the Intune list adds it by hand.
  for (const DeploymentCode& code : DeploymentCodes()) {
    yaml << YAML::BeginMap << YAML::Key << "InstallerReturnCode" << YAML::Value << code.code;
    yaml << YAML::Key << "ReturnResponse" << YAML::Value << code.wingetResponse << YAML::EndMap;
    // Written as a YAML comment, so people see the meaning and parsers skip it.
    yaml << YAML::Comment(code.meaning);
  }
  yaml << YAML::EndSeq;
  yaml << YAML::Key << "Installers" << YAML::Value << YAML::BeginSeq << YAML::BeginMap;
  yaml << YAML::Key << "Architecture" << YAML::Value << (installer.image().is64() ? "x64" : "x86");
  yaml << YAML::Key << "InstallerUrl" << YAML::Value << identity.installerUrl;
  // winget compares this hash with what it downloads, so the address must serve exactly these
  // bytes. Changing the file afterwards, for example by signing it, calls for a new manifest.
  yaml << YAML::Key << "InstallerSha256" << YAML::Value << Sha256OfFile(file);
  yaml << YAML::EndMap << YAML::EndSeq;
  yaml << YAML::Key << "ManifestType" << YAML::Value << "installer";
  yaml << YAML::Key << "ManifestVersion" << YAML::Value << "1.6.0";
  yaml << YAML::EndMap;
  // The first line is a comment to YAML; editors with a YAML language server read it to find the
  // schema.
  out << "# yaml-language-server: $schema=https://aka.ms/winget-manifest.installer.1.6.0.schema.json\n"
      << yaml.c_str() << "\n";
}

void WriteIntuneReturnCodes(const std::filesystem::path& file, std::ostream& out) {
  const PackedInstaller installer(file);  // refuses what is not a PE image
  RequireInstaller(installer, file);
  nlohmann::ordered_json codes = nlohmann::ordered_json::array();
  // A brace list whose elements are all pairs beginning with a string becomes a JSON object, here
  // with the keys returnCode and type.
  codes.push_back({{"returnCode", 0}, {"type", "success"}});
  for (const DeploymentCode& code : DeploymentCodes()) {
    codes.push_back({{"returnCode", code.code}, {"type", code.intuneType}});
  }
  out << nlohmann::ordered_json({{"returnCodes", codes}}).dump(2) << "\n";
}

}  // namespace varnox::pack
