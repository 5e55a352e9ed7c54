// Deployment manifests for a built installer: a Windows Package Manager
// installer manifest (YAML) and the return-code list of an Intune Win32
// app (JSON), both describing the silent and log switches and what each
// exit code means.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace varnox::pack {

struct WingetIdentity {
  std::string packageIdentifier;  // Publisher.Product
  std::string packageVersion;
  std::string installerUrl;  // where the installer is downloaded from
};

// What winget's default-locale manifest says of the package besides the
// installer's product name, which is its PackageName.
struct WingetLocale {
  std::string packageLocale = "en-US";
  std::string publisher;
  std::string license;
  std::string shortDescription;
};

// The installer manifest alone. Its Architecture is that of the program the
// installer runs (the build's program type), or x64 for an x64 installer,
// which runs on 64-bit Windows only. Throws PackError for an identity the
// format does not allow.
void WriteWingetManifest(const std::filesystem::path& installer, const WingetIdentity& identity, std::ostream& out);

// One file of a multi-file manifest: its name, as winget's repository names
// it (Publisher.Product.yaml, .installer.yaml, .locale.en-US.yaml), and text.
struct ManifestFile {
  std::string name;
  std::string text;
};

// The three files winget reads: the version manifest, the default-locale
// manifest and the installer manifest. Throws PackError for a value the
// format does not allow, naming its option (or the product name).
std::vector<ManifestFile> WingetManifests(const std::filesystem::path& installer, const WingetIdentity& identity,
                                          const WingetLocale& locale);

void WriteIntuneReturnCodes(const std::filesystem::path& installer, std::ostream& out);

}  // namespace varnox::pack
