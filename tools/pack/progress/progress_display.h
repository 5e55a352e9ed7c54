// A long step's progress on the terminal while the step runs: a reporter
// redrawn a few times a second from a ticker's thread, so that the work
// itself only adds to its counter and never waits on the terminal. Without
// a terminal (or quiet) it is nothing at all: no thread, no output.
#pragma once

#include <optional>
#include <string>

#include "tools/pack/platform/ticker.h"
#include "tools/pack/progress/progress_reporter.h"

namespace varnox::pack {

class ProgressDisplay {
 public:
  // |console|: where to draw; null, or one that draws no progress, for none.
  ProgressDisplay(Console* console, std::string label, const toolkit::ProgressCounter& counter);
  // Stops the redrawing and ends the line, the step done or failed, so
  // that whatever is printed next starts on a line of its own.
  ~ProgressDisplay();
  ProgressDisplay(const ProgressDisplay&) = delete;
  ProgressDisplay& operator=(const ProgressDisplay&) = delete;

 private:
  // Declared in this order: the ticker stops before the reporter goes.
  std::optional<ProgressReporter> m_reporter;
  std::optional<Ticker> m_ticker;
};

}  // namespace varnox::pack
