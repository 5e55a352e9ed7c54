// A double in fixed notation with an exact decimal expansion, rounded to
// the nearest (ties to even) as the C runtimes' "%.Nf" rounds: the same text
// on every platform, without the floating-point conversion tables of the C++
// library (which would be most of the installer's size).
#pragma once

#include <string>

namespace varnox::toolkit {

// The digits of |magnitude| (not negative) with |precision| places after the
// point: "1.2" for 1.25 at one place, "inf", "nan". Empty for a precision
// above kMaxFixedPrecision.
std::string FixedNotation(double magnitude, int precision);

inline constexpr int kMaxFixedPrecision = 400;

}  // namespace varnox::toolkit
