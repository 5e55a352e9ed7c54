#include "tools/pack/inspect/deployment_manifest.h"

#include <algorithm>
#include <string_view>

#include <nlohmann/json.hpp>
#include <yaml-cpp/yaml.h>

#include "res/string_table.h"
#include "tools/pack/base/pack_error.h"
#include "tools/pack/base/text.h"
#include "tools/pack/codecs/sha256.h"
#include "tools/pack/inspect/deployment_codes.h"
#include "tools/pack/resources/packed_installer.h"

namespace varnox::pack {

namespace {

// The installer's switches: unattended, and the log file (winget puts the
// path in place of <LOGPATH>).
constexpr char kSilentSwitch[] = "/IAgreeToTheEULA";
constexpr char kLogSwitch[] = "log \"<LOGPATH>\"";

// What the format allows, from the installer manifest's schema (1.6.0). Its
// patterns are ECMAScript's, on characters: \s is every Unicode blank, and
// '.' is any character but a line terminator; lengths count characters.
std::u32string CodePoints(const std::string& text, const std::string& flag) {
  const std::u32string out = Utf8ToCodePoints(text);
  if (out.find(U'\0') != std::u32string::npos) throw PackError(flag + ": holds a NUL character");
  return out;
}

bool IsBlank(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

// [^\\/:\*\?"<>\|\x01-\x1f]
bool IsNameCharacter(char32_t c) {
  return !(c >= 0x01 && c <= 0x1F) && std::u32string_view(U"\\/:*?\"<>|").find(c) == std::u32string_view::npos;
}

// ^[^\.\s\\/:\*\?"<>\|\x01-\x1f]{1,32}(\.[^ same ]{1,32}){1,7}$, at most 128 characters.
bool IsPackageIdentifier(const std::u32string& id) {
  if (id.size() > 128) return false;
  std::size_t parts = 0;
  for (std::size_t start = 0;; ++parts) {
    const std::size_t dot = id.find(U'.', start);
    const std::u32string_view part = std::u32string_view(id).substr(start, dot - start);
    if (part.empty() || part.size() > 32) return false;
    for (const char32_t c : part) {
      if (IsBlank(c) || !IsNameCharacter(c)) return false;
    }
    if (dot == std::u32string::npos) break;
    start = dot + 1;
  }
  return parts + 1 >= 2 && parts + 1 <= 8;
}

// ^[^\\/:\*\?"<>\|\x01-\x1f]+$, at most 128 characters.
bool IsPackageVersion(const std::u32string& version) {
  if (version.empty() || version.size() > 128) return false;
  return std::all_of(version.begin(), version.end(), IsNameCharacter);
}

// ^([Hh][Tt][Tt][Pp][Ss]?)://.+$, at most 2048 characters.
bool IsInstallerUrl(const std::u32string& url) {
  if (url.size() > 2048) return false;
  std::u32string lower;
  for (const char32_t c : url.substr(0, 8)) lower += c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c;
  const std::size_t scheme = lower.starts_with(U"https://") ? 8 : lower.starts_with(U"http://") ? 7 : 0;
  if (scheme == 0 || url.size() == scheme) return false;
  return std::none_of(url.begin() + static_cast<std::ptrdiff_t>(scheme), url.end(), [](char32_t c) {
    return c == U'\n' || c == U'\r' || c == 0x2028 || c == 0x2029;
  });
}

// An author's text in the manifest: double-quoted, everything but printable
// ASCII escaped, so that no parser reads a control, a line break or a
// non-printable character in it.
YAML::Emitter& Quoted(YAML::Emitter& yaml, const std::string& text) {
  return yaml << YAML::EscapeNonAscii << YAML::DoubleQuoted << text;
}

// How the installer asks for rights: its own manifest asks Windows to
// elevate it, or the build needs an elevated caller.
const char* ElevationOf(const PackedInstaller& installer) {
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
  const auto admin = strings.find(IDS_ADMIN_REQUIRED);
  return admin != strings.end() && admin->second == u"0" ? nullptr : "elevationRequired";
}

// A manifest describes an installer; a bare stub or another program would
// get one that promises switches and exit codes nothing there honours.
void RequireInstaller(const PackedInstaller& installer, const std::filesystem::path& file) {
  const std::string name = file.string();
  if (!installer.hasManifest()) throw PackError(name + ": not an installer: it has no payload manifest");
  if (!installer.manifestValid()) {
    throw PackError(name + ": not an installer this tool can read: its payload manifest is damaged");
  }
  if (!installer.Program()) throw PackError(name + ": not an installer: its payload has no program to run");
}

}  // namespace

void WriteWingetManifest(const std::filesystem::path& file, const WingetIdentity& identity, std::ostream& out) {
  if (!IsPackageIdentifier(CodePoints(identity.packageIdentifier, "--id"))) {
    throw PackError("--id \"" + TerminalSafe(identity.packageIdentifier) +
                    "\": a package identifier is Publisher.Product, 2 to 8 parts of 1 to 32 characters without " +
                    "blanks or \\/:*?\"<>|, 128 characters at most");
  }
  if (!IsPackageVersion(CodePoints(identity.packageVersion, "--package-version"))) {
    throw PackError("--package-version \"" + TerminalSafe(identity.packageVersion) +
                    "\": not a version the format allows (1 to 128 characters without control characters or " +
                    "\\/:*?\"<>|)");
  }
  if (!IsInstallerUrl(CodePoints(identity.installerUrl, "--url"))) {
    throw PackError("--url \"" + TerminalSafe(identity.installerUrl) +
                    "\": an http or https address on one line, 2048 characters at most");
  }
  const PackedInstaller installer(file);
  RequireInstaller(installer, file);

  YAML::Emitter yaml;
  yaml << YAML::BeginMap;
  yaml << YAML::Key << "PackageIdentifier" << YAML::Value;
  Quoted(yaml, identity.packageIdentifier);
  yaml << YAML::Key << "PackageVersion" << YAML::Value;
  Quoted(yaml, identity.packageVersion);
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
  for (const DeploymentCode& code : DeploymentCodes()) {
    yaml << YAML::BeginMap << YAML::Key << "InstallerReturnCode" << YAML::Value << code.code;
    yaml << YAML::Key << "ReturnResponse" << YAML::Value << code.wingetResponse << YAML::EndMap;
    yaml << YAML::Comment(code.meaning);
  }
  yaml << YAML::EndSeq;
  yaml << YAML::Key << "Installers" << YAML::Value << YAML::BeginSeq << YAML::BeginMap;
  yaml << YAML::Key << "Architecture" << YAML::Value << (installer.image().is64() ? "x64" : "x86");
  yaml << YAML::Key << "InstallerUrl" << YAML::Value;
  Quoted(yaml, identity.installerUrl);
  yaml << YAML::Key << "InstallerSha256" << YAML::Value << Sha256OfFile(file);
  yaml << YAML::EndMap << YAML::EndSeq;
  yaml << YAML::Key << "ManifestType" << YAML::Value << "installer";
  yaml << YAML::Key << "ManifestVersion" << YAML::Value << "1.6.0";
  yaml << YAML::EndMap;
  out << "# yaml-language-server: $schema=https://aka.ms/winget-manifest.installer.1.6.0.schema.json\n"
      << yaml.c_str() << "\n";
}

void WriteIntuneReturnCodes(const std::filesystem::path& file, std::ostream& out) {
  const PackedInstaller installer(file);  // refuses what is not a PE image
  RequireInstaller(installer, file);
  nlohmann::ordered_json codes = nlohmann::ordered_json::array();
  codes.push_back({{"returnCode", 0}, {"type", "success"}});
  for (const DeploymentCode& code : DeploymentCodes()) {
    codes.push_back({{"returnCode", code.code}, {"type", code.intuneType}});
  }
  out << TerminalSafeJson(nlohmann::ordered_json({{"returnCodes", codes}}).dump(2)) << "\n";
}

}  // namespace varnox::pack
