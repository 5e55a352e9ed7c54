// Lock on Linux and other POSIX systems: a std::mutex.
#include "tools/pack/platform/lock.h"

#include <mutex>

namespace varnox::pack {

struct Lock::State {
  std::mutex mutex;
};

Lock::Lock() : m_state(std::make_unique<State>()) {}
Lock::~Lock() = default;
void Lock::Acquire() { m_state->mutex.lock(); }
void Lock::Release() { m_state->mutex.unlock(); }

}  // namespace varnox::pack
