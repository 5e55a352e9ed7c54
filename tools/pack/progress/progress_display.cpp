#include "tools/pack/progress/progress_display.h"

#include <chrono>
#include <utility>

namespace varnox::pack {

namespace {

// Finer than the reporter's own interval, which decides when it draws.
constexpr std::chrono::milliseconds kTickInterval{50};

}  // namespace

ProgressDisplay::ProgressDisplay(Console* console, std::string label, const toolkit::ProgressCounter& counter) {
  if (!console || !console->drawsProgress()) return;
  m_reporter.emplace(*console, std::move(label), counter);
  m_ticker.emplace(kTickInterval, [this] {
    try {
      m_reporter->Redraw();
    } catch (...) {
      // A line that could not be made (no memory for it) is not drawn.
    }
  });
}

ProgressDisplay::~ProgressDisplay() {
  m_ticker.reset();
  try {
    if (m_reporter) m_reporter->Finish();
  } catch (...) {
    // As above: the step's own outcome stands.
  }
}

}  // namespace varnox::pack
