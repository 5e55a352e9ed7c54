#include "ui/scrolling_text.h"

#include <string>

#include "toolkit/win32/window.h"
#include "ui/dialog_geometry.h"
#include "ui/text_fit.h"

namespace varnox::ui {

namespace {

// The property that leads from a static to the edit shown in its place.
constexpr wchar_t kScrollingProperty[] = L"Varnox.ScrollingText";

HWND MakeScrollingEdit(HWND dialog, HWND control) {
  const int id = ::GetDlgCtrlID(control);
  // In the static's reading order; a mirrored dialog mirrors the edit too.
  const DWORD exStyle = static_cast<DWORD>(::GetWindowLongW(control, GWL_EXSTYLE)) & WS_EX_RTLREADING;
  const HWND edit = ::CreateWindowExW(
      exStyle, L"Edit", L"", WS_CHILD | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 0, 0, 0,
      0, dialog, nullptr, ::GetModuleHandleW(nullptr), nullptr);
  if (!edit) return nullptr;
  ::SendMessageW(edit, WM_SETFONT, ::SendMessageW(control, WM_GETFONT, 0, 0), FALSE);
  // A message of many thousand characters (a long command line) whole.
  ::SendMessageW(edit, EM_SETLIMITTEXT, 0, 0);
  ::SetWindowTextW(edit, WithCrLf(toolkit::WindowText(control)).c_str());
  // Next to the static in the tab order, and in its id.
  ::SetWindowPos(edit, control, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ::SetWindowLongPtrW(control, GWLP_ID, static_cast<LONG_PTR>(static_cast<WORD>(-1)));
  ::SetWindowLongPtrW(edit, GWLP_ID, id);
  ::SetPropW(control, kScrollingProperty, edit);
  return edit;
}

}  // namespace

void ShowText(HWND dialog, HWND control, const RECT& place, bool scrolling) {
  auto edit = static_cast<HWND>(::GetPropW(control, kScrollingProperty));
  if (!scrolling) {
    if (edit) {
      ::SetWindowLongPtrW(control, GWLP_ID, ::GetDlgCtrlID(edit));
      ::RemovePropW(control, kScrollingProperty);
      ::DestroyWindow(edit);
      ::ShowWindow(control, SW_SHOWNA);
    }
    Move(control, place);
    return;
  }
  if (!edit) edit = MakeScrollingEdit(dialog, control);
  if (!edit) {
    Move(control, place);  // no edit to be had: the static, cut
    return;
  }
  // The static's font may have been made again (another DPI).
  ::SendMessageW(edit, WM_SETFONT, ::SendMessageW(control, WM_GETFONT, 0, 0), FALSE);
  Move(control, place);
  Move(edit, place);
  ::ShowWindow(control, SW_HIDE);
  ::ShowWindow(edit, SW_SHOWNA);
}

}  // namespace varnox::ui
