// Owners for Win32 handles: move-only, closed when the owner goes.
// "Empty is null" and "empty is INVALID_HANDLE_VALUE" are different types,
// because Win32 functions disagree on which one means failure.
#pragma once

#include <utility>

#include "toolkit/win32/windows_api.h"

namespace varnox::toolkit {

// Traits: the handle type, its empty value and how it is closed.
template <typename Traits>
class UniqueResource {
 public:
  using Handle = typename Traits::Handle;

  UniqueResource() = default;
  explicit UniqueResource(Handle handle) : handle_(handle) {}
  UniqueResource(UniqueResource&& other) noexcept : handle_(other.release()) {}
  UniqueResource& operator=(UniqueResource&& other) noexcept {
    reset(other.release());
    return *this;
  }
  UniqueResource(const UniqueResource&) = delete;
  UniqueResource& operator=(const UniqueResource&) = delete;
  ~UniqueResource() { reset(); }

  Handle get() const { return handle_; }
  explicit operator bool() const { return handle_ != Traits::Empty(); }
  Handle release() { return std::exchange(handle_, Traits::Empty()); }
  void reset(Handle handle = Traits::Empty()) {
    if (handle_ != Traits::Empty()) Traits::Close(handle_);
    handle_ = handle;
  }

 private:
  Handle handle_ = Traits::Empty();
};

struct KernelHandleTraits {
  using Handle = HANDLE;
  static HANDLE Empty() { return nullptr; }
  static void Close(HANDLE handle) { ::CloseHandle(handle); }
};

struct FileHandleTraits {
  using Handle = HANDLE;
  static HANDLE Empty() { return INVALID_HANDLE_VALUE; }
  static void Close(HANDLE handle) { ::CloseHandle(handle); }
};

// Events, threads, processes: null when empty.
using UniqueHandle = UniqueResource<KernelHandleTraits>;
// Files: INVALID_HANDLE_VALUE when empty.
using UniqueFile = UniqueResource<FileHandleTraits>;

}  // namespace varnox::toolkit
