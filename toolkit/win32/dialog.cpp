#include "toolkit/win32/dialog.h"

#include "toolkit/win32/dpi.h"
#include "toolkit/win32/window.h"

namespace varnox::toolkit {

void DataExchange::Text(int controlId, std::wstring& value) const {
  const HWND control = ::GetDlgItem(m_dialog, controlId);
  if (!control) return;
  if (!m_saving) {
    ::SetWindowTextW(control, value.c_str());
    return;
  }
  value = WindowText(control);
}

void DataExchange::Control(int controlId, CWnd& control) const {
  if (m_saving || control.hwnd()) return;
  control.SubclassWindow(::GetDlgItem(m_dialog, controlId));
}

CDialog::~CDialog() {
  if (m_hwnd && !m_modal) {
    ::SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, 0);
    ::DestroyWindow(m_hwnd);
  }
}

INT_PTR CDialog::DoModal() {
  m_modal = true;
  const INT_PTR result = ::DialogBoxParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(m_templateId), m_parent,
                                           &CDialog::DialogProc, reinterpret_cast<LPARAM>(this));
  m_hwnd = nullptr;
  return result;
}

bool CDialog::Create() {
  m_modal = false;
  m_hwnd = ::CreateDialogParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(m_templateId), m_parent,
                               &CDialog::DialogProc, reinterpret_cast<LPARAM>(this));
  return m_hwnd != nullptr;
}

void CDialog::EndDialog(INT_PTR result) {
  if (m_hwnd) ::EndDialog(m_hwnd, result);
}

void CDialog::ApplyLanguageLook() {
  LOGFONTW font{};
  if (m_look.typeface[0] &&
      ::GetObjectW(reinterpret_cast<HGDIOBJ>(::SendMessageW(m_hwnd, WM_GETFONT, 0, 0)), sizeof(font), &font)) {
    lstrcpynW(font.lfFaceName, m_look.typeface, LF_FACESIZE);
    font.lfCharSet = m_look.charset;
    m_languageFont.reset(::CreateFontIndirectW(&font));
    m_languageFontDpi = WindowDpi(m_hwnd);
  }
  const auto made = reinterpret_cast<WPARAM>(m_languageFont.get());
  if (made) ::SendMessageW(m_hwnd, WM_SETFONT, made, FALSE);
  for (HWND child = ::GetWindow(m_hwnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    if (made) ::SendMessageW(child, WM_SETFONT, made, FALSE);
    if (!m_look.rightToLeft) continue;
    // Our templates' pictures and icons are the statics of these types; no
    // other control of theirs has those low style bits.
    const LONG style = ::GetWindowLongW(child, GWL_STYLE);
    const LONG type = style & SS_TYPEMASK;
    const LONG extended = ::GetWindowLongW(child, GWL_EXSTYLE);
    ::SetWindowLongW(child, GWL_EXSTYLE,
                     type == SS_BITMAP || type == SS_ICON ? extended & ~WS_EX_LAYOUTRTL : extended | WS_EX_RTLREADING);
    // A static control may lay its text out left to right whatever its
    // reading order: a sentence with a Latin word in it (a drive, a file
    // name) then falls into pieces in the wrong order. The dialog draws
    // these texts itself, right to left.
    wchar_t className[8];
    if ((type == SS_LEFT || type == SS_LEFTNOWORDWRAP) && ::GetClassNameW(child, className, 8) &&
        lstrcmpiW(className, L"Static") == 0) {
      ::SetWindowLongW(child, GWL_STYLE, (style & ~SS_TYPEMASK) | SS_OWNERDRAW);
    }
  }
}

void CDialog::DrawRightToLeftText(const DRAWITEMSTRUCT& item) {
  const HDC dc = item.hDC;
  const auto font = reinterpret_cast<HFONT>(::SendMessageW(item.hwndItem, WM_GETFONT, 0, 0));
  const HGDIOBJ previous = font ? ::SelectObject(dc, font) : nullptr;
  // The colours, font and background the control's owner gives a static.
  const auto brush = reinterpret_cast<HBRUSH>(::SendMessageW(
      m_hwnd, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(item.hwndItem)));
  RECT box = item.rcItem;
  if (brush && brush != ::GetStockObject(NULL_BRUSH)) ::FillRect(dc, &box, brush);
  ::SetBkMode(dc, TRANSPARENT);
  const std::wstring text = WindowText(item.hwndItem);
  UINT format = DT_LEFT | DT_EXPANDTABS | DT_WORDBREAK | DT_RTLREADING;
  const LONG style = ::GetWindowLongW(item.hwndItem, GWL_STYLE);
  if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
  if (style & SS_EDITCONTROL) format |= DT_EDITCONTROL;
  ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box, format);
  if (previous) ::SelectObject(dc, previous);
}

void CDialog::RescaleLanguageFont(UINT dpi) {
  LOGFONTW font{};
  if (!m_languageFont || m_languageFontDpi == 0 || dpi == m_languageFontDpi ||
      !::GetObjectW(m_languageFont.get(), sizeof(font), &font)) {
    return;
  }
  font.lfHeight = ::MulDiv(font.lfHeight, static_cast<int>(dpi), static_cast<int>(m_languageFontDpi));
  UniqueFont scaled(::CreateFontIndirectW(&font));
  if (!scaled) return;
  const auto handle = reinterpret_cast<WPARAM>(scaled.get());
  ::SendMessageW(m_hwnd, WM_SETFONT, handle, FALSE);
  for (HWND child = ::GetWindow(m_hwnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    ::SendMessageW(child, WM_SETFONT, handle, TRUE);
  }
  // Only now that no control draws with the old one.
  m_languageFont = std::move(scaled);
  m_languageFontDpi = dpi;
}

BOOL CDialog::OnInitDialog() {
  UpdateData(false);
  return TRUE;
}

void CDialog::OnOK() {
  if (UpdateData(true)) EndDialog(IDOK);
}

bool CDialog::UpdateData(bool saving) {
  DoDataExchange(DataExchange(m_hwnd, saving));
  return true;
}

void CDialog::Center() {
  RECT window{};
  if (!::GetWindowRect(m_hwnd, &window)) return;
  const RECT area = WorkAreaOf(m_parent ? m_parent : m_hwnd);
  RECT over = area;
  if (m_parent) ::GetWindowRect(m_parent, &over);
  const LONG width = window.right - window.left;
  const LONG height = window.bottom - window.top;
  LONG x = over.left + (over.right - over.left - width) / 2;
  LONG y = over.top + (over.bottom - over.top - height) / 2;
  // Inside the work area where it fits, and never past its top-left corner,
  // where the caption would be out of reach.
  if (x + width > area.right) x = area.right - width;
  if (y + height > area.bottom) y = area.bottom - height;
  if (x < area.left) x = area.left;
  if (y < area.top) y = area.top;
  ::SetWindowPos(m_hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK CDialog::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* dialog = reinterpret_cast<CDialog*>(lParam);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, lParam);
    dialog->m_hwnd = window;
    dialog->ApplyLanguageLook();
    const BOOL defaultFocus = dialog->OnInitDialog();
    // After the handler, which may have resized the window.
    dialog->Center();
    return defaultFocus;
  }
  auto* dialog = reinterpret_cast<CDialog*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!dialog) return FALSE;
  return dialog->HandleMessage(message, wParam, lParam);
}

INT_PTR CDialog::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    if (LOWORD(wParam) == IDOK) {
      OnOK();
      return TRUE;
    }
    if (LOWORD(wParam) == IDCANCEL) {
      OnCancel();
      return TRUE;
    }
  }
  if (message == WM_DRAWITEM && m_look.rightToLeft) {
    const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    if (item->CtlType == ODT_STATIC) {
      DrawRightToLeftText(*item);
      return TRUE;
    }
  }
  if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
    // Handed back to the control that asks, when it has an object that
    // decides its colours.
    CWnd* control = CWnd::FromHandle(reinterpret_cast<HWND>(lParam));
    LRESULT brush = 0;
    if (control && control->OnChildNotify(message, wParam, lParam, brush)) return static_cast<INT_PTR>(brush);
  }
  if (message == kDpiChangedMessage) {
    // Moved to a monitor of another DPI, or its scale changed: the system
    // suggests where the window goes; the dialog lays itself out again.
    const auto* suggested = reinterpret_cast<const RECT*>(lParam);
    ::SetWindowPos(m_hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
    // The language's font is ours, not the template's: nobody else scales it.
    RescaleLanguageFont(HIWORD(wParam));
    OnDpiChanged(HIWORD(wParam));
    return TRUE;
  }
  if (message == WM_NCDESTROY) m_hwnd = nullptr;
  return OnMessage(message, wParam, lParam);
}

}  // namespace varnox::toolkit
