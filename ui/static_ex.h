// CStaticEx: a static text drawn in bold Tahoma on whatever lies behind it
// (the message dialog's first line).
#pragma once

#include "toolkit/win32/unique_handle.h"
#include "toolkit/win32/window.h"

namespace varnox::ui {

class CStaticEx final : public toolkit::CStatic {
 public:
  CStaticEx();
  bool OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 protected:
  void PreSubclassWindow() override;

 private:
  toolkit::UniqueFont m_font;
};

}  // namespace varnox::ui
