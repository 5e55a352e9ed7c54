#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmdline/argument_vector.h"
#include "cmdline/command_line_info.h"
#include "tests/unit/fakes.h"
#include "toolkit/decimal.h"

namespace varnox::cmdline {
namespace {

using Tokens = std::vector<std::wstring>;

TEST(ArgumentVectorTest, SplitsByTheRuntimesRules) {
  struct Case {
    std::wstring line;
    Tokens expected;
  };
  // The first token follows simpler rules than the rest: there a quote only turns grouping on or
  // off, even after a backslash. In later tokens an escaped quote does not group, so CFU=\"a b\"
  // splits at the blank into CFU="a and b", the two pieces that the parser cases below join again.
  const Case cases[] = {
      {L"prog.exe", {L"prog.exe"}},
      {L"\"C:\\Program Files\\a.exe\" x", {L"C:\\Program Files\\a.exe", L"x"}},
      {L"C:\\dir\\\"a b\"\\p.exe  y", {L"C:\\dir\\a b\\p.exe", L"y"}},  // no escapes in the path
      {L"p \t a   b\t", {L"p", L"a", L"b"}},
      {L"p \"a b\" c", {L"p", L"a b", L"c"}},
      {L"p a\\\\\\\"b", {L"p", L"a\\\"b"}},      // 3 backslashes + quote: one backslash, literal quote
      {L"p a\\\\\"b c\"", {L"p", L"a\\b c"}},     // 2 backslashes + quote: one backslash, quote groups
      {L"p C:\\Temp\\ x", {L"p", L"C:\\Temp\\", L"x"}},  // backslashes not before a quote are literal
      {L"p \"\" x", {L"p", L"", L"x"}},
      {L"p \"a\"\"b\" c", {L"p", L"a\"b c"}},  // "" inside quotes: a quote, quoting ends, the next " opens
      {L"p CFU=\\\"a b\\\"", {L"p", L"CFU=\"a", L"b\""}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.expected);
}

TEST(ArgumentVectorTest, TailIsEverythingAfterTheProgramPath) {
  // Only the blanks between the path and the first argument go; quotes and the trailing blank stay
  // as typed.
  EXPECT_EQ(CommandLineTail(L"\"C:\\a b\\p.exe\"   /log \"x y\" "), L"/log \"x y\" ");
  EXPECT_EQ(CommandLineTail(L"p.exe"), L"");
}

// Runs the parser over |arguments| as the framework does and returns the
// payload's command line.
std::wstring Built(const Tokens& arguments, CCommandLineInfoEx* out = nullptr) {
  // The program name takes the first place. The "nothing" case expects an empty result, so it must
  // not show up in what is built.
  Tokens tokens{L"prog.exe"};
  tokens.insert(tokens.end(), arguments.begin(), arguments.end());
  CCommandLineInfoEx info;
  info.ParseTokens(tokens);
  if (out) *out = info;
  return info.BuildCommandLine();
}

TEST(CommandLineInfoTest, BuildsThePayloadsCommandLine) {
  struct Case {
    const char* name;
    Tokens arguments;
    std::wstring expected;
  };
  // A keyword such as log waits for the next token. An ordinary token becomes its quoted value, a
  // switch makes the parser drop the keyword, and with no token left the keyword is plain. A value
  // ending in a backslash gets a second one, since \" would otherwise read as an escaped quote and
  // the value would run on.
  const Case cases[] = {
      {"nothing", {}, L""},
      {"pair", {L"log", L"D:\\x.txt"}, L"/log \"D:\\x.txt\" "},
      {"keyword last is plain", {L"log"}, L"log "},
      {"temp log as the last two", {L"temp", L"log"}, L"/temp \"log\" "},
      {"a later keyword replaces a pending one", {L"temp", L"log", L"D:\\x"}, L"/log \"D:\\x\" "},
      {"a switch clears the pending keyword", {L"log", L"/IAgreeToTheEULA", L"D:\\x"},
       L"D:\\x /IAgreeToTheEULA "},
      {"keyword case kept", {L"LOG", L"D:\\x"}, L"/LOG \"D:\\x\" "},
      {"dash switch", {L"-keep"}, L"/keep "},
      {"name=value is one key", {L"NAME=VALUE"}, L"NAME=VALUE "},
      {"quoted CFU across two tokens", {L"CFU=\"a", L"b\""}, L"CFU=\"a b\" "},
      {"CFU never closed", {L"CFU=\"a"}, L""},
      {"keyword inside an open CFU is plain", {L"CFU=\"a", L"log", L"b\""}, L"CFU=\"a log b\" "},
      {"trailing backslash doubled", {L"temp", L"D:\\Temp\\"}, L"/temp \"D:\\Temp\\\\\" "},
      {"single backslash kept", {L"temp", L"\\"}, L"/temp \"\\\" "},
      {"value true becomes a switch", {L"log", L"true"}, L"/log "},
      {"map order, not command-line order", {L"/IAgreeToTheEULA", L"log", L"x", L"temp", L"y"},
       L"/temp \"y\" /log \"x\" /IAgreeToTheEULA "},
      {"empty switch", {L"/"}, L"/ "},
      {"empty plain token", {L""}, L" "},
  };
  for (const Case& c : cases) EXPECT_EQ(Built(c.arguments), c.expected) << c.name;
}

// What the payload's own argument splitting gives back of each argument as
// it reached the installer: one argument, exactly the same.
TEST(CommandLineInfoTest, EveryArgumentArrivesAtThePayloadAsOne) {
  const std::wstring arguments[] = {
      L"INSTALLDIR=C:\\Program Files\\Contoso",  // typed as INSTALLDIR="C:\Program Files\Contoso"
      L"NAME=a \"quoted\" word",
      L"tab\tin it",
      L"C:\\dir with blanks\\",
      L"back\\\\\"slashes",
      L"\"",
      L"plain",
  };
  for (const std::wstring& argument : arguments) {
    const std::wstring built = Built({argument});
    const std::vector<std::wstring> received = SplitCommandLine(L"setup.exe " + built);
    ASSERT_EQ(received.size(), 2u) << varnox::testing::Narrow(built);
    EXPECT_EQ(received[1], argument) << varnox::testing::Narrow(built);
  }
  // A switch with a blank, and a keyword's value, the same.
  const std::vector<std::wstring> received =
      SplitCommandLine(L"setup.exe " + Built({L"/my switch", L"log", L"D:\\a \"b\"\\"}));
  EXPECT_EQ(received, (std::vector<std::wstring>{L"setup.exe", L"/my switch", L"/log", L"D:\\a \"b\"\\"}));
  EXPECT_EQ(SplitCommandLine(L"setup.exe " + Built({L"temp", L"D:\\x\\\\"}))[2], L"D:\\x\\\\");
}

TEST(CommandLineInfoTest, SwitchesAndTheirCase) {
  CCommandLineInfoEx info;
  Built({L"/keep", L"-Keep", L"log", L"TRUE", L"plain"}, &info);
  EXPECT_TRUE(info.IsSwitchSet(L"keep"));
  EXPECT_TRUE(info.IsSwitchSet(L"Keep"));
  EXPECT_TRUE(info.IsSwitchSet(L"log"));  // a pair whose value is true counts
  EXPECT_FALSE(info.WasWrittenAsSwitch(L"log"));
  EXPECT_FALSE(info.IsSwitchSet(L"plain"));
  EXPECT_FALSE(info.IsSwitchSet(L"KEEP"));
}

TEST(DecimalTest, ReadsAsTheRuntimeDoes) {
  struct Case {
    std::wstring text;
    std::int32_t expected;
  };
  // Reading skips leading blanks, takes one sign and stops at the first character that is no
  // digit, so "12abc" gives 12 and "- 5" gives 0. Values out of range stop at the nearest limit
  // instead of wrapping.
  const Case cases[] = {
      {L"100", 100}, {L"  -1", -1}, {L"+7x", 7}, {L"", 0}, {L"abc", 0}, {L"12abc", 12},
      {L"99999999999", INT32_MAX}, {L"-99999999999", INT32_MIN}, {L"-2147483648", INT32_MIN},
      {L"\t\n42", 42}, {L"- 5", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(toolkit::ParseDecimal(c.text), c.expected) << std::string(c.text.begin(), c.text.end());
}

}  // namespace
}  // namespace varnox::cmdline
