#include "toolkit/decimal.h"

#include <cstddef>
#include <limits>

namespace varnox::toolkit {

std::int32_t ParseDecimal(std::wstring_view text) {
  std::size_t pos = 0;
  // The C runtime's isspace set: blank, tab, line feed, vertical tab, form
  // feed, carriage return.
  while (pos < text.size() && (text[pos] == ' ' || (text[pos] >= '\t' && text[pos] <= '\r'))) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  std::int64_t magnitude = 0;
  for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
    magnitude = magnitude * 10 + (text[pos] - '0');
    if (magnitude > kLimit) magnitude = kLimit;  // saturate; the limits decide below
  }
  if (negative) return static_cast<std::int32_t>(-magnitude);  // -2^31 fits exactly
  if (magnitude >= kLimit) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(magnitude);
}

}  // namespace varnox::toolkit
