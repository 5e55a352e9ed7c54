#include "ui/static_ex.h"

namespace varnox::ui {

CStaticEx::CStaticEx() {
  LOGFONTW bold{};
  bold.lfHeight = 14;
  bold.lfWeight = FW_BOLD;
  lstrcpynW(bold.lfFaceName, L"Tahoma", LF_FACESIZE);
  m_font.reset(::CreateFontIndirectW(&bold));
}

// Some static controls select their own font after asking the parent for
// colours: made the control's font, the bold face shows either way.
void CStaticEx::PreSubclassWindow() {
  if (m_font) ::SendMessageW(hwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(m_font.get()), FALSE);
}

bool CStaticEx::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  const bool handled = CStatic::OnChildNotify(message, wParam, lParam, result);
  if (message != WM_CTLCOLORSTATIC) return handled;
  const auto dc = reinterpret_cast<HDC>(wParam);
  if (m_font) ::SelectObject(dc, m_font.get());
  ::SetBkMode(dc, TRANSPARENT);
  result = reinterpret_cast<LRESULT>(::GetStockObject(NULL_BRUSH));
  return true;
}

}  // namespace varnox::ui
