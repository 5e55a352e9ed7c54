/*
 * Describes a built installer to two deployment systems: winget, as YAML, and Intune, as a JSON
 * list of return codes. The option values are checked against the winget schema's patterns, and
 * the installer must have a readable payload manifest and a program before it is described.
 * WingetManifests runs WriteWingetManifest first, into a string, so the identity and the installer
 * are already checked when the version and locale documents are built. Both formats take their
 * exit codes from DeploymentCodes(), and a refused value ends in a PackError before any output is
 * written.
 */
#include "tools/pack/inspect/deployment_manifest.h"

#include <algorithm>
#include <sstream>
#include <string_view>
#include <vector>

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
// The quotes are part of the switch: they keep a log path with blanks in it together as one
// argument.
constexpr char kLogSwitch[] = "log \"<LOGPATH>\"";
// The schema every manifest written here follows.
constexpr char kManifestVersion[] = "1.6.0";

// What the format allows, from the installer manifest's schema (1.6.0). Its
// patterns are ECMAScript's, on characters: \s is every Unicode blank, and
// '.' is any character but a line terminator; lengths count characters.
std::u32string CodePoints(const std::string& text, const std::string& flag) {
  const std::u32string out = Utf8ToCodePoints(text);
  // NUL is refused here because the schema's excluded range starts at \x01, so IsNameCharacter
  // would let U+0000 pass.
  if (out.find(U'\0') != std::u32string::npos) throw PackError(flag + ": holds a NUL character");
  return out;
}

// Spelled out by code point so that the answer does not depend on the C locale. U+FEFF belongs to
// the list because ECMAScript's \s includes it.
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
  // Counts the dots passed, not the parts: the break on the last part skips the increment.
  // "Varnox.Setup" leaves the loop with 1, which is why the return adds 1 and gets 2.
  std::size_t parts = 0;
  for (std::size_t start = 0;; ++parts) {
    const std::size_t dot = id.find(U'.', start);
    // Without a further dot, |dot| is npos and the count is huge; substr cuts it to the rest of
    // the text. After a trailing dot |start| equals the size, which gives an empty view and no
    // exception.
    const std::u32string_view part = std::u32string_view(id).substr(start, dot - start);
    // The empty test is what refuses a leading, a trailing or a doubled dot, such as
    // "Varnox..Setup".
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
  // Looser than the identifier: blanks and dots are allowed anywhere, and there is no limit on
  // parts.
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
  // These four are the line terminators that the pattern's '.' does not match; blanks and other
  // characters pass.
  return std::none_of(url.begin() + static_cast<std::ptrdiff_t>(scheme), url.end(), [](char32_t c) {
    return c == U'\n' || c == U'\r' || c == 0x2028 || c == 0x2029;
  });
}

// An author's text in the manifest: double-quoted, everything but printable
// ASCII escaped, so that no parser reads a control, a line break or a
// non-printable character in it.
YAML::Emitter& Quoted(YAML::Emitter& yaml, const std::string& text) {
  // Both manipulators hold for the next value only, so they are set again on each call. The quotes
  // also keep a version such as 1.10 a string, where a plain scalar would be read as a number.
  return yaml << YAML::EscapeNonAscii << YAML::DoubleQuoted << text;
}

// How the installer asks for rights: its own manifest asks Windows to
// elevate it, or the build needs an elevated caller.
const char* ElevationOf(const PackedInstaller& installer) {
  // The embedded manifests are asked first and outweigh the build's setting. The search runs over
  // the raw bytes of each one in every language, without parsing the XML, and the first match
  // decides.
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
  // Only a setting that is present and exactly "0" gives null, on which the caller leaves the key
  // out. A missing string or any other value counts as needing an elevated caller.
  return admin != strings.end() && admin->second == u"0" ? nullptr : "elevationRequired";
}

// The machines the program runs on, as winget names them: an x64 installer
// starts on 64-bit Windows only; from an x86 one, the build's program type
// says (read as the installer reads it, any letter case; anything else is
// Any, which runs as what the machine is).
const char* WingetArchitecture(const PackedInstaller& installer) {
  if (installer.image().is64()) return "x64";
  const auto strings = installer.strings();
  const auto type = strings.find(IDS_PROGRAM_TYPE);
  // A missing program type becomes an empty text and ends as "neutral", as an unknown one does.
  // "X64" in an x86 installer is lowered below and gives "x64".
  std::string text = type == strings.end() ? std::string() : Utf16ToUtf8(type->second);
  for (char& c : text) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  if (text == "x64") return "x64";
  if (text == "x86" || text == "x32only") return "x86";
  return "neutral";
}

// A manifest describes an installer; a bare stub or another program would
// get one that promises switches and exit codes nothing there honours.
void RequireInstaller(const PackedInstaller& installer, const std::filesystem::path& file) {
  // The checks go from no manifest to a damaged one to one without a program, so the message names
  // the first thing that is wrong.
  const std::string name = file.string();
  if (!installer.hasManifest()) throw PackError(name + ": not an installer: it has no payload manifest");
  if (!installer.manifestValid()) {
    throw PackError(name + ": not an installer this tool can read: its payload manifest is damaged");
  }
  if (!installer.Program()) throw PackError(name + ": not an installer: its payload has no program to run");
}

}  // namespace

// The options are checked before the file is opened, so a bad one is reported without reading the
// installer. The YAML is gathered in the emitter and |out| is written in the last statement only,
// so a throw leaves it untouched.
void WriteWingetManifest(const std::filesystem::path& file, const WingetIdentity& identity, std::ostream& out) {
  if (!IsPackageIdentifier(CodePoints(identity.packageIdentifier, "--id"))) {
    // The refused value may hold the very control characters the check rejects, so it passes
    // through TerminalSafe on its way into the message.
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
  // For the type exe winget has no silent switches of its own to fall back on, so
  // InstallerSwitches has to name them.
  yaml << YAML::Key << "InstallerType" << YAML::Value << "exe";
  yaml << YAML::Key << "InstallModes" << YAML::Value << YAML::BeginSeq << "interactive" << "silent" << YAML::EndSeq;
  yaml << YAML::Key << "InstallerSwitches" << YAML::Value << YAML::BeginMap;
  yaml << YAML::Key << "Silent" << YAML::Value << kSilentSwitch;
  // winget uses this entry for a normal install and Silent for a fully quiet one; the same switch
  // serves both.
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
    // Written after EndMap, so the meaning stands behind the finished entry as a YAML comment and
    // is not part of the data.
    yaml << YAML::Comment(code.meaning);
  }
  yaml << YAML::EndSeq;
  yaml << YAML::Key << "Installers" << YAML::Value << YAML::BeginSeq << YAML::BeginMap;
  yaml << YAML::Key << "Architecture" << YAML::Value << WingetArchitecture(installer);
  yaml << YAML::Key << "InstallerUrl" << YAML::Value;
  Quoted(yaml, identity.installerUrl);
  // The hash covers the whole file, so the download at InstallerUrl must match it byte for byte.
  // Signing the installer afterwards changes the bytes and calls for a new manifest.
  yaml << YAML::Key << "InstallerSha256" << YAML::Value << Sha256OfFile(file);
  yaml << YAML::EndMap << YAML::EndSeq;
  yaml << YAML::Key << "ManifestType" << YAML::Value << "installer";
  yaml << YAML::Key << "ManifestVersion" << YAML::Value << kManifestVersion;
  yaml << YAML::EndMap;
  // The schema line is a comment put in front of the emitter's text. Document writes the same line
  // for the other two manifests, so a change of its form belongs in both places.
  out << "# yaml-language-server: $schema=https://aka.ms/winget-manifest.installer." << kManifestVersion
      << ".schema.json\n"
      << yaml.c_str() << "\n";
}

namespace {

// A text of |low| to |high| characters on one line, as the schema's
// PackageName, Publisher, License and ShortDescription are.
void RequireText(const std::string& text, const std::string& flag, std::size_t low, std::size_t high) {
  // The limits are inclusive and count code points, not bytes: "é" is two bytes in UTF-8 but one
  // character here. A tab is refused along with the line breaks, being below 0x20.
  const std::u32string points = CodePoints(text, flag);
  const bool oneLine = std::none_of(points.begin(), points.end(), [](char32_t c) { return c < 0x20 || c == 0x7F; });
  if (points.size() < low || points.size() > high || !oneLine) {
    throw PackError(flag + " \"" + TerminalSafe(text) + "\": the format takes " + std::to_string(low) + " to " +
                    std::to_string(high) + " characters on one line");
  }
}

// ^([a-zA-Z]{2,3}|[iI]-[a-zA-Z]+|[xX]-[a-zA-Z]{1,8})(-[a-zA-Z]{1,8})*$, at most 20 characters.
bool IsPackageLocale(const std::string& locale) {
  if (locale.empty() || locale.size() > 20) return false;
  std::vector<std::string> parts;
  for (std::size_t start = 0;;) {
    const std::size_t dash = locale.find('-', start);
    // A leading, trailing or doubled dash gives an empty part, which |letters| refuses because
    // each of its lower bounds is at least 1.
    parts.push_back(locale.substr(start, dash - start));
    if (dash == std::string::npos) break;
    start = dash + 1;
  }
  // Setting bit 0x20 folds upper case onto lower. The neighbours of the letters stay out: '@'
  // becomes 0x60, just below 'a', and '[' becomes 0x7B, just above 'z'. Bytes of non-ASCII
  // characters fall outside the range too.
  const auto letters = [](const std::string& part, std::size_t low, std::size_t high) {
    return part.size() >= low && part.size() <= high &&
           std::all_of(part.begin(), part.end(), [](char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; });
  };
  // The index of the first part left for the loop below: 1 after a plain language, 2 after an i-
  // or x- prefix with its own part. For "en-US", "en" passes as the language and the loop checks
  // "US".
  std::size_t next = 1;
  // The pattern sets no upper bound here; 1000 stands for that, as the whole tag has at most 20
  // characters.
  if (parts.size() >= 2 && (parts[0] == "i" || parts[0] == "I") && letters(parts[1], 1, 1000)) {
    next = 2;
  } else if (parts.size() >= 2 && (parts[0] == "x" || parts[0] == "X") && letters(parts[1], 1, 8)) {
    next = 2;
  } else if (!letters(parts[0], 2, 3)) {
    return false;
  }
  for (; next < parts.size(); ++next) {
    if (!letters(parts[next], 1, 8)) return false;
  }
  return true;
}

// |yaml| must be complete, with Closing already called, since its text is copied out here.
std::string Document(const char* type, YAML::Emitter& yaml) {
  return std::string("# yaml-language-server: $schema=https://aka.ms/winget-manifest.") + type + "." +
         kManifestVersion + ".schema.json\n" + yaml.c_str() + "\n";
}

// Needs an open map. The installer manifest writes the same two keys itself, and winget takes the
// files as one package only if these values agree in all of them.
void Identity(YAML::Emitter& yaml, const WingetIdentity& identity) {
  yaml << YAML::Key << "PackageIdentifier" << YAML::Value;
  Quoted(yaml, identity.packageIdentifier);
  yaml << YAML::Key << "PackageVersion" << YAML::Value;
  Quoted(yaml, identity.packageVersion);
}

// Ends the map its caller began, so it comes after the last key of a document.
void Closing(YAML::Emitter& yaml, const char* type) {
  yaml << YAML::Key << "ManifestType" << YAML::Value << type;
  yaml << YAML::Key << "ManifestVersion" << YAML::Value << kManifestVersion;
  yaml << YAML::EndMap;
}

}  // namespace

std::vector<ManifestFile> WingetManifests(const std::filesystem::path& file, const WingetIdentity& identity,
                                          const WingetLocale& locale) {
  std::ostringstream installerManifest;
  WriteWingetManifest(file, identity, installerManifest);  // checks the identity and the installer
  if (!IsPackageLocale(locale.packageLocale)) {
    throw PackError("--locale \"" + TerminalSafe(locale.packageLocale) +
                    "\": not a locale the format allows (a language tag: en-US)");
  }
  RequireText(locale.publisher, "--publisher", 2, 256);
  RequireText(locale.license, "--license", 3, 512);
  RequireText(locale.shortDescription, "--short-description", 3, 256);
  const PackedInstaller installer(file);
  const auto strings = installer.strings();
  const auto product = strings.find(IDS_PRODUCT_NAME);
  // An installer without a product name gives an empty text, which the minimum of 2 characters
  // below refuses with a message of its own.
  const std::string name = product == strings.end() ? std::string() : Utf16ToUtf8(product->second);
  RequireText(name, "the installer's product name (its PackageName)", 2, 256);

  YAML::Emitter version;
  version << YAML::BeginMap;
  Identity(version, identity);
  version << YAML::Key << "DefaultLocale" << YAML::Value << locale.packageLocale;
  Closing(version, "version");

  YAML::Emitter defaultLocale;
  defaultLocale << YAML::BeginMap;
  Identity(defaultLocale, identity);
  defaultLocale << YAML::Key << "PackageLocale" << YAML::Value << locale.packageLocale;
  for (const auto& [key, text] : {std::pair{"Publisher", &locale.publisher}, std::pair{"PackageName", &name},
                                  std::pair{"License", &locale.license},
                                  std::pair{"ShortDescription", &locale.shortDescription}}) {
    defaultLocale << YAML::Key << key << YAML::Value;
    Quoted(defaultLocale, *text);
  }
  Closing(defaultLocale, "defaultLocale");

  // Identifier and locale have passed their checks, and neither check lets a slash, backslash or
  // colon through, so each name stays a plain file name. "Varnox.Setup" with "en-US" gives
  // "Varnox.Setup.locale.en-US.yaml".
  const std::string base = identity.packageIdentifier;
  return {{base + ".yaml", Document("version", version)},
          {base + ".locale." + locale.packageLocale + ".yaml", Document("defaultLocale", defaultLocale)},
          {base + ".installer.yaml", installerManifest.str()}};
}

// The installer is opened only to be checked; the list itself is the same for every installer that
// passes.
void WriteIntuneReturnCodes(const std::filesystem::path& file, std::ostream& out) {
  const PackedInstaller installer(file);  // refuses what is not a PE image
  RequireInstaller(installer, file);
  nlohmann::ordered_json codes = nlohmann::ordered_json::array();
  // Success is added by hand, since the table of codes is about failures and reboots.
  codes.push_back({{"returnCode", 0}, {"type", "success"}});
  for (const DeploymentCode& code : DeploymentCodes()) {
    codes.push_back({{"returnCode", code.code}, {"type", code.intuneType}});
  }
  out << TerminalSafeJson(nlohmann::ordered_json({{"returnCodes", codes}}).dump(2)) << "\n";
}

}  // namespace varnox::pack
