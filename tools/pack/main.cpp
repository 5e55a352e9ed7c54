// varnox-pack: builds an installer from the bootstrapper and a payload
// folder, inspects, extracts and tags installers. Runs on Linux and Windows.
#include <iostream>
#include <string>
#include <vector>

#include "tools/pack/command_line.h"

#ifdef _WIN32
#include "tools/pack/text.h"

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(varnox::pack::Utf16ToUtf8(varnox::pack::WideToUtf16(argv[i])));
  return varnox::pack::RunPacker(std::move(args), std::cout, std::cerr);
}
#else
int main(int argc, char** argv) {
  return varnox::pack::RunPacker(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
#endif
