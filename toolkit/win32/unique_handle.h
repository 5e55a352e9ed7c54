// Owners for Win32 handles and allocations: move-only, released when the
// owner goes. One generic owner, then one line per kind of handle (the
// handles of CryptoAPI, whose DLL is loaded at run time, have theirs in
// platform/win32/crypt_functions.h).
// "Empty is null" and "empty is INVALID_HANDLE_VALUE" are different types,
// because Win32 functions disagree on which one means failure.
#pragma once

#include <utility>

#include "toolkit/win32/windows_api.h"

// After windows.h.
#include <objbase.h>

namespace varnox::toolkit {

// Traits: the handle type, its empty value and how it is released.
template <typename Traits>
class UniqueResource {
 public:
  using Handle = typename Traits::Handle;

  UniqueResource() = default;
  explicit UniqueResource(Handle handle) : m_handle(handle) {}
  UniqueResource(UniqueResource&& other) noexcept : m_handle(other.release()) {}
  UniqueResource& operator=(UniqueResource&& other) noexcept {
    reset(other.release());
    return *this;
  }
  UniqueResource(const UniqueResource&) = delete;
  UniqueResource& operator=(const UniqueResource&) = delete;
  ~UniqueResource() { reset(); }

  Handle get() const { return m_handle; }
  explicit operator bool() const { return m_handle != Traits::Empty(); }
  Handle release() { return std::exchange(m_handle, Traits::Empty()); }
  void reset(Handle handle = Traits::Empty()) {
    if (m_handle != Traits::Empty()) Traits::Release(m_handle);
    m_handle = handle;
  }
  // For functions that hand a new handle back through an out-parameter:
  // releases the current one first.
  Handle* put() {
    reset();
    return &m_handle;
  }

 private:
  Handle m_handle = Traits::Empty();
};

template <typename HandleType, auto ReleaseFunction>
struct NullIsEmpty {
  using Handle = HandleType;
  static Handle Empty() { return nullptr; }
  static void Release(Handle handle) { ReleaseFunction(handle); }
};

template <auto ReleaseFunction>
struct InvalidIsEmpty {
  using Handle = HANDLE;
  static Handle Empty() { return INVALID_HANDLE_VALUE; }
  static void Release(Handle handle) { ReleaseFunction(handle); }
};

// Events, threads, processes.
using UniqueHandle = UniqueResource<NullIsEmpty<HANDLE, ::CloseHandle>>;
// Files opened with CreateFileW.
using UniqueFile = UniqueResource<InvalidIsEmpty<::CloseHandle>>;
// Directory listings of FindFirstFileExW.
using UniqueFindHandle = UniqueResource<InvalidIsEmpty<::FindClose>>;
// Modules of LoadLibraryW.
using UniqueModule = UniqueResource<NullIsEmpty<HMODULE, ::FreeLibrary>>;
// Memory the system allocated with LocalAlloc for the caller (security
// descriptors, access lists).
template <typename Pointer>
using UniqueLocal = UniqueResource<NullIsEmpty<Pointer, ::LocalFree>>;
// SIDs of AllocateAndInitializeSid.
using UniqueSid = UniqueResource<NullIsEmpty<PSID, ::FreeSid>>;
// Registry keys of RegOpenKeyExW.
using UniqueRegistryKey = UniqueResource<NullIsEmpty<HKEY, ::RegCloseKey>>;
// Fonts of CreateFontIndirectW.
using UniqueFont = UniqueResource<NullIsEmpty<HFONT, ::DeleteObject>>;
// Bitmaps of CreateDIBSection.
using UniqueBitmap = UniqueResource<NullIsEmpty<HBITMAP, ::DeleteObject>>;
// Memory of the COM task allocator, shell item lists among it.
template <typename Pointer>
using UniqueCoTaskMemory = UniqueResource<NullIsEmpty<Pointer, ::CoTaskMemFree>>;

// A window's device context of GetDC, released to the same window. Null
// when the window has none to give.
class WindowDc {
 public:
  explicit WindowDc(HWND window) : m_window(window), m_dc(::GetDC(window)) {}
  ~WindowDc() {
    if (m_dc) ::ReleaseDC(m_window, m_dc);
  }
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;

  HDC get() const { return m_dc; }

 private:
  HWND m_window;
  HDC m_dc;
};

}  // namespace varnox::toolkit
