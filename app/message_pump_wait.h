// The GUI thread's wait for the worker: keeps the thread's windows alive,
// takes the splash screen down once the payload's window is up, and hides it
// while the worker has a prompt open.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/threading.h"
#include "platform/user_interface.h"

namespace varnox::app {

// Returns when |workerDone| is signalled. |splash| may be null; once ended it
// is forgotten (reset) and never shown again.
void WaitWithMessagePump(platform::IThreading& threading, platform::IEvent& payloadShown,
                         platform::IEvent& workerDone, const std::atomic<std::int32_t>& modalCount,
                         std::unique_ptr<platform::ISplashScreen>& splash);

}  // namespace varnox::app
