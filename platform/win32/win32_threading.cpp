#include "platform/win32/win32_threading.h"

#include <algorithm>
#include <atomic>
#include <utility>
#include <vector>

#include "toolkit/win32/unique_handle.h"
#include "toolkit/win32/windows_api.h"

namespace varnox::platform {

namespace {

class Win32Event final : public IEvent {
 public:
  explicit Win32Event(toolkit::UniqueHandle handle) : m_handle(std::move(handle)) {}
  void Set() override { ::SetEvent(m_handle.get()); }
  void Reset() override { ::ResetEvent(m_handle.get()); }
  HANDLE get() const { return m_handle.get(); }

 private:
  toolkit::UniqueHandle m_handle;
};

DWORD WINAPI WorkerEntry(LPVOID parameter) {
  // Takes over the ownership that StartWorker gives up, so the function object is destroyed on
  // this thread once it has run.
  const std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(parameter));
  (*body)();
  return 0;
}

// The tasks of one RunTasks call, taken in order by however many threads run.
struct TaskQueue {
  std::span<const std::function<void()>> tasks;
  std::atomic<std::size_t> next{0};

  void RunUntilEmpty() {
    // The atomic increment gives each index to one thread only. Each thread also takes one index
    // past the end before it stops, so with 3 tasks and 2 threads next ends at 5.
    for (std::size_t task = next++; task < tasks.size(); task = next++) tasks[task]();
  }
};

DWORD WINAPI TaskEntry(LPVOID parameter) {
  static_cast<TaskQueue*>(parameter)->RunUntilEmpty();
  return 0;
}

}  // namespace

std::uint32_t Win32Threading::ProcessorCount() const {
  SYSTEM_INFO info{};
  ::GetSystemInfo(&info);
  return std::max<std::uint32_t>(1, info.dwNumberOfProcessors);
}

void Win32Threading::RunTasks(std::span<const std::function<void()>> tasks, std::uint32_t concurrency) {
  // The queue lives on this stack and the threads hold its address, so the function must not
  // return before they have ended.
  TaskQueue queue{tasks};
  // One wait covers the others: at most MAXIMUM_WAIT_OBJECTS threads.
  const std::size_t wanted = std::min<std::size_t>({tasks.size(), std::max<std::uint32_t>(concurrency, 1),
                                                    MAXIMUM_WAIT_OBJECTS});
  std::vector<toolkit::UniqueHandle> threads;
  std::vector<HANDLE> handles;
  // With 3 tasks and a concurrency of 8, wanted is 3: two new threads plus the caller. With no
  // tasks it is 0 and no thread starts.
  for (std::size_t i = 1; i < wanted; ++i) {  // this thread is one of them
    toolkit::UniqueHandle thread(::CreateThread(nullptr, 0, &TaskEntry, &queue, 0, nullptr));
    if (!thread) break;
    handles.push_back(thread.get());
    threads.push_back(std::move(thread));
  }
  // Whatever no thread takes, this thread runs.
  queue.RunUntilEmpty();
  if (!handles.empty()) ::WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), TRUE, INFINITE);
}

SystemResult<std::unique_ptr<IEvent>> Win32Threading::CreateManualResetEvent() {
  toolkit::UniqueHandle handle(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!handle) return SystemError{::GetLastError()};
  return std::unique_ptr<IEvent>(std::make_unique<Win32Event>(std::move(handle)));
}

SystemStatus Win32Threading::StartWorker(std::function<void()> body) {
  auto owned = std::make_unique<std::function<void()>>(std::move(body));
  // Passed with get, not release, so that owned still frees the function when CreateThread fails.
  const toolkit::UniqueHandle thread(::CreateThread(nullptr, 0, &WorkerEntry, owned.get(), 0, nullptr));
  if (!thread) return SystemError{::GetLastError()};
  owned.release();  // the thread owns it now
  return {};        // the handle is closed at once: the thread is never joined
}

void Win32Threading::DrainMessages() {
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    // WM_QUIT is taken off the queue and dropped; it belongs to no window, and the loop goes on
    // with what follows it.
    if (message.message == WM_QUIT) continue;
    ::DispatchMessageW(&message);
  }
}

WakeReason Win32Threading::WaitForEventsOrInput(IEvent& first, IEvent& second) {
  // The casts hold only for events made by CreateManualResetEvent of this class.
  const HANDLE handles[] = {static_cast<Win32Event&>(first).get(), static_cast<Win32Event&>(second).get()};
  // If several are ready at once the lowest index is reported, so the first event goes before the
  // second and both go before input.
  switch (::MsgWaitForMultipleObjects(2, handles, FALSE, INFINITE, QS_ALLINPUT)) {
    case WAIT_OBJECT_0: return WakeReason::kFirstEvent;
    case WAIT_OBJECT_0 + 1: return WakeReason::kSecondEvent;
    case WAIT_OBJECT_0 + 2: return WakeReason::kInput;
    default: return WakeReason::kOther;
  }
}

}  // namespace varnox::platform
