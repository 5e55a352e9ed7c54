// CCommandLineInfoEx: the command line as a parameter map and a switch set,
// and the map written back as the payload's command line.
//
// Knows only four value-taking keywords (temp, extract, log, products) and
// the quoted-parameter prefix CFU="; what the names mean is the run
// settings' business.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "toolkit/string_map.h"

namespace varnox::cmdline {

class CCommandLineInfoEx {
 public:
  // Called once per token (the program path excluded), in command-line
  // order. |isSwitch| tokens arrive without their leading '/' or '-'.
  void ParseParam(std::wstring_view token, bool isSwitch, bool isLast);

  // Feeds every argument of an argument vector (token 0, the program path,
  // is skipped), the way the application framework walks the command line.
  void ParseTokens(const std::vector<std::wstring>& tokens);

  // True when the map holds |name| (exact case) with the value TRUE in any
  // letter case.
  bool IsSwitchSet(std::wstring_view name) const;
  // Sets |name|, keeping an existing key's place in the iteration order.
  void SetParam(std::wstring_view name, std::wstring_view value);
  // The payload's command line: one fragment per entry in map order.
  std::wstring BuildCommandLine() const;
  // True when |name| (exact case) was written as a switch.
  bool WasWrittenAsSwitch(std::wstring_view name) const;

  toolkit::StringMap<std::wstring> m_mapParams;
  // The tokens written as switches, in order, repeats included: only
  // whether one was seen matters, and a command line holds a handful.
  std::vector<std::wstring> m_switches;

 private:
  std::wstring m_strPendingName;
  bool m_bInQuotedValue = false;
  std::wstring m_strQuotedValue;
};

}  // namespace varnox::cmdline
