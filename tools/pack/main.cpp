// varnox-pack: builds an installer from the bootstrapper and a payload
// folder, inspects, extracts and tags installers. Runs on Linux and Windows.
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "tools/pack/command_line.h"

#ifdef _WIN32
#include "platform/win32/win32_module_path.h"
#include "tools/pack/text.h"

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(varnox::pack::Utf16ToUtf8(varnox::pack::WideToUtf16(argv[i])));
  // Without its own path the tool finds no installed stubs, as on Linux.
  const varnox::platform::SystemResult<std::wstring> self = varnox::platform::ReadModulePath();
  return varnox::pack::RunPacker(std::move(args), std::cout, std::cerr,
                                 self ? std::filesystem::path(*self).parent_path() : std::filesystem::path());
}
#else
int main(int argc, char** argv) {
  // The tool's own folder, wherever it was started from: the installed
  // stubs are found from there.
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return varnox::pack::RunPacker(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr,
                                 error ? std::filesystem::path() : self.parent_path());
}
#endif
