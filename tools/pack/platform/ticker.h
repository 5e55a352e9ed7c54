// Calls a function at an interval on a thread of its own, until it goes.
// Only operating-system-independent declarations here: posix/posix_ticker.cpp
// runs it on a std::thread, win32/win32_ticker.cpp on a thread of
// CreateThread, since the C++ library the Windows build of the tool is
// linked with has no threads.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace varnox::pack {

class Ticker {
 public:
  // |tick| runs every |interval| from now on, never two at once, and must
  // not throw. When the system gives no thread, it never runs: what it does
  // is to be a nicety, never the work itself.
  Ticker(std::chrono::milliseconds interval, std::function<void()> tick);
  // Waits for a tick under way; none runs after.
  ~Ticker();
  Ticker(const Ticker&) = delete;
  Ticker& operator=(const Ticker&) = delete;

 private:
  struct State;
  std::unique_ptr<State> m_state;
};

}  // namespace varnox::pack
