// varnox-pack on Linux: builds an installer from the bootstrapper and a
// payload folder, inspects, extracts and tags installers.
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "tools/pack/commands/command_line.h"
#include "tools/pack/platform/terminal.h"

int main(int argc, char** argv) {
  // The tool's own folder, wherever it was started from: the installed
  // stubs are found from there.
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return varnox::pack::RunPacker(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr,
                                 error ? std::filesystem::path() : self.parent_path(),
                                 varnox::pack::StandardErrorIsTerminal() ? &std::cerr : nullptr);
}
