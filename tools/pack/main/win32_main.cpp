// varnox-pack on Windows: the same tool as on Linux, its arguments taken as
// UTF-16 and handed on as UTF-8.
#include <filesystem>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/win32_module_path.h"
#include "tools/pack/base/text.h"
#include "tools/pack/commands/command_line.h"
#include "tools/pack/platform/terminal.h"

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(varnox::pack::Utf16ToUtf8(varnox::pack::WideToUtf16(argv[i])));
  // Without its own path the tool finds no installed stubs, as on Linux.
  const varnox::platform::SystemResult<std::wstring> self = varnox::platform::ReadModulePath();
  return varnox::pack::RunPacker(std::move(args), std::cout, std::cerr,
                                 self ? std::filesystem::path(*self).parent_path() : std::filesystem::path(),
                                 varnox::pack::StandardErrorIsTerminal() ? &std::cerr : nullptr);
}
