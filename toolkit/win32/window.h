// CWnd: a C++ object behind a control of a dialog. Binding subclasses the
// control: its messages reach WindowProc first, and what the control does
// not handle goes on to its own class procedure. The dialog hands the
// colour messages a control sends its parent back to that control
// (OnChildNotify), so a control class decides its own look.
#pragma once

#include <string>

#include "toolkit/win32/windows_api.h"

namespace varnox::toolkit {

// The text of |window| (a control's label, a window's title), at whatever
// length it has; empty when it has none or cannot be read.
std::wstring WindowText(HWND window);

class CWnd {
 public:
  CWnd() = default;
  virtual ~CWnd();
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  // Binds the object to |window|; false when it is bound already or the
  // window is gone.
  bool SubclassWindow(HWND window);
  HWND hwnd() const { return m_hwnd; }
  // The object bound to |window|, or null.
  static CWnd* FromHandle(HWND window);

  // A notification the parent received from this control (WM_CTLCOLOR*).
  // True when handled, with the parent's answer in |result|.
  virtual bool OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

 protected:
  // Called once the object is bound, for a control class that sets the
  // window up (its font, say).
  virtual void PreSubclassWindow() {}
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // The control's own handling of a message.
  LRESULT Default(UINT message, WPARAM wParam, LPARAM lParam);

 private:
  void Unsubclass();
  static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  HWND m_hwnd = nullptr;
  WNDPROC m_classProc = nullptr;
};

// Controls without behaviour of their own, bound for their handles.
class CStatic : public CWnd {};
class CButton : public CWnd {};
class CEdit : public CWnd {};

}  // namespace varnox::toolkit
