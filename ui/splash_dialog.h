// SplashDlg: the borderless picture shown while the worker extracts and
// starts the payload. The window takes the picture's own size, whatever
// the dialog units of its template come to on this display.
#pragma once

#include "toolkit/win32/dialog.h"

namespace varnox::ui {

class SplashDlg final : public toolkit::CDialog {
 public:
  SplashDlg();

 protected:
  BOOL OnInitDialog() override;

 private:
  void FitToPicture();

  HICON m_hIcon;  // shared resource icon: never destroyed
};

}  // namespace varnox::ui
