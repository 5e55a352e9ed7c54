// CStaticEx: a static text drawn bold on whatever lies behind it (the
// message dialog's first line), in the dialog's typeface and a little
// taller than its text, at the window's DPI.
#pragma once

#include "toolkit/win32/unique_handle.h"
#include "toolkit/win32/window.h"

namespace varnox::ui {

class CStaticEx final : public toolkit::CStatic {
 public:
  bool OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  // Makes the bold font for |dpi| from the typeface of |dialogFont|; again
  // whenever the window's DPI changes.
  void UseDpi(UINT dpi, HFONT dialogFont);

 private:
  toolkit::UniqueFont m_font;
};

}  // namespace varnox::ui
