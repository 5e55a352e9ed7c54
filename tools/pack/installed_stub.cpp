/*
 * Finds the stub installed beside the tool, for commands run without --stub, and turns its absence
 * into a usage error.
 */
#include "tools/pack/installed_stub.h"

#include <system_error>

#include "tools/pack/pack_error.h"

namespace varnox::pack {

// Normalised as text, without touching the disk: /opt/bin leads to /opt/share/varnox-pack/stubs.
std::filesystem::path InstalledStub(const std::filesystem::path& toolFolder, const std::string& arch) {
  return (toolFolder / ".." / "share" / "varnox-pack" / "stubs" / arch / "VarnoxInstaller.exe").lexically_normal();
}

std::filesystem::path RequireInstalledStub(const std::filesystem::path& toolFolder, const std::string& arch,
                                           const std::string& command) {
  // An unknown tool folder stays empty; joined, it would become a path relative to the current
  // directory.
  const std::filesystem::path installed = toolFolder.empty() ? toolFolder : InstalledStub(toolFolder, arch);
  std::error_code error;
  // With an error code, a failed lookup counts as absent instead of throwing.
  if (installed.empty() || !std::filesystem::is_regular_file(installed, error)) {
    throw UsageError(command + " needs --stub: there is no installed " + arch + " stub" +
                     (installed.empty() ? std::string() : " (" + installed.string() + ")") +
                     "; install varnox-pack with cmake --install, or give the stub's path");
  }
  return installed;
}

}  // namespace varnox::pack
