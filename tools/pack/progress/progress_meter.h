// The text of a progress line: how far a long step is, how fast it goes and
// how long it has left. Plain functions, no clock and no terminal, so that
// every figure can be tested.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace varnox::pack {

// "512 B", "1.00 KB", "45.6 MB", "1.02 GB": two decimals below 10 of a unit,
// one above; a unit of 1024 of the one below, taken as soon as the figure
// would read 1024.0.
std::string FormatBytes(std::uint64_t bytes);

// "0:12", "59:59", "1:00:00"; at most 99:59:59, which says "very long".
std::string FormatDuration(std::chrono::seconds duration);

// A step under way: "123.4 MB of 1.02 GB  45.6 MB/s  0:12 left", the time
// left at |bytesPerSecond|; just "123.4 MB of 1.02 GB" while the rate is
// not known (0 or less).
std::string FormatProgress(std::uint64_t done, std::uint64_t total, double bytesPerSecond);

// A step at its end: "1.02 GB in 0:23  45.6 MB/s", the rate left out when
// no time could be measured.
std::string FormatFinished(std::uint64_t done, std::chrono::milliseconds elapsed);

}  // namespace varnox::pack
