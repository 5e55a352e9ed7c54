#include "ui/temp_folder_dialog.h"

#include <utility>

#include "res/resource.h"
#include "res/string_table.h"
#include "ui/dialog_texts.h"
#include "ui/text_fit.h"

namespace varnox::ui {

CTempFolderDialog::CTempFolderDialog(std::wstring caption, const platform::IStringResources& strings,
                                     const toolkit::DialogLook& look)
    : CDialog(IDD_TEMP_FOLDER, look), m_strCaption(std::move(caption)), m_strings(strings) {}

void CTempFolderDialog::DoDataExchange(const toolkit::DataExchange& exchange) {
  exchange.Text(IDC_TEMP_FOLDER, m_strFolder);
  exchange.Control(IDC_TEMP_FOLDER, m_edit);
}

BOOL CTempFolderDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  ::SetWindowTextW(hwnd(), m_strCaption.c_str());
  static constexpr ItemText kTexts[] = {{IDOK, IDS_UI_OK},
                                        {IDCANCEL, IDS_UI_CANCEL},
                                        {IDC_TEMP_FOLDER_LABEL, IDS_UI_TEMP_FOLDER_LABEL},
                                        {IDC_TEMP_FOLDER_EXAMPLE, IDS_UI_TEMP_FOLDER_EXAMPLE}};
  SetItemTexts(hwnd(), m_strings, kTexts);
  // A drive and folder read left to right in any language.
  ::SetWindowLongW(m_edit.hwnd(), GWL_EXSTYLE, ::GetWindowLongW(m_edit.hwnd(), GWL_EXSTYLE) & ~WS_EX_RTLREADING);
  const HWND ok = Item(IDOK);
  const HWND cancel = Item(IDCANCEL);
  FitButtonRow(hwnd(), {ok, cancel});
  FitLabels(hwnd(), {{Item(IDC_TEMP_FOLDER_LABEL), m_edit.hwnd()}, {Item(IDC_TEMP_FOLDER_EXAMPLE), nullptr}},
            {ok, cancel});
  ::SetFocus(m_edit.hwnd());
  ::SendMessageW(m_edit.hwnd(), EM_SETSEL, 0, -1);
  ::SendMessageW(m_edit.hwnd(), EM_SCROLLCARET, 0, 0);
  return FALSE;  // the focus is set
}

}  // namespace varnox::ui
