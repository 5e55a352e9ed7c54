#include "tools/pack/commands/installed_stub.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "tools/pack/base/pack_error.h"

namespace varnox::pack {

std::filesystem::path InstalledStub(const std::filesystem::path& toolFolder, const std::string& arch) {
  return (toolFolder / ".." / "share" / "varnox-pack" / "stubs" / arch / "VarnoxInstaller.exe").lexically_normal();
}

std::filesystem::path RequireInstalledStub(const std::filesystem::path& toolFolder, const std::string& arch,
                                           const std::string& command) {
  const std::filesystem::path installed = toolFolder.empty() ? toolFolder : InstalledStub(toolFolder, arch);
  std::error_code error;
  if (installed.empty() || !std::filesystem::is_regular_file(installed, error)) {
    throw UsageError(command + " needs --stub: there is no installed " + arch + " stub" +
                     (installed.empty() ? std::string() : " (" + installed.string() + ")") +
                     "; install varnox-pack with cmake --install, or give the stub's path");
  }
  return installed;
}

std::filesystem::path InstalledLanguages(const std::filesystem::path& toolFolder) {
  // Installed, or in the build tree the tool was built in, which lays the
  // shipped files out beside the tool.
  const std::filesystem::path installed = (toolFolder / ".." / "share" / "varnox-pack" / "languages").lexically_normal();
  const std::filesystem::path built = toolFolder / "share" / "varnox-pack" / "languages";
  std::error_code error;
  return !std::filesystem::is_directory(installed, error) && std::filesystem::is_directory(built, error) ? built
                                                                                                          : installed;
}

std::filesystem::path RequireShippedLanguage(const std::filesystem::path& toolFolder, const std::string& tag,
                                             const std::string& givenAs) {
  const std::filesystem::path folder = toolFolder.empty() ? toolFolder : InstalledLanguages(toolFolder);
  std::error_code error;
  if (!folder.empty()) {
    for (const std::string& name : {tag, tag.substr(0, tag.find('-'))}) {
      const std::filesystem::path file = folder / (name + ".json");
      if (std::filesystem::is_regular_file(file, error)) return file;
    }
  }
  std::vector<std::string> shipped;
  if (!folder.empty()) {
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
      if (entry->path().extension() == ".json") shipped.push_back(entry->path().stem().string());
    }
  }
  std::sort(shipped.begin(), shipped.end());
  std::string list;
  for (const std::string& name : shipped) list += (list.empty() ? "" : ", ") + name;
  const bool onCommandLine = givenAs.starts_with("--");
  throw PackError(givenAs + ": no translation of " + tag + " is shipped" +
                  (folder.empty() ? std::string() : " (in " + folder.string() + ")") +
                  (list.empty() ? std::string("; install varnox-pack with cmake --install, or")
                                : "; the shipped ones are " + list + "; or") +
                  (onCommandLine ? " give the file: --language " + tag + "=FILE" : std::string(" give a file")));
}

}  // namespace varnox::pack
