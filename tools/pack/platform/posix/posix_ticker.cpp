// The ticker on Linux and other POSIX systems: a std::thread that waits on
// a condition until it is told to stop.
#include "tools/pack/platform/ticker.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace varnox::pack {

struct Ticker::State {
  std::mutex lock;
  std::condition_variable wake;
  bool stopping = false;
  std::thread thread;
};

Ticker::Ticker(std::chrono::milliseconds interval, std::function<void()> tick) : m_state(std::make_unique<State>()) {
  State& state = *m_state;
  try {
    state.thread = std::thread([&state, interval, tick = std::move(tick)] {
      std::unique_lock<std::mutex> guard(state.lock);
      while (!state.wake.wait_for(guard, interval, [&state] { return state.stopping; })) {
        guard.unlock();
        tick();
        guard.lock();
      }
    });
  } catch (const std::system_error&) {
    // No thread: no ticks.
  }
}

Ticker::~Ticker() {
  {
    const std::lock_guard<std::mutex> guard(m_state->lock);
    m_state->stopping = true;
  }
  m_state->wake.notify_all();
  if (m_state->thread.joinable()) m_state->thread.join();
}

}  // namespace varnox::pack
