#include "toolkit/win32/window.h"

#include <vector>

namespace varnox::toolkit {

namespace {

// The window property that leads from a control to its object.
constexpr wchar_t kObjectProperty[] = L"Varnox.CWnd";

}  // namespace

std::wstring WindowText(HWND window) {
  const int length = ::GetWindowTextLengthW(window);
  std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1, L'\0');
  const int copied = ::GetWindowTextW(window, buffer.data(), length + 1);
  return std::wstring(buffer.data(), copied > 0 ? static_cast<size_t>(copied) : 0);
}

CWnd::~CWnd() { Unsubclass(); }

bool CWnd::SubclassWindow(HWND window) {
  if (m_hwnd || !window || FromHandle(window)) return false;
  if (!::SetPropW(window, kObjectProperty, this)) return false;
  m_hwnd = window;
  m_classProc = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWnd::SubclassProc)));
  if (!m_classProc) {
    ::RemovePropW(window, kObjectProperty);
    m_hwnd = nullptr;
    return false;
  }
  PreSubclassWindow();
  return true;
}

void CWnd::Unsubclass() {
  if (!m_hwnd) return;
  ::SetWindowLongPtrW(m_hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_classProc));
  ::RemovePropW(m_hwnd, kObjectProperty);
  m_hwnd = nullptr;
}

CWnd* CWnd::FromHandle(HWND window) { return static_cast<CWnd*>(::GetPropW(window, kObjectProperty)); }

bool CWnd::OnChildNotify(UINT, WPARAM, LPARAM, LRESULT&) { return false; }

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) { return Default(message, wParam, lParam); }

LRESULT CWnd::Default(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::CallWindowProcW(m_classProc, m_hwnd, message, wParam, lParam);
}

LRESULT CALLBACK CWnd::SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* object = FromHandle(window);
  if (!object) return ::DefWindowProcW(window, message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    // The window goes before the object (a dialog member): let the control
    // finish, then unbind so the object never touches a dead handle.
    const WNDPROC classProc = object->m_classProc;
    object->Unsubclass();
    return ::CallWindowProcW(classProc, window, message, wParam, lParam);
  }
  return object->WindowProc(message, wParam, lParam);
}

}  // namespace varnox::toolkit
