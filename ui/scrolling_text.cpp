#include "ui/scrolling_text.h"

#include <algorithm>
#include <string>

#include <oleacc.h>

#include "toolkit/win32/window.h"
#include "ui/accessible_control.h"
#include "ui/text_fit.h"

namespace varnox::ui {

namespace {

// What the control's own procedure was, whether it scrolls, how far it is
// scrolled and how tall its text is: window properties, so the control needs
// no object of ours.
constexpr wchar_t kPreviousProc[] = L"Varnox.ScrollingText.Proc";
constexpr wchar_t kScrolling[] = L"Varnox.ScrollingText.On";
constexpr wchar_t kTop[] = L"Varnox.ScrollingText.Top";
constexpr wchar_t kHeight[] = L"Varnox.ScrollingText.Height";
constexpr int kWheelLines = 3;

int Number(HWND control, const wchar_t* name) {
  return static_cast<int>(reinterpret_cast<INT_PTR>(::GetPropW(control, name)));
}

void SetNumber(HWND control, const wchar_t* name, int value) {
  ::SetPropW(control, name, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(value)));
}

// As the static draws it, and as text_fit.h measures it.
UINT DrawFormat(HWND control) {
  UINT format = DT_LEFT | DT_WORDBREAK | DT_EXPANDTABS | DT_EDITCONTROL;
  if (::GetWindowLongW(control, GWL_STYLE) & SS_NOPREFIX) format |= DT_NOPREFIX;
  if (::GetWindowLongW(control, GWL_EXSTYLE) & WS_EX_RTLREADING) format |= DT_RTLREADING;
  return format;
}

// Runs |draw| with the control's DC holding its font.
template <typename Draw>
void WithFont(HWND control, HDC dc, Draw draw) {
  const auto font = reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0));
  const HGDIOBJ previous = font ? ::SelectObject(dc, font) : nullptr;
  draw();
  if (previous) ::SelectObject(dc, previous);
}

int LineHeight(HWND control) { return std::max(1, ControlText(control).LineHeight()); }

int PageHeight(HWND control) {
  RECT client{};
  ::GetClientRect(control, &client);
  return client.bottom;
}

void ScrollTo(HWND control, int top) {
  top = std::clamp(top, 0, std::max(0, Number(control, kHeight) - PageHeight(control)));
  SetNumber(control, kTop, top);
  SCROLLINFO bar{};
  bar.cbSize = sizeof(bar);
  bar.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  bar.nMax = std::max(0, Number(control, kHeight) - 1);
  bar.nPage = static_cast<UINT>(PageHeight(control));
  bar.nPos = top;
  ::SetScrollInfo(control, SB_VERT, &bar, TRUE);
  ::InvalidateRect(control, nullptr, FALSE);
}

// The text's height at the control's width, once its size, font or text
// changed.
void Measure(HWND control) {
  RECT client{};
  ::GetClientRect(control, &client);
  const std::wstring text = toolkit::WindowText(control);
  RECT box{0, 0, std::max<LONG>(1, client.right), 0};
  if (const HDC dc = ::GetDC(control)) {
    WithFont(control, dc, [&] {
      ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box, DrawFormat(control) | DT_CALCRECT);
    });
    ::ReleaseDC(control, dc);
  }
  SetNumber(control, kHeight, box.bottom);
  ScrollTo(control, Number(control, kTop));
}

void Paint(HWND control) {
  PAINTSTRUCT paint{};
  const HDC dc = ::BeginPaint(control, &paint);
  if (!dc) return;
  RECT client{};
  ::GetClientRect(control, &client);
  // A static draws in its parent's DC: nothing of this one goes past it.
  ::IntersectClipRect(dc, client.left, client.top, client.right, client.bottom);
  WithFont(control, dc, [&] {
    // The colours, font and background its owner gives a static; one that
    // draws on what lies behind it gets the dialog's face, or the lines
    // scrolled away would stay.
    auto brush = reinterpret_cast<HBRUSH>(::SendMessageW(::GetParent(control), WM_CTLCOLORSTATIC,
                                                         reinterpret_cast<WPARAM>(dc),
                                                         reinterpret_cast<LPARAM>(control)));
    if (!brush || brush == ::GetStockObject(NULL_BRUSH)) brush = ::GetSysColorBrush(COLOR_3DFACE);
    ::FillRect(dc, &client, brush);
    ::SetBkMode(dc, TRANSPARENT);
    const std::wstring text = toolkit::WindowText(control);
    const int top = Number(control, kTop);
    RECT box{0, -top, client.right, Number(control, kHeight) - top};
    ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box, DrawFormat(control));
  });
  if (::GetFocus() == control) ::DrawFocusRect(dc, &client);
  ::EndPaint(control, &paint);
}

// The scroll bar's requests.
void OnScroll(HWND control, WORD request) {
  const int top = Number(control, kTop);
  const int line = LineHeight(control);
  const int page = std::max(line, PageHeight(control) - line);
  switch (request) {
    case SB_LINEUP: ScrollTo(control, top - line); break;
    case SB_LINEDOWN: ScrollTo(control, top + line); break;
    case SB_PAGEUP: ScrollTo(control, top - page); break;
    case SB_PAGEDOWN: ScrollTo(control, top + page); break;
    case SB_TOP: ScrollTo(control, 0); break;
    case SB_BOTTOM: ScrollTo(control, Number(control, kHeight)); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      SCROLLINFO bar{};
      bar.cbSize = sizeof(bar);
      bar.fMask = SIF_TRACKPOS;
      if (::GetScrollInfo(control, SB_VERT, &bar)) ScrollTo(control, bar.nTrackPos);
      break;
    }
    default: break;
  }
}

// The keys that scroll it, as the bar's requests; 0xFFFF for another key.
WORD ScrollRequestOf(WPARAM key) {
  switch (key) {
    case VK_UP: return SB_LINEUP;
    case VK_DOWN: return SB_LINEDOWN;
    case VK_PRIOR: return SB_PAGEUP;
    case VK_NEXT: return SB_PAGEDOWN;
    case VK_HOME: return SB_TOP;
    case VK_END: return SB_BOTTOM;
    default: return 0xFFFF;
  }
}

LRESULT CALLBACK ScrollingProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto previous = reinterpret_cast<WNDPROC>(::GetPropW(control, kPreviousProc));
  if (message == WM_NCDESTROY) {
    ::SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    for (const wchar_t* name : {kPreviousProc, kScrolling, kTop, kHeight}) ::RemovePropW(control, name);
    return ::CallWindowProcW(previous, control, message, wParam, lParam);
  }
  if (!Number(control, kScrolling)) return ::CallWindowProcW(previous, control, message, wParam, lParam);
  switch (message) {
    case WM_PAINT:
      Paint(control);
      return 0;
    case WM_ERASEBKGND:
      return 1;  // painted whole with the text
    case WM_NCHITTEST:
      return ::DefWindowProcW(control, message, wParam, lParam);  // a static lets the mouse through
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
    case WM_SIZE:
    case WM_SETFONT:
    case WM_SETTEXT: {
      const LRESULT result = ::CallWindowProcW(previous, control, message, wParam, lParam);
      Measure(control);
      return result;
    }
    case WM_VSCROLL:
      OnScroll(control, LOWORD(wParam));
      return 0;
    case WM_MOUSEWHEEL:
      ScrollTo(control, Number(control, kTop) -
                            GET_WHEEL_DELTA_WPARAM(wParam) * kWheelLines * LineHeight(control) / WHEEL_DELTA);
      return 0;
    case WM_KEYDOWN:
      if (const WORD request = ScrollRequestOf(wParam); request != 0xFFFF) {
        OnScroll(control, request);
        return 0;
      }
      break;
    case WM_LBUTTONDOWN:
      ::SetFocus(control);
      return 0;
    case WM_GETOBJECT: {
      // Drawn by us: told as the text it is, whole, and a tab stop.
      AccessibleFacts facts;
      facts.role = ROLE_SYSTEM_STATICTEXT;
      facts.named = true;
      facts.name = toolkit::WindowText(control);
      facts.stateAdded = STATE_SYSTEM_READONLY | STATE_SYSTEM_FOCUSABLE;
      if (const LRESULT answer = AnswerGetObject(control, wParam, lParam, facts)) return answer;
      break;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      ::InvalidateRect(control, nullptr, FALSE);  // its focus rectangle
      break;
    default:
      break;
  }
  return ::CallWindowProcW(previous, control, message, wParam, lParam);
}

void SetScrolling(HWND control, bool scrolling) {
  if (!::GetPropW(control, kPreviousProc)) {
    if (!scrolling) return;
    ::SetPropW(control, kPreviousProc,
               reinterpret_cast<HANDLE>(::SetWindowLongPtrW(control, GWLP_WNDPROC,
                                                            reinterpret_cast<LONG_PTR>(&ScrollingProc))));
  }
  if (scrolling == (Number(control, kScrolling) != 0)) {
    if (scrolling) Measure(control);
    return;
  }
  SetNumber(control, kScrolling, scrolling ? 1 : 0);
  const LONG style = ::GetWindowLongW(control, GWL_STYLE);
  ::SetWindowLongW(control, GWL_STYLE,
                   scrolling ? style | WS_VSCROLL | WS_TABSTOP : style & ~(WS_VSCROLL | WS_TABSTOP));
  ::SetWindowPos(control, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  SetNumber(control, kTop, 0);
  if (scrolling) Measure(control);
  ::InvalidateRect(control, nullptr, TRUE);
}

}  // namespace

void ShowText(HWND control, const RECT& place, bool scrolling) {
  Move(control, place);
  SetScrolling(control, scrolling);
}

}  // namespace varnox::ui
