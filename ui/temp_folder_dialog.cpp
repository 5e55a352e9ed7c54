/*
 * Runs the folder prompt's data exchange and initial focus. The same edit control is tied to both
 * m_strFolder and m_edit: the string carries the path, the control object gives OnInitDialog a
 * handle for focus and selection.
 */
#include "ui/temp_folder_dialog.h"

#include <utility>

#include "res/resource.h"

namespace varnox::ui {

CTempFolderDialog::CTempFolderDialog(std::wstring caption)
    : CDialog(IDD_TEMP_FOLDER), m_strCaption(std::move(caption)) {}

void CTempFolderDialog::DoDataExchange(const toolkit::DataExchange& exchange) {
  exchange.Text(IDC_TEMP_FOLDER, m_strFolder);
  exchange.Control(IDC_TEMP_FOLDER, m_edit);
}

BOOL CTempFolderDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  ::SetWindowTextW(hwnd(), m_strCaption.c_str());
  ::SetFocus(m_edit.hwnd());
  ::SendMessageW(m_edit.hwnd(), EM_SETSEL, 0, -1);
  ::SendMessageW(m_edit.hwnd(), EM_SCROLLCARET, 0, 0);
  return FALSE;  // the focus is set
}

}  // namespace varnox::ui
