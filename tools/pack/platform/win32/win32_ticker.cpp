// The ticker on Windows: a thread of CreateThread that waits on an event
// until it is told to stop.
#include "tools/pack/platform/ticker.h"

#include <utility>

#include "toolkit/win32/unique_handle.h"

namespace varnox::pack {

struct Ticker::State {
  DWORD intervalMs = 0;
  std::function<void()> tick;
  toolkit::UniqueHandle stop;  // set: the ticker goes
  toolkit::UniqueHandle thread;

  static DWORD WINAPI Run(void* parameter) {
    const State& state = *static_cast<const State*>(parameter);
    while (::WaitForSingleObject(state.stop.get(), state.intervalMs) == WAIT_TIMEOUT) state.tick();
    return 0;
  }
};

Ticker::Ticker(std::chrono::milliseconds interval, std::function<void()> tick) : state_(std::make_unique<State>()) {
  state_->intervalMs = static_cast<DWORD>(interval.count());
  state_->tick = std::move(tick);
  state_->stop.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  // Without an event to stop it, no thread: no ticks.
  if (state_->stop) state_->thread.reset(::CreateThread(nullptr, 0, &State::Run, state_.get(), 0, nullptr));
}

Ticker::~Ticker() {
  if (!state_->thread) return;
  ::SetEvent(state_->stop.get());
  ::WaitForSingleObject(state_->thread.get(), INFINITE);
}

}  // namespace varnox::pack
