// Per-build values, read from the string table by id each time they are
// needed; nothing is cached, so a packer's edits to a built installer are
// all that decides them.
#pragma once

#include <cstdint>
#include <string>

#include "platform/string_resources.h"
#include "toolkit/format.h"

namespace varnox::cmdline {

class BuildConfiguration {
 public:
  explicit BuildConfiguration(const platform::IStringResources& strings) : m_strings(strings) {}

  // Any entry as text; a missing entry reads as the empty string.
  std::wstring Load(std::uint32_t id) const { return m_strings.Load(id); }

  // Text |id| filled with |args| as this table's reader shows it: for a
  // window in the window's style, for the log as the log's lines are.
  // Every text a user reads is filled here and nowhere else.
  template <typename... Args>
  std::wstring Text(std::uint32_t id, const Args&... args) const {
    return toolkit::FormatIn(m_strings.TextStyle(), Load(id), args...);
  }

  std::wstring ProductName() const;
  std::wstring ProgramType() const;
  std::wstring HelpPageAddress() const;

 private:
  const platform::IStringResources& m_strings;
};

}  // namespace varnox::cmdline
