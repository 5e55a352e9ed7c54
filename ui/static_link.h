// CStaticLink: a static text that works as a hyperlink. It opens its target
// with the shell when clicked or when the space bar is pressed on it, shows
// the hand pointer over its whole rectangle, and is drawn in the system's
// link colour, purple once a link has been opened (unless a high-contrast
// theme is on); a link that cannot be opened only beeps. It is a tab stop
// that Enter and the space bar open, and tells a screen reader it is a link
// with its address as value.
#pragma once

#include <string>

#include "platform/shell.h"
#include "platform/string_resources.h"
#include "toolkit/win32/unique_handle.h"
#include "toolkit/win32/window.h"

namespace varnox::ui {

class CStaticLink final : public toolkit::CStatic {
 public:
  CStaticLink(platform::IShell& shell, const platform::IStringResources& strings)
      : m_shell(shell), m_strings(strings) {}

  bool OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

  // Opens the link: |m_link|, else the string-table entry with the
  // control's id, else the control's text. False (and a beep) when none
  // opens.
  bool Navigate();
  // The window's DPI changed: the underlined font is made again from
  // |dialogFont| on the next paint.
  void FollowFont(HFONT dialogFont) {
    ::SendMessageW(hwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(dialogFont), FALSE);
    m_font.reset();
  }

  std::wstring m_link;  // empty: looked up when clicked
  bool m_visited = false;  // a link has been opened

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  bool TryOpen();
  // The focus rectangle around the text, drawn after each paint while the
  // link has the focus.
  void DrawFocus();

  platform::IShell& m_shell;
  const platform::IStringResources& m_strings;
  toolkit::UniqueFont m_font;  // the control's font, underlined; made on first paint
  static HCURSOR s_hHandCursor;
};

}  // namespace varnox::ui
