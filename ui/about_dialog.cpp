#include "ui/about_dialog.h"

#include <oleacc.h>

#include "build_settings.h"
#include "cmdline/build_configuration.h"
#include "res/resource.h"
#include "res/string_table.h"
#include "ui/dialog_texts.h"
#include "ui/text_fit.h"
#include "report/about_texts.h"

namespace varnox::ui {

CAboutDlg::CAboutDlg(const platform::IStringResources& strings, const toolkit::DialogLook& look, HWND owner)
    : CDialog(IDD_ABOUTBOX, look, owner), m_strings(strings) {}

BOOL CAboutDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  const cmdline::BuildConfiguration config(m_strings);
  ::SetWindowTextW(hwnd(), report::AboutCaption(config).c_str());
  if (const HWND versionLine = Item(IDC_VERSION_LINE)) {
    const report::ProductVersion version{VARNOX_VERSION_MAJOR, VARNOX_VERSION_MINOR, VARNOX_VERSION_PATCH,
                                 VARNOX_VERSION_BUILD};
    ::SetWindowTextW(versionLine, report::VersionLine(config, version).c_str());
  }
  static constexpr ItemText kTexts[] = {{IDC_NOTICE_LINE, IDS_UI_ABOUT_NOTICE}, {IDOK, IDS_UI_OK}};
  SetItemTexts(hwnd(), m_strings, kTexts);
  // The icon is decoration: a picture without a name, passed by.
  for (HWND child = ::GetWindow(hwnd(), GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    if ((::GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON && m_ctlIcon.SubclassWindow(child)) {
      m_ctlIcon.m_facts.role = ROLE_SYSTEM_GRAPHIC;
      m_ctlIcon.m_facts.named = true;
    }
  }
  const HWND ok = Item(IDOK);
  FitButtonRow(hwnd(), {ok});
  // The version line wraps beside the button; the notice line widens.
  FitLabels(hwnd(), {{Item(IDC_VERSION_LINE), nullptr, false}, {Item(IDC_NOTICE_LINE), nullptr}}, {ok});
  // On the button: a notice line that scrolls is a tab stop before it.
  ::SetFocus(ok);
  return FALSE;
}

}  // namespace varnox::ui
