// CStaticEx: a static text drawn bold on whatever lies behind it (the
// message dialog's first line), in the system's text colour and the body
// text's typeface and script, a step taller than the body text, at the
// window's DPI.
#pragma once

#include "toolkit/win32/unique_handle.h"
#include "toolkit/win32/window.h"

namespace varnox::ui {

class CStaticEx final : public toolkit::CStatic {
 public:
  bool OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  // Makes the bold font for |dpi| from |bodyFont|, the font the dialog's
  // other texts show in (the run's language's); again whenever the window's
  // DPI changes.
  void UseDpi(UINT dpi, HFONT bodyFont);

 protected:
  // Told to a screen reader as the text it is, also where the dialog draws
  // it itself (right to left).
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  toolkit::UniqueFont m_font;
};

}  // namespace varnox::ui
