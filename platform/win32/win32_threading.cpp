#include "platform/win32/win32_threading.h"

#include <utility>

#include "toolkit/win32/unique_handle.h"
#include "toolkit/win32/windows_api.h"

namespace varnox::platform {

namespace {

class Win32Event final : public IEvent {
 public:
  explicit Win32Event(toolkit::UniqueHandle handle) : handle_(std::move(handle)) {}
  void Set() override { ::SetEvent(handle_.get()); }
  void Reset() override { ::ResetEvent(handle_.get()); }
  HANDLE get() const { return handle_.get(); }

 private:
  toolkit::UniqueHandle handle_;
};

DWORD WINAPI WorkerEntry(LPVOID parameter) {
  const std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(parameter));
  (*body)();
  return 0;
}

}  // namespace

SystemResult<std::unique_ptr<IEvent>> Win32Threading::CreateManualResetEvent() {
  toolkit::UniqueHandle handle(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!handle) return SystemError{::GetLastError()};
  return std::unique_ptr<IEvent>(std::make_unique<Win32Event>(std::move(handle)));
}

SystemStatus Win32Threading::StartWorker(std::function<void()> body) {
  auto owned = std::make_unique<std::function<void()>>(std::move(body));
  const toolkit::UniqueHandle thread(::CreateThread(nullptr, 0, &WorkerEntry, owned.get(), 0, nullptr));
  if (!thread) return SystemError{::GetLastError()};
  owned.release();  // the thread owns it now
  return {};        // the handle is closed at once: the thread is never joined
}

void Win32Threading::DrainMessages() {
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) continue;
    ::DispatchMessageW(&message);
  }
}

WakeReason Win32Threading::WaitForEventsOrInput(IEvent& first, IEvent& second) {
  const HANDLE handles[] = {static_cast<Win32Event&>(first).get(), static_cast<Win32Event&>(second).get()};
  switch (::MsgWaitForMultipleObjects(2, handles, FALSE, INFINITE, QS_ALLINPUT)) {
    case WAIT_OBJECT_0: return WakeReason::kFirstEvent;
    case WAIT_OBJECT_0 + 1: return WakeReason::kSecondEvent;
    case WAIT_OBJECT_0 + 2: return WakeReason::kInput;
    default: return WakeReason::kOther;
  }
}

}  // namespace varnox::platform
