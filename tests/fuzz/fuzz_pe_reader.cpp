// The packer's reading of an installer: headers, sections, the resource
// tree, the manifest, the information block and a compressed build's block
// index, as inspect shows them, and its blocks decoded, as extract decodes
// them. Whatever the file, the answer is a report or a PackError.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/pack/commands.h"
#include "tools/pack/pack_error.h"
#include "tools/pack/packed_installer.h"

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
  try {
    const varnox::pack::PackedInstaller installer(file);
    if (const auto& index = installer.blockIndex()) {
      for (std::size_t block = 0; block < index->blocks.size(); ++block) {
        // A claim of more than the fuzzer's memory is decoded only as far as
        // the packer would: not at all.
        if (index->blocks[block].decodedBytes > (16u << 20)) continue;
        installer.DecodeBlock(block);
      }
    }
  } catch (const varnox::pack::PackError&) {
  }
  return 0;
}
