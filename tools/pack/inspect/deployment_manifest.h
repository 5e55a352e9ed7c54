// Deployment manifests for a built installer: a Windows Package Manager
// installer manifest (YAML) and the return-code list of an Intune Win32
// app (JSON), both describing the silent and log switches and what each
// exit code means.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>

namespace varnox::pack {

struct WingetIdentity {
  std::string packageIdentifier;  // Publisher.Product
  std::string packageVersion;
  std::string installerUrl;  // where the installer is downloaded from
};

// Throws PackError for an identity the format does not allow.
void WriteWingetManifest(const std::filesystem::path& installer, const WingetIdentity& identity, std::ostream& out);

void WriteIntuneReturnCodes(const std::filesystem::path& installer, std::ostream& out);

}  // namespace varnox::pack
