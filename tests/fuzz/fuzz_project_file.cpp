// A project file from an author's repository: settings applied, or a
// PackError that names the file; never anything else.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/pack/commands.h"
#include "tools/pack/pack_error.h"
#include "tools/pack/project_file.h"

namespace {

const std::filesystem::path& ProjectFile() {
  static const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("varnox-fuzz-project-" + std::to_string(::getpid()) + ".json");
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace varnox::pack;
  {
    std::ofstream out(ProjectFile(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  BuildOptions options;
  try {
    ApplyProjectFile(ProjectFile(), options);
  } catch (const PackError& error) {
    if (std::string(error.what()).find(ProjectFile().string()) != 0) __builtin_trap();  // names the file
    return 0;
  }
  for (const auto& [id, text] : options.strings) {
    if (id > 65535) __builtin_trap();
  }
  if (options.info && options.infoText) __builtin_trap();
  return 0;
}
