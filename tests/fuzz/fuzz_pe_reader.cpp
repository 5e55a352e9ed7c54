// The packer's reading of an installer: headers, sections, the resource
// tree, the manifest, the information block and a compressed build's block
// index, as inspect shows them, and its payload extracted, blocks decoded as
// the installer decodes them. Whatever the file, the answer is a report, the
// files or a PackError.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/pack/base/pack_error.h"
#include "tools/pack/commands/operations.h"
#include "tools/pack/resources/packed_installer.h"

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
  static const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("varnox-fuzz-pe-" + std::to_string(::getpid()));
  try {
    // A claim of more than the fuzzer's disk is not decoded.
    const varnox::pack::PackedInstaller installer(file);
    bool small = true;
    if (const auto& index = installer.blockIndex()) {
      for (const auto& block : index->blocks) small = small && block.decodedBytes <= (16u << 20);
    }
    if (small) varnox::pack::Extract(file, folder);
  } catch (const varnox::pack::PackError&) {
  }
  std::filesystem::remove_all(folder);
  return 0;
}
