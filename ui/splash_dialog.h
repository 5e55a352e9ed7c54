// SplashDlg: the borderless picture shown while the worker extracts and
// starts the payload.
#pragma once

#include "toolkit/win32/dialog.h"

namespace varnox::ui {

class SplashDlg final : public toolkit::CDialog {
 public:
  SplashDlg();

 protected:
  BOOL OnInitDialog() override;

 private:
  HICON m_hIcon;  // shared resource icon: never destroyed
};

}  // namespace varnox::ui
