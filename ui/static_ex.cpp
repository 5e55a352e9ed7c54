#include "ui/static_ex.h"

#include "toolkit/win32/dpi.h"

namespace varnox::ui {

namespace {

// The first line's cell height at 96 DPI: a step above the body's 8 points.
constexpr int kHeadingHeightAt96 = 14;

}  // namespace

void CStaticEx::UseDpi(UINT dpi, HFONT dialogFont) {
  LOGFONTW bold{};
  if (!dialogFont || !::GetObjectW(dialogFont, sizeof(bold), &bold)) {
    bold = LOGFONTW{};
    lstrcpynW(bold.lfFaceName, L"Tahoma", LF_FACESIZE);
  }
  bold.lfHeight = toolkit::ScaleToDpi(kHeadingHeightAt96, dpi);
  bold.lfWidth = 0;
  bold.lfWeight = FW_BOLD;
  toolkit::UniqueFont made(::CreateFontIndirectW(&bold));
  if (!made) return;
  // Some static controls select their own font after asking the parent for
  // colours: made the control's font, the bold face shows either way. The
  // old font goes only once the control has let go of it.
  if (hwnd()) ::SendMessageW(hwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(made.get()), TRUE);
  m_font = std::move(made);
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
