// The one place that owns the "ask the size, then fill" pattern of Win32
// functions that first report how much room their result needs and then
// write it into the caller's block.
#pragma once

#include <cstdint>

#include "toolkit/win32/unique_handle.h"
#include "toolkit/win32/windows_api.h"

namespace varnox::platform {

// A block the system filled, or the step at which that failed.
struct FilledBuffer {
  enum class Step { kOk, kSizeFailed, kAllocationFailed, kFillFailed };
  Step step = Step::kOk;
  std::uint32_t error = 0;  // the system's code at the failing step
  toolkit::UniqueLocal<std::uint8_t*> bytes;
  DWORD size = 0;  // bytes of the result

  explicit operator bool() const { return step == Step::kOk; }
};

// Calls |fill(void* buffer, DWORD& size)| twice: first with no buffer and
// |size| 0 to learn the size in bytes (that call may fail, as long as it sets
// |size|), then with a zero-filled block of that size. |fill| returns false
// on failure, with the cause in GetLastError, and leaves in |size| the bytes
// the result needs or holds. The block comes from LocalAlloc, not from the
// C++ heap: a size read from untrusted data (a signature) that asks for more
// memory than there is fails at the allocation step instead of ending the
// process.
template <typename Fill>
FilledBuffer AskSizeThenFill(Fill fill) {
  FilledBuffer result;
  DWORD size = 0;
  ::SetLastError(ERROR_SUCCESS);
  const bool sized = fill(nullptr, size);
  if (size == 0) {
    if (sized) return result;  // an empty result
    result.step = FilledBuffer::Step::kSizeFailed;
    result.error = ::GetLastError();
    return result;
  }
  result.bytes.reset(static_cast<std::uint8_t*>(::LocalAlloc(LPTR, size)));
  if (!result.bytes) {
    result.step = FilledBuffer::Step::kAllocationFailed;
    result.error = ::GetLastError();
    return result;
  }
  result.size = size;
  if (!fill(result.bytes.get(), result.size)) {
    result.step = FilledBuffer::Step::kFillFailed;
    result.error = ::GetLastError();
  }
  return result;
}

}  // namespace varnox::platform
