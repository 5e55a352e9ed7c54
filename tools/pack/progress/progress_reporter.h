// A long step's progress as one line of a terminal, drawn again in place
// (a carriage return, the line, spaces over what is left of a longer one)
// and ended with a newline. Draws only through the console's progress line,
// which only a terminal gets: a log never gets these lines.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "toolkit/progress_counter.h"
#include "tools/pack/progress/console.h"

namespace varnox::pack {

using ProgressClock = std::function<std::chrono::steady_clock::time_point()>;

class ProgressReporter {
 public:
  // A step that ends sooner shows nothing at all.
  static constexpr std::chrono::milliseconds kFirstDraw{1000};
  // At most four draws a second: enough to see it move.
  static constexpr std::chrono::milliseconds kRedrawInterval{250};
  // The rate shown, and the time left, are of about this last stretch: a
  // step's parts go at different speeds (stored files are read far faster
  // than others are compressed).
  static constexpr std::chrono::milliseconds kRateWindow{5000};

  // The step starts now (by |clock|); |label| names it ("compressing");
  // |counter| must outlive the reporter.
  ProgressReporter(Console& console, std::string label, const toolkit::ProgressCounter& counter,
                   ProgressClock clock = std::chrono::steady_clock::now);
  ProgressReporter(const ProgressReporter&) = delete;
  ProgressReporter& operator=(const ProgressReporter&) = delete;

  // Draws the line when it is time to: kFirstDraw after the start, then
  // kRedrawInterval after the last draw, and only once the total is known.
  // May be called as often as wished, but from one thread at a time.
  void Redraw();
  // When anything was drawn, draws the line a last time, as the counters
  // stand (what the whole step took, when it is complete), and ends it;
  // nothing otherwise. Once; later calls do nothing.
  void Finish();

 private:
  struct Sample {
    std::chrono::steady_clock::time_point time;
    std::uint64_t done;
  };

  void Draw(const std::string& text, std::chrono::steady_clock::time_point now, bool last);
  // Bytes a second since the oldest sample of the window, taking |now|'s.
  double RecentRate(std::chrono::steady_clock::time_point now, std::uint64_t done);

  Console& m_console;
  std::string m_label;
  const toolkit::ProgressCounter& m_counter;
  ProgressClock m_clock;
  std::chrono::steady_clock::time_point m_start;
  std::chrono::steady_clock::time_point m_lastDraw{};
  std::deque<Sample> m_samples;  // oldest first, one a draw
  bool m_drawn = false;
  bool m_finished = false;
};

}  // namespace varnox::pack
