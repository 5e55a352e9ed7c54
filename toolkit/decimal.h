// Decimal text to number, as the C runtime's string-to-long conversion reads
// it: leading white space skipped, an optional sign, digits up to the first
// other character; no digits gives 0; values beyond the signed 32-bit range
// give the nearest limit.
#pragma once

#include <cstdint>
#include <string_view>

namespace varnox::toolkit {

std::int32_t ParseDecimal(std::wstring_view text);

}  // namespace varnox::toolkit
