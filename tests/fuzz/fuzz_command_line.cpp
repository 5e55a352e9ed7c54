// The command line: split into arguments, read into the parameter map, and
// written back as the payload's command line, which must split again.
#include <cstddef>
#include <cstdint>

#include "cmdline/argument_vector.h"
#include "cmdline/command_line_info.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace varnox;
  const std::wstring line = fuzz::Utf16(data, size);
  const auto tokens = cmdline::SplitCommandLine(line);
  if (tokens.empty()) __builtin_trap();  // the program path is always token 0
  const std::wstring_view tail = cmdline::CommandLineTail(line);
  if (tail.size() > line.size()) __builtin_trap();
  cmdline::CCommandLineInfoEx info;
  info.ParseTokens(tokens);
  const std::wstring child = info.BuildCommandLine();
  cmdline::SplitCommandLine(L"\"payload.exe\" " + child);
  return 0;
}
