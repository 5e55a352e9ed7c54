// The C runtime's rules for turning a command line into an argument vector.
//
// The system C runtime (msvcrt.dll) splits the program path by quotes alone
// (backslashes are literal there) and every later argument by these rules:
// blanks and tabs separate; double quotes group and are removed; 2N
// backslashes before a quote give N backslashes and the quote acts, 2N+1 give
// N backslashes and a literal quote; backslashes not before a quote are
// literal; inside a quoted part, "" gives one literal quote and ends the
// quoted part.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace varnox::cmdline {

// Token 0 is the program path; the rest are the arguments.
std::vector<std::wstring> SplitCommandLine(std::wstring_view commandLine);

// |argument| written so that the rules above give it back as one argument,
// exactly: as it is when it holds no blank, tab or quote; else in quotes,
// each quote escaped and the backslashes before a quote (or the closing
// one) doubled.
std::wstring ArgumentAsOne(std::wstring_view argument);

// Everything after the program path and the blanks that follow it, unparsed.
std::wstring_view CommandLineTail(std::wstring_view commandLine);

}  // namespace varnox::cmdline
