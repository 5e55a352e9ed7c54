// varnox-pack build on any stub: an installer written, or a PackError and
// no output at all.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/pack/base/pack_error.h"
#include "tools/pack/commands/operations.h"

namespace {

namespace fs = std::filesystem;

// Made once, on the first call, and reused for every later input; the process id in the name keeps
// fuzzers running side by side out of each other's files.
const fs::path& Folder() {
  static const fs::path folder = [] {
    const fs::path made = fs::temp_directory_path() / ("varnox-fuzz-build-" + std::to_string(::getpid()));
    fs::create_directories(made / "payload");
    std::ofstream(made / "payload" / "setup.exe", std::ios::binary) << "program";
    std::ofstream(made / "info.xml", std::ios::binary) << "<info/>";
    return made;
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path& folder = Folder();
  {
    // The enclosing block closes the stream, so the stub's bytes are flushed to the file before
    // Build runs.
    std::ofstream out(folder / "stub.exe", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  // An installer left by an earlier input would otherwise trip the exists check when this input's
  // build fails.
  fs::remove(folder / "out.exe");
  varnox::pack::BuildOptions options;
  options.stub = folder / "stub.exe";
  options.output = folder / "out.exe";
  options.payload = folder / "payload";
  options.info = varnox::pack::GivenFile{folder / "info.xml", "--info"};
  options.strings = {{1, "Fuzzed"}};
  try {
    // Any exception other than PackError escapes the handler and ends the run as a crash.
    varnox::pack::Build(options);
  } catch (const varnox::pack::PackError&) {
    if (fs::exists(folder / "out.exe")) __builtin_trap();  // a failed build leaves nothing
  }
  return 0;
}
