// CTempFolderDialog: asks for another place for the temporary folder when
// the configured one cannot be used (template 146). It opens with the
// current folder selected, so typing replaces it; whatever is entered on OK,
// an empty text too, is handed back unchanged.
#pragma once

#include <string>

#include "platform/string_resources.h"
#include "toolkit/win32/dialog.h"

namespace varnox::ui {

class CTempFolderDialog final : public toolkit::CDialog {
 public:
  CTempFolderDialog(std::wstring caption, const platform::IStringResources& strings,
                    const toolkit::DialogLook& look);

  std::wstring m_strCaption;
  std::wstring m_strFolder;

 protected:
  void DoDataExchange(const toolkit::DataExchange& exchange) override;
  BOOL OnInitDialog() override;

 private:
  const platform::IStringResources& m_strings;
  toolkit::CEdit m_edit;
};

}  // namespace varnox::ui
