#include "ui/static_link.h"

#include <oleacc.h>

#include "ui/accessible_control.h"
#include "ui/text_look.h"

namespace varnox::ui {

HCURSOR CStaticLink::s_hHandCursor = nullptr;

namespace {

bool IsTextStatic(HWND control) {
  // The type is the style's low five bits; SS_NOPREFIX and the other flags
  // above them do not change it. A right-to-left dialog draws its texts
  // itself, as owner-drawn statics.
  const auto type = static_cast<DWORD>(::GetWindowLongW(control, GWL_STYLE)) & SS_TYPEMASK;
  return type <= SS_RIGHT || type == SS_OWNERDRAW;
}

// Whether a high-contrast theme is on: its colours are the only readable
// ones, so nothing of ours stands in for them.
bool HighContrastOn() {
  HIGHCONTRASTW contrast{};
  contrast.cbSize = sizeof(contrast);
  return ::SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(contrast), &contrast, 0) &&
         (contrast.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

}  // namespace

bool CStaticLink::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (message != WM_CTLCOLORSTATIC || !IsTextStatic(hwnd())) return false;
  if (!m_font) {
    LOGFONTW font{};
    const auto current = reinterpret_cast<HFONT>(::SendMessageW(hwnd(), WM_GETFONT, 0, 0));
    if (::GetObjectW(current ? static_cast<HGDIOBJ>(current) : ::GetStockObject(DEFAULT_GUI_FONT), sizeof(font),
                     &font)) {
      font.lfUnderline = TRUE;
      m_font.reset(::CreateFontIndirectW(&font));
      // For a control that selects its own font after asking for colours.
      if (m_font) ::SendMessageW(hwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(m_font.get()), FALSE);
    }
  }
  const auto dc = reinterpret_cast<HDC>(wParam);
  if (m_font) ::SelectObject(dc, m_font.get());
  // The system's static colours and background (the focus rectangle is
  // painted over it, and goes with the next paint), the text in the
  // system's link colour.
  result = ::DefWindowProcW(::GetParent(hwnd()), message, wParam, lParam);
  ::SetTextColor(dc, LinkColour(m_visited, HighContrastOn(), ::GetSysColor(COLOR_HOTLIGHT), ::GetBkColor(dc)));
  return true;
}

LRESULT CStaticLink::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCHITTEST:
      // A static is transparent to the mouse unless it says otherwise.
      return HTCLIENT;
    case WM_LBUTTONUP:
      Navigate();
      return 0;
    case WM_SETCURSOR:
      if (!s_hHandCursor) s_hHandCursor = ::LoadCursorW(nullptr, IDC_HAND);
      if (!s_hHandCursor) return FALSE;
      ::SetCursor(s_hHandCursor);
      return TRUE;
    case WM_GETDLGCODE: {
      // The space bar, and Enter, which a dialog would give its default
      // button, open the link.
      const auto* key = reinterpret_cast<const MSG*>(lParam);
      const bool enter = key && key->message == WM_KEYDOWN && key->wParam == VK_RETURN;
      return DLGC_WANTCHARS | (enter ? DLGC_WANTMESSAGE : 0);
    }
    case WM_KEYDOWN:
      if (wParam != VK_RETURN) return Default(message, wParam, lParam);
      Navigate();
      return 0;
    case WM_CHAR:
      if (wParam == L' ') Navigate();
      return 0;
    case WM_PAINT: {
      const LRESULT painted = Default(message, wParam, lParam);
      if (::GetFocus() == hwnd()) DrawFocus();
      return painted;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      const LRESULT handled = Default(message, wParam, lParam);
      ::InvalidateRect(hwnd(), nullptr, TRUE);
      return handled;
    }
    case WM_GETOBJECT: {
      AccessibleFacts facts;
      facts.role = ROLE_SYSTEM_LINK;
      facts.value = m_link.empty() ? toolkit::WindowText(hwnd()) : m_link;
      facts.defaultAction = L"Jump";
      facts.stateAdded = STATE_SYSTEM_LINKED | STATE_SYSTEM_FOCUSABLE | (m_visited ? STATE_SYSTEM_TRAVERSED : 0);
      facts.actionMessage = WM_KEYDOWN;
      facts.actionWParam = VK_RETURN;
      if (const LRESULT answer = AnswerGetObject(hwnd(), wParam, lParam, facts)) return answer;
      return Default(message, wParam, lParam);
    }
    default:
      return Default(message, wParam, lParam);
  }
}

bool CStaticLink::TryOpen() { return !m_link.empty() && m_shell.OpenLink(m_link); }

bool CStaticLink::Navigate() {
  bool opened = TryOpen();
  if (!opened) {
    m_link = m_strings.Load(static_cast<std::uint32_t>(::GetDlgCtrlID(hwnd())));
    opened = TryOpen();
  }
  if (!opened) {
    m_link = toolkit::WindowText(hwnd());
    opened = TryOpen();
  }
  if (!opened) {
    ::MessageBeep(0);
    return false;
  }
  m_visited = true;
  ::InvalidateRect(hwnd(), nullptr, TRUE);
  return true;
}

void CStaticLink::DrawFocus() {
  const HWND control = hwnd();
  const auto style = static_cast<DWORD>(::GetWindowLongW(control, GWL_STYLE));
  const DWORD type = style & SS_TYPEMASK;
  RECT client{};
  ::GetClientRect(control, &client);
  const toolkit::WindowDc dc(control);
  RECT frame = client;
  if (type <= SS_RIGHT || type == SS_OWNERDRAW) {
    // Around the text, where the eye is, not the whole line.
    const auto font = reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0));
    const HGDIOBJ previous = font ? ::SelectObject(dc.get(), font) : nullptr;
    const std::wstring text = toolkit::WindowText(control);
    RECT measured{};
    ::DrawTextW(dc.get(), text.c_str(), static_cast<int>(text.size()), &measured, DT_CALCRECT | DT_NOPREFIX);
    if (previous) ::SelectObject(dc.get(), previous);
    const LONG width = measured.right - measured.left + 2;
    const LONG height = measured.bottom - measured.top;
    if (width < client.right) frame.right = width;
    if (height > 0 && height < client.bottom) frame.bottom = height;
    const LONG spare = client.right - frame.right;
    if (type == SS_RIGHT) ::OffsetRect(&frame, spare, 0);
    if (type == SS_CENTER) ::OffsetRect(&frame, spare / 2, 0);
  }
  ::DrawFocusRect(dc.get(), &frame);
}

}  // namespace varnox::ui
