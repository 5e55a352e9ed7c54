// SplashDlg: the borderless picture shown while the worker extracts and
// starts the payload, with a strip below it that holds a progress bar. The
// bar never covers the picture, an author's own included. The window takes
// the picture's size plus the strip, at the window's DPI. It has no
// caption; a screen reader is told |name| (the product's) for the window
// and its bar, the bar's value in per cent, and that the picture is one.
#pragma once

#include <string>

#include "platform/user_interface.h"
#include "toolkit/win32/dialog.h"
#include "toolkit/win32/unique_handle.h"
#include "ui/accessible_control.h"

namespace varnox::ui {

class SplashDlg final : public toolkit::CDialog {
 public:
  SplashDlg(const toolkit::ProgressCounter& progress, const toolkit::DialogLook& look, std::wstring name);
  ~SplashDlg() override;

 protected:
  BOOL OnInitDialog() override;
  INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnDpiChanged(UINT dpi) override;

 private:
  // The picture at |dpi|, and the window around it and the strip.
  void Layout(UINT dpi);
  // Reads the worker's count and moves the bar; called on the timer.
  void ShowProgress();

  HICON m_hIcon;  // shared resource icon: never destroyed
  const toolkit::ProgressCounter& m_progress;
  int m_shownPosition = -1;
  std::wstring m_name;
  CAccessibleControl m_ctlPicture;
  CAccessibleControl m_ctlProgress;
  toolkit::UniqueBitmap m_picture;  // shown by the picture control, which does not own it
};

}  // namespace varnox::ui
