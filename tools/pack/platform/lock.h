// A lock that one thread holds at a time, for what two threads share (the
// progress thread and the work, writing to one terminal). Only operating-
// system-independent declarations here: posix/posix_lock.cpp holds a
// std::mutex, win32/win32_lock.cpp a critical section, since the C++
// library the Windows build of the tool is linked with has no threads.
#pragma once

#include <memory>

namespace varnox::pack {

class Lock {
 public:
  Lock();
  ~Lock();
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

  void Acquire();
  void Release();

 private:
  struct State;
  std::unique_ptr<State> m_state;
};

// Holds |lock| from its making to its end.
class HeldLock {
 public:
  explicit HeldLock(Lock& lock) : m_lock(lock) { m_lock.Acquire(); }
  ~HeldLock() { m_lock.Release(); }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;

 private:
  Lock& m_lock;
};

}  // namespace varnox::pack
