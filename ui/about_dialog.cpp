/*
 * Fills the about box when it opens: the caption and version line come from the string resources
 * and the build's version numbers, the notice from a constant.
 */
#include "ui/about_dialog.h"

#include "build_settings.h"
#include "cmdline/build_configuration.h"
#include "res/resource.h"
#include "report/about_texts.h"

namespace varnox::ui {

namespace {

constexpr wchar_t kNoticeLine[] = L"Copyright \u00A9 2026 Varnox. All rights reserved.";

}  // namespace

// Only a reference is kept, so the strings must outlive the dialog.
CAboutDlg::CAboutDlg(const platform::IStringResources& strings, HWND owner)
    : CDialog(IDD_ABOUTBOX, owner), m_strings(strings) {}

BOOL CAboutDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  const cmdline::BuildConfiguration config(m_strings);
  ::SetWindowTextW(hwnd(), report::AboutCaption(config).c_str());
  // A line for which Item gives no window is skipped, and the dialog still opens.
  if (const HWND versionLine = Item(IDC_VERSION_LINE)) {
    const report::ProductVersion version{VARNOX_VERSION_MAJOR, VARNOX_VERSION_MINOR, VARNOX_VERSION_PATCH,
                                 VARNOX_VERSION_BUILD};
    ::SetWindowTextW(versionLine, report::VersionLine(config, version).c_str());
  }
  if (const HWND noticeLine = Item(IDC_NOTICE_LINE)) ::SetWindowTextW(noticeLine, kNoticeLine);
  return TRUE;
}

}  // namespace varnox::ui
