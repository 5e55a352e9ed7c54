#include "cmdline/command_line_info.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "cmdline/argument_vector.h"
#include "toolkit/ascii.h"

namespace varnox::cmdline {

namespace {

using toolkit::EqualsIgnoreAsciiCase;

constexpr std::array<std::wstring_view, 4> kValueKeywords = {L"temp", L"extract", L"log", L"products"};
constexpr std::wstring_view kQuotedPrefix = L"CFU=\"";
constexpr std::wstring_view kTrue = L"TRUE";

bool IsValueKeyword(std::wstring_view token) {
  for (std::wstring_view keyword : kValueKeywords) {
    if (EqualsIgnoreAsciiCase(token, keyword)) return true;
  }
  return false;
}

}  // namespace

void CCommandLineInfoEx::ParseParam(std::wstring_view token, bool isSwitch, bool isLast) {
  if (isSwitch) {
    m_mapParams.SetAt(token, std::wstring(kTrue));
    m_switches.emplace_back(token);
    m_strPendingName.clear();
    return;
  }
  if (IsValueKeyword(token) && !isLast && !m_bInQuotedValue) {
    m_strPendingName = token;
    return;
  }
  if (EqualsIgnoreAsciiCase(token.substr(0, kQuotedPrefix.size()), kQuotedPrefix)) {
    m_bInQuotedValue = true;
    m_strQuotedValue.clear();
  }
  if (m_bInQuotedValue) {
    if (!m_strQuotedValue.empty()) m_strQuotedValue += L' ';
    m_strQuotedValue += token;
    if (!token.empty() && token.back() == L'"') {
      m_bInQuotedValue = false;
      m_mapParams.SetAt(m_strQuotedValue, std::wstring());
    }
    return;
  }
  if (!m_strPendingName.empty()) {
    m_mapParams.SetAt(m_strPendingName, std::wstring(token));
  } else {
    m_mapParams.SetAt(token, std::wstring());
  }
  m_strPendingName.clear();
}

void CCommandLineInfoEx::ParseTokens(const std::vector<std::wstring>& tokens) {
  // Token 0 is the program path and is no parameter.
  for (std::size_t i = 1; i < tokens.size(); ++i) {
    std::wstring_view token = tokens[i];
    const bool isSwitch = !token.empty() && (token.front() == L'/' || token.front() == L'-');
    // One mark is removed, so "--x" is stored as "-x".
    if (isSwitch) token.remove_prefix(1);
    ParseParam(token, isSwitch, i + 1 == tokens.size());
  }
}

bool CCommandLineInfoEx::IsSwitchSet(std::wstring_view name) const {
  const std::wstring* value = m_mapParams.Lookup(name);
  // A name that is present with another value, or with none, does not count as set.
  return value && EqualsIgnoreAsciiCase(*value, kTrue);
}

void CCommandLineInfoEx::SetParam(std::wstring_view name, std::wstring_view value) {
  m_mapParams.SetAt(name, std::wstring(value));
}

std::wstring CCommandLineInfoEx::BuildCommandLine() const {
  std::wstring out;
  m_mapParams.ForEach([&out](const std::wstring& name, const std::wstring& value) {
    // A switch or a plain token that would come apart where the payload
    // splits its command line goes in quotes, to arrive as one argument as
    // typed; the quoted CFU form is the payload's own and stays as it is.
    const bool quotedForm = EqualsIgnoreAsciiCase(std::wstring_view(name).substr(0, kQuotedPrefix.size()), kQuotedPrefix);
    if (EqualsIgnoreAsciiCase(value, kTrue)) {
      out += ArgumentAsOne(L'/' + name) + L' ';
    } else if (value.empty()) {
      out += (quotedForm ? name : ArgumentAsOne(name)) + L' ';
    } else {
      // A quote inside would end the value early, and closing backslashes
      // would escape the closing quote, for the payload's own argument
      // splitting.
      std::wstring quoted;
      std::size_t backslashes = 0;
      for (const wchar_t c : value) {
        if (c == L'"') quoted.append(backslashes + 1, L'\\');
        backslashes = c == L'\\' ? backslashes + 1 : 0;
        quoted += c;
      }
      if (quoted.size() >= 2) quoted.append(backslashes, L'\\');
      out += L'/' + name + L" \"" + quoted + L"\" ";
    }
  });
  return out;
}

bool CCommandLineInfoEx::WasWrittenAsSwitch(std::wstring_view name) const {
  return std::find(m_switches.begin(), m_switches.end(), name) != m_switches.end();
}

}  // namespace varnox::cmdline
