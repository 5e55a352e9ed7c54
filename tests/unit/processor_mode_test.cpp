// The processor mode: whether the run goes ahead and whether WOW64
// redirection is switched off for it, by program type and machine.
#include <gtest/gtest.h>

#include <optional>

#include "checks/processor_mode.h"
#include "tests/unit/fakes.h"
#include "tests/unit/payload_fakes.h"

namespace varnox::checks {
namespace {

TEST(ProcessorModeTest, DecidesByModeAndMachine) {
  struct Case {
    const wchar_t* type;
    bool native64;
    std::optional<bool> wow64;
    bool goesAhead;
    bool switches;
  };
  const Case cases[] = {
      {L"x86", false, true, true, false},      {L"x86", false, false, true, false},
      {L"X64", false, true, true, true},       {L"x64", false, false, false, false},
      {L"x64", false, std::nullopt, false, false}, {L"x32Only", false, true, false, false},
      {L"x32only", false, false, true, false}, {L"Any", false, true, true, true},
      {L"x64 ", false, false, true, false},    {L"", false, true, true, true},
      // The 64-bit build: 64-bit Windows without WOW64.
      {L"x86", true, false, true, false},      {L"x64", true, false, true, false},
      {L"x32Only", true, false, false, false}, {L"Any", true, false, true, false},
  };
  for (const Case& c : cases) {
    testing::FakeStrings strings;
    strings.entries[0] = c.type;
    const cmdline::BuildConfiguration config(strings);
    testing::FakeFileSystem files;
    testing::FakeCodec codec;
    log::DiagnosticLog log(files, codec);
    testing::FakeWow64 wow64;
    wow64.native64 = c.native64;
    wow64.wow64 = c.wow64;
    {
      checks::CProcessorMode mode(config, wow64, log);
      EXPECT_EQ(mode.Switch(), c.goesAhead) << std::wstring(c.type).size() << c.native64;
    }  // leaving the scope restores
    const std::vector<std::string> expected =
        c.switches ? std::vector<std::string>{"disable", "revert"} : std::vector<std::string>{};
    EXPECT_EQ(wow64.calls, expected);
  }
}

}  // namespace
}  // namespace varnox::checks
