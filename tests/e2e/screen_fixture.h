// A GUI test on a machine of its own whose screen may have any DPI: the
// screen tests' fixture.
#pragma once

#include <cstdio>
#include <map>
#include <string>

#include "tests/e2e/gui_fixture.h"

namespace varnox::e2e {

class ScreenTest : public GuiTest {
 protected:
  // The session's machine, with a screen of its own.
  ScreenTest() { m_machine.ImportRegistry(ReadFile(SourceDir() / "tests" / "e2e" / "machines" / "dotnet48.reg")); }

  // A machine of the test's own, whose screen has |dpi| pixels per inch from
  // the next program on.
  void UseDpi(unsigned dpi) {
    char value[16];
    std::snprintf(value, sizeof(value), "%08x", dpi);
    m_machine.ImportRegistry(std::string("REGEDIT4\n\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n\"LogPixels\"=dword:") +
                            value + "\n");
  }
  std::map<std::string, std::string> On(std::map<std::string, std::string> environment = {}) {
    environment.merge(m_machine.Environment());
    return environment;
  }
  static long Scaled(long pixelsAt96, unsigned dpi) { return (pixelsAt96 * dpi + 48) / 96; }

  PrivateMachine m_machine{work / "machine"};
};

}  // namespace varnox::e2e
