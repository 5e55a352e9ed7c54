#include "ui/static_link.h"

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

}  // namespace

bool CStaticLink::OnChildNotify(UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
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
  ::SetTextColor(dc, m_color);
  ::SetBkMode(dc, TRANSPARENT);
  result = reinterpret_cast<LRESULT>(::GetStockObject(NULL_BRUSH));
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
    case WM_GETDLGCODE:
      return DLGC_WANTCHARS;
    case WM_CHAR:
      if (wParam == L' ') Navigate();
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      DrawFocus();
      return Default(message, wParam, lParam);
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
  m_color = kLinkVisitedPurple;
  ::InvalidateRect(hwnd(), nullptr, TRUE);
  return true;
}

void CStaticLink::DrawFocus() {
  const HWND control = hwnd();
  const HWND parent = ::GetParent(control);
  if (!parent) return;
  const auto style = static_cast<DWORD>(::GetWindowLongW(control, GWL_STYLE));
  const DWORD type = style & 0x1F;
  RECT frame{};
  if (type < 3) {
    const toolkit::WindowDc dc(control);
    const auto font = reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0));
    const HGDIOBJ previous = font ? ::SelectObject(dc.get(), font) : nullptr;
    const std::wstring text = toolkit::WindowText(control);
    ::DrawTextW(dc.get(), text.c_str(), static_cast<int>(text.size()), &frame, DT_CALCRECT | DT_NOPREFIX);
    if (previous) ::SelectObject(dc.get(), previous);
    RECT client{};
    ::GetClientRect(control, &client);
    const LONG spare = client.right - (frame.right - frame.left);
    if (type == SS_RIGHT) ::OffsetRect(&frame, spare, 0);
    if (type == SS_CENTER) ::OffsetRect(&frame, spare / 2, 0);
    ::MapWindowPoints(control, nullptr, reinterpret_cast<POINT*>(&frame), 2);
  } else {
    ::GetWindowRect(control, &frame);
  }
  ::InflateRect(&frame, 1, 1);
  ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&frame), 2);
  const toolkit::WindowDc parentDc(parent);
  ::DrawFocusRect(parentDc.get(), &frame);
}

}  // namespace varnox::ui
