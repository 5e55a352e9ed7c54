// Per-build values, read from the string table by id each time they are
// needed; nothing is cached, so a packer's edits to a built installer are
// all that decides them.
#pragma once

#include <cstdint>
#include <string>

#include "platform/string_resources.h"

namespace varnox::cmdline {

class BuildConfiguration {
 public:
  explicit BuildConfiguration(const platform::IStringResources& strings) : m_strings(strings) {}

  // Any entry as text; a missing entry reads as the empty string.
  std::wstring Load(std::uint32_t id) const { return m_strings.Load(id); }

  std::wstring ProductName() const;
  std::wstring ProgramType() const;
  std::wstring HelpPageAddress() const;

 private:
  const platform::IStringResources& m_strings;
};

}  // namespace varnox::cmdline
