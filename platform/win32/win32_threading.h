// Win32 events, the worker thread and the GUI thread's message queue.
#pragma once

#include "platform/threading.h"

namespace varnox::platform {

class Win32Threading final : public IThreading {
 public:
  SystemResult<std::unique_ptr<IEvent>> CreateManualResetEvent() override;
  SystemStatus StartWorker(std::function<void()> body) override;
  void DrainMessages() override;
  WakeReason WaitForEventsOrInput(IEvent& first, IEvent& second) override;
  std::uint32_t ProcessorCount() const override;
  void RunTasks(std::span<const std::function<void()>> tasks, std::uint32_t concurrency) override;
};

}  // namespace varnox::platform
