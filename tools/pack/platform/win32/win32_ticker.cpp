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

Ticker::Ticker(std::chrono::milliseconds interval, std::function<void()> tick) : m_state(std::make_unique<State>()) {
  m_state->intervalMs = static_cast<DWORD>(interval.count());
  m_state->tick = std::move(tick);
  m_state->stop.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  // Without an event to stop it, no thread: no ticks.
  if (m_state->stop) m_state->thread.reset(::CreateThread(nullptr, 0, &State::Run, m_state.get(), 0, nullptr));
}

Ticker::~Ticker() {
  if (!m_state->thread) return;
  ::SetEvent(m_state->stop.get());
  ::WaitForSingleObject(m_state->thread.get(), INFINITE);
}

}  // namespace varnox::pack
