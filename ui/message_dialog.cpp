#include "ui/message_dialog.h"

#include <oleacc.h>

#include "res/resource.h"
#include "res/string_table.h"
#include "toolkit/win32/dpi.h"
#include "ui/message_layout.h"
#include "ui/about_dialog.h"
#include "ui/accessible_control.h"
#include "ui/dialog_texts.h"
#include "ui/picture_loader.h"
#include "report/about_texts.h"

namespace varnox::ui {

namespace {

// Posted to itself once the dialog is up, to have its message read.
constexpr UINT kAnnounceMessage = WM_APP + 1;

}  // namespace

CVarnoxInstallerDlg::CVarnoxInstallerDlg(Mode mode, const platform::IStringResources& strings,
                                         platform::IShell& shell, const toolkit::DialogLook& look)
    : CDialog(IDD_MESSAGE_DIALOG, look),
      m_strings(strings),
      m_config(strings),
      m_hIcon(::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_APPLICATION_ICON))),
      m_ctlLink(shell, strings),
      m_bQuestion(mode == Mode::kQuestion) {
  m_strTitle = strings.Load(IDS_UI_ERROR_HEADING);
}

void CVarnoxInstallerDlg::DoDataExchange(const toolkit::DataExchange& exchange) {
  exchange.Control(IDC_TITLE, m_ctlTitle);
  exchange.Text(IDC_MESSAGE_TEXT, m_strText);
  exchange.Text(IDC_TITLE, m_strTitle);
  exchange.Control(IDC_LINK, m_ctlLink);
  exchange.Text(IDC_LINK, m_strLink);
  exchange.Control(IDOK, m_btnOK);
  exchange.Control(IDCANCEL, m_btnCancel);
  exchange.Control(IDC_BANNER, m_ctlBanner);
}

BOOL CVarnoxInstallerDlg::OnInitDialog() {
  CDialog::OnInitDialog();

  if (::GetWindowLongW(hwnd(), GWL_STYLE) & WS_SYSMENU) {
    const std::wstring aboutItem = report::AboutMenuItem(m_config);
    const HMENU menu = ::GetSystemMenu(hwnd(), FALSE);
    if (menu && !aboutItem.empty()) {
      ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
      ::AppendMenuW(menu, MF_STRING, IDM_ABOUTBOX, aboutItem.c_str());
    }
  }
  ::SendMessageW(hwnd(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
  ::SendMessageW(hwnd(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
  ::SetWindowTextW(hwnd(), m_config.ProductName().c_str());

  static constexpr ItemText kQuestion[] = {{IDOK, IDS_UI_YES}, {IDCANCEL, IDS_UI_NO}};
  static constexpr ItemText kError[] = {{IDOK, IDS_UI_OK}, {IDCANCEL, IDS_UI_CANCEL}};
  SetItemTexts(hwnd(), m_strings, m_bQuestion ? kQuestion : kError);
  if (!m_bQuestion) ::ShowWindow(m_btnOK.hwnd(), SW_HIDE);
  // An empty link line is no stop on the way round with Tab.
  if (m_strLink.empty()) {
    ::SetWindowLongW(m_ctlLink.hwnd(), GWL_STYLE, ::GetWindowLongW(m_ctlLink.hwnd(), GWL_STYLE) & ~WS_TABSTOP);
  }
  // Decoration: a screen reader passes a picture without a name by.
  m_ctlBanner.m_facts.role = ROLE_SYSTEM_GRAPHIC;
  m_ctlBanner.m_facts.named = true;
  // Once every text is in, the buttons' too.
  LayOut(toolkit::WindowDpi(hwnd()));
  // The first tab stop would be "Yes", or a text that scrolls, and a
  // focused button is the one Enter presses: a question about a file that
  // failed verification starts on the template's default answer, "No", and
  // a failure on its only button, "Cancel".
  ::SetFocus(m_btnCancel.hwnd());
  ::PostMessageW(hwnd(), kAnnounceMessage, 0, 0);
  return FALSE;
}

void CVarnoxInstallerDlg::OnDpiChanged(UINT dpi) {
  m_ctlLink.FollowFont(BodyFont());
  LayOut(dpi);
}

HFONT CVarnoxInstallerDlg::BodyFont() const {
  // The language's font where the run has one: the dialog's own may still
  // be the template's Tahoma, without the script's letters.
  return reinterpret_cast<HFONT>(::SendMessageW(Item(IDC_MESSAGE_TEXT), WM_GETFONT, 0, 0));
}

void CVarnoxInstallerDlg::LayOut(UINT dpi) {
  m_ctlTitle.UseDpi(dpi, BodyFont());
  FitMessageDialog(hwnd(), {m_ctlBanner.hwnd(), m_ctlTitle.hwnd(), Item(IDC_MESSAGE_TEXT), m_ctlLink.hwnd(),
                            Item(IDC_SEPARATOR), {m_btnOK.hwnd(), m_btnCancel.hwnd()}});
  // Once the dialog has its width: the banner spans it, whatever the
  // language or the work area made of it.
  ShowPictureFilling(m_ctlBanner.hwnd(), PictureKind::kBanner, m_banner);
}

INT_PTR CVarnoxInstallerDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kAnnounceMessage:
      AnnounceAlert(hwnd());
      return TRUE;
    case WM_GETOBJECT: {
      // The dialog's message, read when it opens (as a message box's is).
      AccessibleFacts facts;
      facts.role = ROLE_SYSTEM_DIALOG;
      facts.description = toolkit::WindowText(m_ctlTitle.hwnd()) + L"\r\n" +
                          toolkit::WindowText(Item(IDC_MESSAGE_TEXT));
      const LRESULT answer = AnswerGetObject(hwnd(), wParam, lParam, facts);
      if (!answer) return FALSE;
      ::SetWindowLongPtrW(hwnd(), DWLP_MSGRESULT, answer);
      return TRUE;
    }
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) != IDM_ABOUTBOX) return FALSE;
      {
        CAboutDlg about(m_strings, look(), hwnd());
        about.DoModal();
      }
      return TRUE;
    case WM_PAINT:
      if (!::IsIconic(hwnd())) return FALSE;
      OnPaintMinimized();
      return TRUE;
    case WM_QUERYDRAGICON:
      return reinterpret_cast<INT_PTR>(m_hIcon);
    default:
      return FALSE;
  }
}

void CVarnoxInstallerDlg::OnPaintMinimized() {
  PAINTSTRUCT paint{};
  const HDC dc = ::BeginPaint(hwnd(), &paint);
  ::SendMessageW(hwnd(), WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  RECT client{};
  ::GetClientRect(hwnd(), &client);
  // Centres the icon, rounding an odd gap up: a width of 37 and an icon of 32 give 3.
  const int x = (client.right - client.left - ::GetSystemMetrics(SM_CXICON) + 1) / 2;
  const int y = (client.bottom - client.top - ::GetSystemMetrics(SM_CYICON) + 1) / 2;
  ::DrawIcon(dc, x, y, m_hIcon);
  ::EndPaint(hwnd(), &paint);
}

}  // namespace varnox::ui
