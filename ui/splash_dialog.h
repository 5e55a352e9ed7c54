// SplashDlg: the borderless picture shown while the worker extracts and
// starts the payload. The window takes the picture's own size, whatever
// the dialog units of its template come to on this display.
#pragma once

#include "toolkit/win32/dialog.h"
#include "toolkit/win32/unique_handle.h"

namespace varnox::ui {

class SplashDlg final : public toolkit::CDialog {
 public:
  SplashDlg();
  ~SplashDlg() override;

 protected:
  BOOL OnInitDialog() override;

 private:
  void FitToPicture();

  HICON m_hIcon;  // shared resource icon: never destroyed
  toolkit::UniqueBitmap m_picture;  // shown by the picture control, which does not own it
};

}  // namespace varnox::ui
