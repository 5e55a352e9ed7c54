// CVarnoxInstallerDlg: the installer's one message window (template 102): a
// banner, a bold first line, a body text, an optional link line, and either
// "Yes"/"No" (question mode) or only "Cancel" (error mode).
#pragma once

#include <string>

#include "cmdline/build_configuration.h"
#include "platform/shell.h"
#include "platform/string_resources.h"
#include "toolkit/win32/dialog.h"
#include "toolkit/win32/unique_handle.h"
#include "ui/accessible_control.h"
#include "ui/static_ex.h"
#include "ui/static_link.h"

namespace varnox::ui {

class CVarnoxInstallerDlg final : public toolkit::CDialog {
 public:
  enum class Mode { kQuestion, kError };

  // The dialog's result: IDOK only for "Yes"; IDCANCEL for "No", "Cancel",
  // Esc and the close box; -1 when it could not be shown.
  CVarnoxInstallerDlg(Mode mode, const platform::IStringResources& strings, platform::IShell& shell,
                      const toolkit::DialogLook& look);

  std::wstring m_strText;
  std::wstring m_strTitle;  // the error heading unless set
  std::wstring m_strLink;

 protected:
  void DoDataExchange(const toolkit::DataExchange& exchange) override;
  BOOL OnInitDialog() override;
  INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnDpiChanged(UINT dpi) override;

 private:
  HFONT BodyFont() const;
  // The bold first line's font, the banner and the fit to the screen, for
  // the window's DPI.
  void LayOut(UINT dpi);
  void OnPaintMinimized();

  const platform::IStringResources& m_strings;
  cmdline::BuildConfiguration m_config;
  HICON m_hIcon;  // shared resource icon: never destroyed
  toolkit::UniqueBitmap m_banner;  // shown by the picture control, which does not own it
  CAccessibleControl m_ctlBanner;
  CStaticEx m_ctlTitle;
  CStaticLink m_ctlLink;
  toolkit::CButton m_btnOK;
  toolkit::CButton m_btnCancel;
  bool m_bQuestion;
};

}  // namespace varnox::ui
