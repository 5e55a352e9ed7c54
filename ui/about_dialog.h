// CAboutDlg: the product's name, the installer's version and a notice line
// (template 100), reached from the message dialog's system menu.
#pragma once

#include "platform/string_resources.h"
#include "toolkit/win32/dialog.h"
#include "ui/accessible_control.h"

namespace varnox::ui {

class CAboutDlg final : public toolkit::CDialog {
 public:
  CAboutDlg(const platform::IStringResources& strings, const toolkit::DialogLook& look, HWND owner);

 protected:
  BOOL OnInitDialog() override;

 private:
  const platform::IStringResources& m_strings;
  CAccessibleControl m_ctlIcon;
};

}  // namespace varnox::ui
