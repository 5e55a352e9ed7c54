/*
 * Loops between draining messages, matching the splash to the prompt count and waiting for an
 * event or input, until the second event ends the wait.
 */
#include "app/message_pump_wait.h"

namespace varnox::app {

void WaitWithMessagePump(platform::IThreading& threading, platform::IEvent& payloadShown,
                         platform::IEvent& workerDone, const std::atomic<std::int32_t>& modalCount,
                         std::unique_ptr<platform::ISplashScreen>& splash) {
  std::int32_t lastModalCount = 0;
  for (;;) {
    threading.DrainMessages();
    const std::int32_t count = modalCount.load();
    // A count going from 0 to 1 hides the splash and back to 0 shows it; after the first event
    // splash is null and stays down.
    if (count != lastModalCount && splash) {
      if (count == 0) {
        splash->Show();
      } else if (lastModalCount == 0 && count == 1) {
        splash->Hide();
      }
    }
    lastModalCount = count;

    switch (threading.WaitForEventsOrInput(payloadShown, workerDone)) {
      case platform::WakeReason::kFirstEvent:
        // A manual-reset event left set would wake every later wait at once.
        payloadShown.Reset();
        if (splash) {
          splash->End();
          splash.reset();
        }
        break;
      case platform::WakeReason::kSecondEvent:
        if (splash) splash->End();
        return;
      case platform::WakeReason::kInput:
      case platform::WakeReason::kOther:
        break;
    }
  }
}

}  // namespace varnox::app
