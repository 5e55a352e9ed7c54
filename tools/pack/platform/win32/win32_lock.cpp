// Lock on Windows: a critical section.
#include "tools/pack/platform/lock.h"

#include "toolkit/win32/windows_api.h"

namespace varnox::pack {

struct Lock::State {
  State() { ::InitializeCriticalSection(&section); }
  ~State() { ::DeleteCriticalSection(&section); }
  CRITICAL_SECTION section;
};

Lock::Lock() : m_state(std::make_unique<State>()) {}
Lock::~Lock() = default;
void Lock::Acquire() { ::EnterCriticalSection(&m_state->section); }
void Lock::Release() { ::LeaveCriticalSection(&m_state->section); }

}  // namespace varnox::pack
