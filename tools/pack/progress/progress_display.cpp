#include "tools/pack/progress/progress_display.h"

#include <chrono>
#include <utility>

namespace varnox::pack {

namespace {

// Finer than the reporter's own interval, which decides when it draws.
constexpr std::chrono::milliseconds kTickInterval{50};

}  // namespace

ProgressDisplay::ProgressDisplay(std::ostream* terminal, std::string label, const toolkit::ProgressCounter& counter) {
  if (!terminal) return;
  reporter_.emplace(*terminal, std::move(label), counter);
  ticker_.emplace(kTickInterval, [this] {
    try {
      reporter_->Redraw();
    } catch (...) {
      // A line that could not be made (no memory for it) is not drawn.
    }
  });
}

ProgressDisplay::~ProgressDisplay() {
  ticker_.reset();
  try {
    if (reporter_) reporter_->Finish();
  } catch (...) {
    // As above: the step's own outcome stands.
  }
}

}  // namespace varnox::pack
