// The packer's reading of an installer: headers, sections, the resource
// tree, the manifest and the information block, as inspect shows them.
// Whatever the file, the answer is a report or a PackError.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/pack/commands.h"
#include "tools/pack/pack_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("varnox-fuzz-pe-" + std::to_string(::getpid()) + ".exe");
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  for (const bool json : {false, true}) {
    std::ostringstream report;
    try {
      varnox::pack::Inspect(file, json, report);
    } catch (const varnox::pack::PackError&) {
    }
  }
  return 0;
}
