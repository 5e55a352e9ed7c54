// A project file from an author's repository: settings applied, or a
// PackError that names the file; never anything else.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/fuzz/fuzz_input.h"
#include "tools/pack/base/pack_error.h"
#include "tools/pack/commands/operations.h"
#include "tools/pack/project/project_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace varnox::pack;
  const auto file = varnox::fuzz::WriteScratchFile("project", data, size);
  BuildOptions options;
  try {
    ApplyProjectFile(file, options);
  } catch (const PackError& error) {
    if (std::string(error.what()).find(file.string()) != 0) __builtin_trap();  // names the file
    return 0;
  }
  for (const auto& [id, text] : options.strings) {
    if (id > 65535) __builtin_trap();
  }
  if (options.info && options.infoText) __builtin_trap();
  return 0;
}
