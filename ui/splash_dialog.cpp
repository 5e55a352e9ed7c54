#include "ui/splash_dialog.h"

#include <commctrl.h>
#include <oleacc.h>

#include <utility>

#include "res/resource.h"
#include "toolkit/win32/dpi.h"
#include "ui/dialog_geometry.h"
#include "ui/picture_loader.h"

namespace varnox::ui {

namespace {

// The bar moves in steps of a thousandth: finer than any screen shows it.
constexpr int kBarRange = 1000;
// The GUI thread looks at the worker's count this often: a bar that moves
// ten times a second looks smooth, and reading costs nothing.
constexpr UINT_PTR kProgressTimer = 1;
constexpr UINT kProgressIntervalMs = 100;
// The strip under the picture, at 96 DPI.
constexpr int kStripHeight = 24;
constexpr int kBarHeight = 10;
constexpr int kBarInset = 16;

int BarPosition(const toolkit::ProgressReading& reading) {
  // Every file is written: the program is starting, which has no count of
  // its own. A full bar says work goes on; a partial one would look stuck.
  if (reading.finished) return kBarRange;
  if (reading.total == 0) return 0;
  const std::uint64_t done = reading.done < reading.total ? reading.done : reading.total;
  return static_cast<int>(done * kBarRange / reading.total);
}

}  // namespace

SplashDlg::SplashDlg(const toolkit::ProgressCounter& progress, const toolkit::DialogLook& look, std::wstring name)
    : CDialog(IDD_SPLASH, look),
      m_hIcon(::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_APPLICATION_ICON))),
      m_progress(progress),
      m_name(std::move(name)) {}

// The window outlives this object's members: the picture control lets go of
// the picture before it is deleted.
SplashDlg::~SplashDlg() {
  if (hwnd()) ShowPicture(Item(IDC_SPLASH_PICTURE), nullptr);
}

BOOL SplashDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  ::SendMessageW(hwnd(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
  ::SendMessageW(hwnd(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
  ::SendDlgItemMessageW(hwnd(), IDC_SPLASH_PROGRESS, PBM_SETRANGE32, 0, kBarRange);
  m_ctlPicture.SubclassWindow(Item(IDC_SPLASH_PICTURE));
  m_ctlPicture.m_facts.role = ROLE_SYSTEM_GRAPHIC;
  m_ctlPicture.m_facts.named = true;  // decoration, no name: passed by
  m_ctlProgress.SubclassWindow(Item(IDC_SPLASH_PROGRESS));
  m_ctlProgress.m_facts.role = ROLE_SYSTEM_PROGRESSBAR;
  m_ctlProgress.m_facts.named = true;
  m_ctlProgress.m_facts.name = m_name;
  Layout(toolkit::WindowDpi(hwnd()));
  ShowProgress();
  ::SetTimer(hwnd(), kProgressTimer, kProgressIntervalMs, nullptr);
  return TRUE;
}

INT_PTR SplashDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER && wParam == kProgressTimer) {
    ShowProgress();
    return TRUE;
  }
  if (message == WM_GETOBJECT) {
    // A window without a caption: named for the product being set up.
    AccessibleFacts facts;
    facts.named = true;
    facts.name = m_name;
    facts.role = ROLE_SYSTEM_DIALOG;
    const LRESULT answer = AnswerGetObject(hwnd(), wParam, lParam, facts);
    if (!answer) return FALSE;
    ::SetWindowLongPtrW(hwnd(), DWLP_MSGRESULT, answer);
    return TRUE;
  }
  if (message == WM_DESTROY) ::KillTimer(hwnd(), kProgressTimer);
  return FALSE;
}

void SplashDlg::OnDpiChanged(UINT dpi) { Layout(dpi); }

void SplashDlg::ShowProgress() {
  const int position = BarPosition(m_progress.Read());
  if (position == m_shownPosition) return;
  m_shownPosition = position;
  // As a progress bar tells it on Windows: in whole per cent.
  const int whole = position * 100 / kBarRange;
  std::wstring percent;
  if (whole >= 100) percent += L'1';
  if (whole >= 10) percent += static_cast<wchar_t>(L'0' + whole / 10 % 10);
  percent += static_cast<wchar_t>(L'0' + whole % 10);
  m_ctlProgress.m_facts.value = percent + L'%';
  ::SendDlgItemMessageW(hwnd(), IDC_SPLASH_PROGRESS, PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

void SplashDlg::Layout(UINT screenDpi) {
  const HWND picture = Item(IDC_SPLASH_PICTURE);
  // Smaller than the screen's scale asks when that would not fit the work
  // area (a small screen at 500 %).
  RECT frame{};
  ::AdjustWindowRectEx(&frame, static_cast<DWORD>(::GetWindowLongW(hwnd(), GWL_STYLE)), FALSE,
                       static_cast<DWORD>(::GetWindowLongW(hwnd(), GWL_EXSTYLE)));
  RECT edge{};
  RECT inside{};
  ::GetWindowRect(picture, &edge);
  ::GetClientRect(picture, &inside);
  const RECT area = toolkit::WorkAreaOf(hwnd());
  const toolkit::PictureSize at100 = PictureSizeAt100(PictureKind::kSplash);
  const UINT dpi = SplashDpi({at100.width, at100.height}, kStripHeight,
                             {(frame.right - frame.left) + (edge.right - edge.left) - inside.right,
                              (frame.bottom - frame.top) + (edge.bottom - edge.top) - inside.bottom},
                             {area.right - area.left, area.bottom - area.top}, screenDpi);
  ShowPictureAtDpi(picture, PictureKind::kSplash, dpi, m_picture);
  const auto bitmap = reinterpret_cast<HBITMAP>(::SendMessageW(picture, STM_GETIMAGE, IMAGE_BITMAP, 0));
  BITMAP size{};
  if (!bitmap || !::GetObjectW(bitmap, sizeof(size), &size)) return;

  // The picture control shows the bitmap in its client area, inside its
  // edge; the window wraps the control and the strip in its border.
  RECT outer{};
  RECT inner{};
  ::GetWindowRect(picture, &outer);
  ::GetClientRect(picture, &inner);
  const int pictureWidth = size.bmWidth + (outer.right - outer.left) - inner.right;
  const int pictureHeight = size.bmHeight + (outer.bottom - outer.top) - inner.bottom;
  ::SetWindowPos(picture, nullptr, 0, 0, pictureWidth, pictureHeight, SWP_NOZORDER | SWP_NOACTIVATE);

  const int strip = toolkit::ScaleToDpi(kStripHeight, dpi);
  const int barHeight = toolkit::ScaleToDpi(kBarHeight, dpi);
  const int inset = toolkit::ScaleToDpi(kBarInset, dpi);
  ::SetWindowPos(Item(IDC_SPLASH_PROGRESS), nullptr, inset, pictureHeight + (strip - barHeight) / 2,
                 pictureWidth - 2 * inset, barHeight, SWP_NOZORDER | SWP_NOACTIVATE);

  RECT window{0, 0, pictureWidth, pictureHeight + strip};
  ::AdjustWindowRectEx(&window, static_cast<DWORD>(::GetWindowLongW(hwnd(), GWL_STYLE)), FALSE,
                       static_cast<DWORD>(::GetWindowLongW(hwnd(), GWL_EXSTYLE)));
  ::SetWindowPos(hwnd(), nullptr, 0, 0, window.right - window.left, window.bottom - window.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace varnox::ui
