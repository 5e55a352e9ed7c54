#include "toolkit/fixed_notation.h"
#include "toolkit/format.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <vector>

#include <cstdint>
#include <limits>
#include <string>

namespace varnox::toolkit {
namespace {

struct Case {
  const char* name;
  std::wstring actual;
  std::wstring expected;
};

TEST(FormatTest, ConversionsOfTheLogAndMessageTexts) {
  const std::wstring owned = L"owned";
  // Format runs while this array is filled; the comparisons follow below. Integers are cut to the
  // width of the conversion: 0x100000005 under %ld keeps its low 32 bits, 5. 1.25 is exact in
  // binary, a true tie, and goes to the even digit, 1.2.
  const Case cases[] = {
      {"wide string", Format(L"Temp folder '%s'\n", L"C:\\Temp\\"), L"Temp folder 'C:\\Temp\\'\n"},
      {"std::wstring argument", Format(L"[%s]", owned), L"[owned]"},
      {"%d negative", Format(L"%d", -5), L"-5"},
      {"%ld takes 32 bits", Format(L"%ld", std::int64_t{0x100000005}), L"5"},
      {"%d of INT_MIN", Format(L"%d", INT32_MIN), L"-2147483648"},
      {"%x of a negative code", Format(L"%x", std::int32_t(0x80004005u)), L"80004005"},
      {"%0x is plain hex", Format(L"Certificate error %0x\n", 0x800B010Au), L"Certificate error 800b010a\n"},
      {"%x has no leading zeros", Format(L"%x", 0x65), L"65"},
      {"%08x pads", Format(L"0x%08x.", 0x1f), L"0x0000001f."},
      {"%08x of -1", Format(L"0x%08x.", -1), L"0xffffffff."},
      {"%I64d", Format(L"%I64d MB", std::int64_t{-9000000000}), L"-9000000000 MB"},
      {"%.1f rounds", Format(L"%.1f", 1.25), L"1.2"},
      {"%.1f of 100", Format(L"%.1f %s", 100.0, L"MB"), L"100.0 MB"},
      {"%.1f of 1.5", Format(L"%.1f", 1500 / 1000.0), L"1.5"},
      {"%%", Format(L"100%% %d", 1), L"100% 1"},
      {"width and left align", Format(L"[%5d|%-4s]", 42, L"ab"), L"[   42|ab  ]"},
      {"precision cuts a string", Format(L"%.3s", L"abcdef"), L"abc"},
      {"%u of a negative", Format(L"%u", -1), L"4294967295"},
      {"%X upper", Format(L"%X", 0xabcu), L"ABC"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;
}

TEST(FormatTest, PointerIsUpperCaseHexOfPointerWidth) {
  const void* pointer = reinterpret_cast<const void*>(std::uintptr_t{0xABC12});
  const std::wstring text = Format(L"%p", pointer);
  EXPECT_EQ(text.size(), sizeof(void*) * 2);
  EXPECT_EQ(text.substr(text.size() - 5), L"ABC12");
  // The first digit that is not zero must be the A, so the rest is zero padding: 11 zeros before
  // ABC12 with 64-bit pointers.
  EXPECT_EQ(text.find_first_not_of(L'0'), text.size() - 5);
}

TEST(FormatTest, MissingArgumentsFormatAsNothingAndExtraOnesAreIgnored) {
  // A missing number drops its padding too: %08x leaves nothing, not eight zeros.
  EXPECT_EQ(Format(L"%s failed with exit code 0x%08x."), L" failed with exit code 0x.");
  EXPECT_EQ(Format(L"About %s", L"Quelby", 7), L"About Quelby");
}

TEST(FormatTest, MalformedConversionsAreCopied) {
  EXPECT_EQ(Format(L"50%", 1), L"50%");
  EXPECT_EQ(Format(L"a %q b", 1), L"a %q b");
}

TEST(FormatTest, MismatchedKindsStillGiveText) {
  EXPECT_EQ(Format(L"%s", 12), L"12");
  EXPECT_EQ(Format(L"%d", L"text"), L"0");
}

// A packer may put "%d" where "%.1f" was: a double out of the integer range
// (or not a number) formats as the nearest limit, never undefined.
TEST(FormatTest, ADoubleGivenToAnIntegerConversionIsClamped) {
  struct DoubleCase {
    const wchar_t* format;
    double value;
    const wchar_t* expected;
  };
  // 1e300 is clamped to 2^63 - 1, whose low 32 bits are all ones, hence -1 under %d. Fractions are
  // cut toward zero and a NaN counts as 0.
  const DoubleCase cases[] = {
      {L"%I64d", 1e300, L"9223372036854775807"},
      {L"%I64d", -1e300, L"-9223372036854775808"},
      {L"%I64d", std::numeric_limits<double>::quiet_NaN(), L"0"},
      {L"%I64d", -2.9, L"-2"},
      {L"%d", 1e300, L"-1"},  // a 32-bit conversion keeps the low 32 bits, as printf would
      {L"%x", 1e20, L"ffffffff"},
  };
  for (const DoubleCase& c : cases) EXPECT_EQ(Format(c.format, c.value), c.expected) << c.value;
}

// A window's style: in a right-to-left window each value that is not
// itself in a right-to-left script is held between LRM marks; in a
// left-to-right one nothing is added, byte for byte the log's formatting.
TEST(FormatTest, ARightToLeftWindowMarksEachValueAndALeftToRightOneAddsNothing) {
  const std::wstring m = L"\u200E";
  FormatStyle rightToLeft;
  rightToLeft.rightToLeft = true;
  const std::wstring path = L"C:\\Users\\me\\AppData\\Local\\Temp\\";
  struct Row {
    const char* name;
    std::wstring format;
    std::vector<FormatArg> args;
    std::wstring rightToLeftText;
  };
  const Row rows[] = {
      {"drive", L"\u0645 '%s'.", {L"C:"}, L"\u0645 '" + m + L"C:" + m + L"'."},
      {"path", L"\u0645 \"%s\"", {path}, L"\u0645 \"" + m + path + m + L"\""},
      {"error number", L"\u0645 0x%08x.", {0x800B0100u}, L"\u0645 0x" + m + L"800b0100" + m + L"."},
      {"amount and Latin unit", L"%.1f %s", {1.5, L"GB"}, m + L"1.5" + m + L" " + m + L"GB" + m},
      {".NET version", L"\u0645 %s SP %d.", {L".NET 3.5", 1}, L"\u0645 " + m + L".NET 3.5" + m + L" SP " + m + L"1" + m + L"."},
      {"product in Latin letters", L"\u062d\u0648\u0644 %s", {L"Quelby"}, L"\u062d\u0648\u0644 " + m + L"Quelby" + m},
      {"version of four numbers", L"%d.%d", {3, 4}, m + L"3" + m + L"." + m + L"4" + m},
      // A translated unit reads in the window's own direction.
      {"Arabic unit", L"%.1f %s", {1.5, L"\u063a\u064a\u063a\u0627"}, m + L"1.5" + m + L" \u063a\u064a\u063a\u0627"},
      {"Arabic-Indic digits", L"[%s]", {L"\u0661\u066B\u0665"}, L"[" + m + L"\u0661\u066B\u0665" + m + L"]"},
      {"Hebrew name after a digit", L"[%s]", {L"2 \u05d0"}, L"[2 \u05d0]"},
      {"a missing value adds nothing", L"\u0645 %s %s", {L"x"}, L"\u0645 " + m + L"x" + m + L" "},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(FormatArgs(row.format, row.args, rightToLeft), row.rightToLeftText) << row.name;
    EXPECT_EQ(FormatArgs(row.format, row.args, FormatStyle{}), FormatArgs(row.format, row.args)) << row.name;
    EXPECT_EQ(FormatArgs(row.format, row.args, FormatStyle{}).find(m), std::wstring::npos) << row.name;
  }
}

// The user's decimal separator, as LOCALE_SDECIMAL gives it, stands where
// the point stood; nothing else changes.
TEST(FormatTest, AWindowsStyleWritesTheUsersDecimalSeparator) {
  struct Row {
    std::wstring separator;
    std::wstring expected;
  };
  const Row rows[] = {
      {L",", L"9000,0 GB, 12 MB, -0,25, 0x1f"},
      {L".", L"9000.0 GB, 12 MB, -0.25, 0x1f"},
      {L"\u066B", L"9000\u066B0 GB, 12 MB, -0\u066B25, 0x1f"},  // Arabic decimal separator
      {L"::", L"9000::0 GB, 12 MB, -0::25, 0x1f"},                  // one a user typed
  };
  for (const Row& row : rows) {
    FormatStyle style;
    style.decimalSeparator = row.separator;
    EXPECT_EQ(FormatIn(style, L"%.1f GB, %d MB, %.2f, 0x%x", 9000.0, 12, -0.25, 0x1f), row.expected);
  }
  // The log's formatting keeps its point.
  EXPECT_EQ(Format(L"%.1f GB", 9000.0), L"9000.0 GB");
}

}  // namespace
}  // namespace varnox::toolkit

namespace varnox::toolkit {
namespace {

// The C library of the test host expands doubles exactly and rounds ties to
// even, which is what the installer's own fixed notation must give.
std::string HostFixed(double value, int precision) {
  // Called with no buffer, snprintf returns the length without the terminator, hence the + 1. The
  // length varies widely: the largest double at precision 30 takes 340 characters.
  std::vector<char> text(static_cast<std::size_t>(std::snprintf(nullptr, 0, "%.*f", precision, value)) + 1);
  std::snprintf(text.data(), text.size(), "%.*f", precision, value);
  return text.data();
}

TEST(FixedNotationTest, AgreesWithAnExactCLibrary) {
  // 0.25, 1.25 and 2.5 are exact ties at some precision, while 0.35 is stored just below one and
  // gives 0.3 at precision 1. 4.9e-324 and 1.7976931348623157e308 are the smallest and largest
  // positive doubles.
  const double corners[] = {0.0,    0.05, 0.25, 0.35, 1.25,   2.5,     1e-300, 4.9e-324, 123456789.125,
                            1e15,   1e22, 1e23, 9007199254740993.0, 1.7976931348623157e308, 0.1 + 0.2};
  for (const double value : corners) {
    for (const int precision : {0, 1, 2, 6, 17, 30}) {
      EXPECT_EQ(FixedNotation(value, precision), HostFixed(value, precision)) << value << " at " << precision;
    }
  }
  // Random bit patterns: every exponent and mantissa the format can meet.
  std::mt19937_64 random(20261214);
  for (int i = 0; i < 20000; ++i) {
    // Drops the sign, so negative values are not compared here. Infinities and NaNs are passed
    // over and checked after the loop.
    const double value = std::fabs(std::bit_cast<double>(random()));
    if (!std::isfinite(value)) continue;
    const int precision = static_cast<int>(random() % 24);
    // ASSERT stops at the first mismatch instead of reporting thousands.
    ASSERT_EQ(FixedNotation(value, precision), HostFixed(value, precision)) << value << " at " << precision;
  }
  EXPECT_EQ(FixedNotation(std::numeric_limits<double>::infinity(), 1), "inf");
  EXPECT_EQ(FixedNotation(std::numeric_limits<double>::quiet_NaN(), 1), "nan");
  EXPECT_EQ(FixedNotation(1.0, kMaxFixedPrecision + 1), "");
}

}  // namespace
}  // namespace varnox::toolkit
