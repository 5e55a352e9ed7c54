#include "ui/static_ex.h"

#include <oleacc.h>

#include "toolkit/win32/dpi.h"
#include "ui/accessible_control.h"
#include "ui/text_look.h"

namespace varnox::ui {

void CStaticEx::UseDpi(UINT dpi, HFONT bodyFont) {
  LOGFONTW bold{};
  if (!bodyFont || !::GetObjectW(bodyFont, sizeof(bold), &bold)) {
    bold = LOGFONTW{};
    lstrcpynW(bold.lfFaceName, L"Tahoma", LF_FACESIZE);
  }
  // The body's letters' height (its cell less the room for accents), so
  // that a script whose fonts keep much room above and below (Thai) is not
  // drawn smaller than its body text.
  int bodyEm = 0;
  if (bodyFont) {
    const HDC screen = ::GetDC(nullptr);
    const HGDIOBJ previous = ::SelectObject(screen, bodyFont);
    TEXTMETRICW metrics{};
    if (::GetTextMetricsW(screen, &metrics)) bodyEm = metrics.tmHeight - metrics.tmInternalLeading;
    ::SelectObject(screen, previous);
    ::ReleaseDC(nullptr, screen);
  }
  bold.lfHeight = -HeadingEmHeight(bodyEm, toolkit::ScaleToDpi(kHeadingStepAt96, dpi), toolkit::ScaleToDpi(kHeadingEmAt96, dpi));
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
  // The system's colours for a static, as every other text of the dialog
  // has them (a high-contrast scheme's white on black); only the background
  // is left alone.
  ::DefWindowProcW(::GetParent(hwnd()), message, wParam, lParam);
  if (m_font) ::SelectObject(dc, m_font.get());
  ::SetBkMode(dc, TRANSPARENT);
  result = reinterpret_cast<LRESULT>(::GetStockObject(NULL_BRUSH));
  return true;
}

LRESULT CStaticEx::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_GETOBJECT) {
    AccessibleFacts facts;
    facts.role = ROLE_SYSTEM_STATICTEXT;
    facts.named = true;
    facts.name = toolkit::WindowText(hwnd());
    if (const LRESULT answer = AnswerGetObject(hwnd(), wParam, lParam, facts)) return answer;
  }
  return Default(message, wParam, lParam);
}

}  // namespace varnox::ui
