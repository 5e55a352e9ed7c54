// The worker thread, the events that hand results between the threads, and
// the GUI thread's message queue.
#pragma once

#include <functional>
#include <memory>

#include "platform/result_codes.h"

namespace varnox::platform {

// A manual-reset event.
class IEvent {
 public:
  virtual ~IEvent() = default;
  virtual void Set() = 0;
  virtual void Reset() = 0;
};

enum class WakeReason { kFirstEvent, kSecondEvent, kInput, kOther };

class IThreading {
 public:
  virtual ~IThreading() = default;
  // A manual-reset event, not signalled; null with |error| (a result code)
  // set when it cannot be made.
  virtual std::unique_ptr<IEvent> CreateManualResetEvent(ResultCode& error) = 0;
  // Runs |body| on a new thread that is never joined. Returns kOk, or the
  // failure code when the thread could not be started (|body| did not run).
  virtual ResultCode StartWorker(std::function<void()> body) = 0;
  // Removes every message waiting for the calling thread, dispatching all but
  // a quit message, which is dropped.
  virtual void DrainMessages() = 0;
  // Waits without time limit until either event is signalled (the first wins
  // when both are) or input arrives for the calling thread. Both events must
  // come from this object.
  virtual WakeReason WaitForEventsOrInput(IEvent& first, IEvent& second) = 0;
};

}  // namespace varnox::platform
