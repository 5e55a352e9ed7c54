#include "ui/splash_dialog.h"

#include "res/resource.h"
#include "ui/picture_loader.h"

namespace varnox::ui {

SplashDlg::SplashDlg()
    : CDialog(IDD_SPLASH),
      m_hIcon(::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_APPLICATION_ICON))) {}

// The window outlives this object's members: the picture control lets go of
// the picture before it is deleted.
SplashDlg::~SplashDlg() {
  if (hwnd()) ShowPicture(Item(IDC_PICTURE), nullptr);
}

BOOL SplashDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  ::SendMessageW(hwnd(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
  ::SendMessageW(hwnd(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
  const toolkit::PictureSize size = PictureSizeAt100(PictureKind::kSplash);
  m_picture = LoadPicture(PictureKind::kSplash, size.width, size.height);
  ShowPicture(Item(IDC_PICTURE), m_picture.get());
  FitToPicture();
  return TRUE;
}

void SplashDlg::FitToPicture() {
  const HWND picture = Item(IDC_PICTURE);
  const auto bitmap = reinterpret_cast<HBITMAP>(::SendMessageW(picture, STM_GETIMAGE, IMAGE_BITMAP, 0));
  BITMAP size{};
  if (!bitmap || !::GetObjectW(bitmap, sizeof(size), &size)) return;

  // The picture control shows the bitmap in its client area, inside its
  // edge; the window wraps the control in its border.
  RECT outer{};
  RECT inner{};
  ::GetWindowRect(picture, &outer);
  ::GetClientRect(picture, &inner);
  const int pictureWidth = size.bmWidth + (outer.right - outer.left) - inner.right;
  const int pictureHeight = size.bmHeight + (outer.bottom - outer.top) - inner.bottom;
  ::SetWindowPos(picture, nullptr, 0, 0, pictureWidth, pictureHeight, SWP_NOZORDER | SWP_NOACTIVATE);

  RECT window{0, 0, pictureWidth, pictureHeight};
  ::AdjustWindowRectEx(&window, static_cast<DWORD>(::GetWindowLongW(hwnd(), GWL_STYLE)), FALSE,
                       static_cast<DWORD>(::GetWindowLongW(hwnd(), GWL_EXSTYLE)));
  ::SetWindowPos(hwnd(), nullptr, 0, 0, window.right - window.left, window.bottom - window.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace varnox::ui
