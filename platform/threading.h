// The worker thread, the events that hand results between the threads, and
// the GUI thread's message queue.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "platform/system_result.h"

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
  // A manual-reset event, not signalled.
  virtual SystemResult<std::unique_ptr<IEvent>> CreateManualResetEvent() = 0;
  // Runs |body| on a new thread that is never joined. On failure |body| did
  // not run.
  virtual SystemStatus StartWorker(std::function<void()> body) = 0;
  // Removes every message waiting for the calling thread, dispatching all but
  // a quit message, which is dropped.
  virtual void DrainMessages() = 0;
  // Waits without time limit until either event is signalled (the first wins
  // when both are) or input arrives for the calling thread. Both events must
  // come from this object, and be two events: the system refuses a wait
  // for one handle given twice.
  virtual WakeReason WaitForEventsOrInput(IEvent& first, IEvent& second) = 0;

  // How many tasks the machine runs at once: its logical processors.
  virtual std::uint32_t ProcessorCount() const = 0;
  // Runs every task, at most |concurrency| at a time, and returns once all
  // have ended. When no thread can be made, the caller's thread runs them.
  virtual void RunTasks(std::span<const std::function<void()>> tasks, std::uint32_t concurrency) = 0;
};

}  // namespace varnox::platform
