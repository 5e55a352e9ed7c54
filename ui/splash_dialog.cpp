#include "ui/splash_dialog.h"

#include "res/resource.h"

namespace varnox::ui {

SplashDlg::SplashDlg()
    : CDialog(IDD_SPLASH),
      m_hIcon(::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_APPLICATION_ICON))) {}

BOOL SplashDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  ::SendMessageW(hwnd(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
  ::SendMessageW(hwnd(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
  return TRUE;
}

}  // namespace varnox::ui
