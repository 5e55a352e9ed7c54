#include "tools/pack/base/pack_error.h"

namespace varnox::pack {

std::string WhyNotWritten(const std::filesystem::path& path, const std::error_code& error) {
  // The system's words for a missing folder ("No such file or directory")
  // do not say which one is missing.
  const std::filesystem::path folder = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
  std::error_code ignored;
  const std::filesystem::file_status status = std::filesystem::status(folder, ignored);
  if (!std::filesystem::exists(status)) return " (the folder " + folder.string() + " does not exist)";
  if (!std::filesystem::is_directory(status)) return " (" + folder.string() + " is not a folder)";
  return error ? " (" + error.message() + ")" : std::string();
}

std::string WhyNotRead(const std::error_code& error) { return error ? " (" + error.message() + ")" : std::string(); }

}  // namespace varnox::pack
