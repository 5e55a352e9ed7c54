#include "tools/pack/base/pack_error.h"

namespace varnox::pack {

std::string WhyNotWritten(const std::filesystem::path& path, const std::error_code& error) {
  // The system's words for a missing folder ("No such file or directory")
  // do not say which one is missing.
  const std::filesystem::path folder = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
  std::error_code ignored;
  // The nearest that is there: a file where a folder should be says more
  // than a folder that is missing below it.
  std::filesystem::path there = folder;
  while (!std::filesystem::exists(std::filesystem::status(there, ignored)) && there.has_relative_path() &&
         there.has_parent_path() && there.parent_path() != there) {
    there = there.parent_path();
  }
  const std::filesystem::file_status status = std::filesystem::status(there, ignored);
  if (std::filesystem::exists(status) && !std::filesystem::is_directory(status)) {
    return " (" + there.string() + " is not a folder)";
  }
  if (there != folder) return " (the folder " + folder.string() + " does not exist)";
  return error ? " (" + error.message() + ")" : std::string();
}

std::string WhyNotRead(const std::error_code& error) { return error ? " (" + error.message() + ")" : std::string(); }

}  // namespace varnox::pack
