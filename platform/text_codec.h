// Conversion between the program's UTF-16 text and the thread's ANSI code
// page, in which the log file's text and the payload manifest travel.
#pragma once

#include <string>
#include <string_view>

namespace varnox::platform {

class ITextCodec {
 public:
  virtual ~ITextCodec() = default;
  // Characters the code page cannot represent become its default character.
  virtual std::string ToAnsi(std::wstring_view text) const = 0;
  virtual std::wstring FromAnsi(std::string_view text) const = 0;
};

}  // namespace varnox::platform
