#include "cmdline/argument_vector.h"

#include <cstddef>

namespace varnox::cmdline {

namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// Reads the program path from |pos|; quotes toggle, nothing is escaped.
std::wstring ReadProgramPath(std::wstring_view line, std::size_t& pos) {
  std::wstring path;
  bool inQuote = false;
  for (; pos < line.size(); ++pos) {
    const wchar_t c = line[pos];
    if (c == L'"') {
      inQuote = !inQuote;
      continue;
    }
    if (!inQuote && IsBlank(c)) break;
    path += c;
  }
  return path;
}

void SkipBlanks(std::wstring_view line, std::size_t& pos) {
  while (pos < line.size() && IsBlank(line[pos])) ++pos;
}

std::wstring ReadArgument(std::wstring_view line, std::size_t& pos) {
  std::wstring argument;
  bool inQuote = false;
  while (pos < line.size()) {
    std::size_t slashes = 0;
    while (pos < line.size() && line[pos] == L'\\') {
      ++slashes;
      ++pos;
    }
    bool copyChar = true;
    if (pos < line.size() && line[pos] == L'"') {
      // An even count leaves the quote active: four backslashes give two, and quoting toggles.
      // Three give one, and the quote is copied as text.
      if (slashes % 2 == 0) {
        if (inQuote && pos + 1 < line.size() && line[pos + 1] == L'"') {
          ++pos;  // "" inside quotes: one literal quote
        } else {
          copyChar = false;
        }
        inQuote = !inQuote;
      }
      slashes /= 2;
    }
    argument.append(slashes, L'\\');
    // Tested after the backslashes are added, so those at the very end of an argument are kept.
    if (pos >= line.size() || (!inQuote && IsBlank(line[pos]))) break;
    if (copyChar) argument += line[pos];
    ++pos;
  }
  return argument;
}

}  // namespace

std::vector<std::wstring> SplitCommandLine(std::wstring_view commandLine) {
  std::vector<std::wstring> tokens;
  std::size_t pos = 0;
  // Added even for an empty command line, so token 0 always exists.
  tokens.push_back(ReadProgramPath(commandLine, pos));
  for (;;) {
    SkipBlanks(commandLine, pos);
    if (pos >= commandLine.size()) break;
    tokens.push_back(ReadArgument(commandLine, pos));
  }
  return tokens;
}

std::wstring_view CommandLineTail(std::wstring_view commandLine) {
  std::size_t pos = 0;
  // Called for the position it advances; the path itself is not needed.
  ReadProgramPath(commandLine, pos);
  SkipBlanks(commandLine, pos);
  return commandLine.substr(pos);
}

std::wstring ArgumentAsOne(std::wstring_view argument) {
  if (argument.empty() || argument.find_first_of(L" \t\"") == std::wstring_view::npos) return std::wstring(argument);
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Before a quote, each backslash is doubled and the quote escaped.
    out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(2 * backslashes, L'\\');
  return out + L'"';
}

}  // namespace varnox::cmdline
