// The packer's text: UTF-8 and UTF-16, and what a terminal is shown.
#include "tests/unit/pack_fixture.h"

namespace varnox::pack {
namespace {

TEST(TextTest, Utf8AndUtf16BothWays) {
  const std::string utf8 = "a\xC3\xA9\xE2\x84\xA2\xF0\x9F\x98\x80";  // a, e-acute, trade mark, an emoji
  const std::u16string utf16 = u"a\u00E9\u2122\U0001F600";
  EXPECT_EQ(Utf8ToUtf16(utf8), utf16);
  EXPECT_EQ(Utf16ToUtf8(utf16), utf8);
  EXPECT_EQ(WideToUtf16(Utf16ToWide(utf16)), utf16);
  for (const char* malformed : {"\xC3", "\xFF", "\xE2\x84", "\xC3\x28", "\xED\xA0\x80"}) {
    EXPECT_THROW(Utf8ToUtf16(malformed), PackError) << malformed;
  }
  // A string table may hold a lone surrogate; what is printed stays UTF-8.
  EXPECT_EQ(Utf16ToUtf8(u"a\xD800" u"b\xDC00"), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
}

// What an installer holds reaches the terminal as text: nothing in a name, a
// string or the information block can clear the screen or rewrite a line.
TEST(TerminalSafeTest, EscapesWhatATerminalWouldActOn) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"setup.exe", "setup.exe"},
      {"docs\\readme \xE2\x84\xA2.txt", "docs\\readme \xE2\x84\xA2.txt"},  // backslash and U+2122 as they are
      {"a\tb\r\nc", "a\\tb\\r\\nc"},
      {"\x1B[2J\x07", "\\x1B[2J\\x07"},
      {std::string("nul\0end", 7), "nul\\x00end"},
      {"del\x7F", "del\\x7F"},
      {"csi\xC2\x9B" "31m", "csi\\u009B31m"},                 // C1 control
      {"rtl\xE2\x80\xAE" "exe.txt", "rtl\\u202Eexe.txt"},     // right-to-left override
      {"line\xE2\x80\xA8" "sep", "line\\u2028sep"},
      {"mark\xD8\x9C" "ed", "mark\\u061Ced"},                  // Arabic letter mark
      {"bad\xFF\xC0\xAF", "bad\\xFF\\xC0\\xAF"},           // not UTF-8, overlong '/'
      {"cut\xE2\x84", "cut\\xE2\\x84"},
      {"surrogate\xED\xA0\x80", "surrogate\\xED\\xA0\\x80"},
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(TerminalSafe(text), shown) << shown;
}

}  // namespace
}  // namespace varnox::pack
