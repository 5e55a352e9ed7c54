#include "toolkit/win32/dialog.h"

#include <vector>

namespace varnox::toolkit {

void DataExchange::Text(int controlId, std::wstring& value) const {
  const HWND control = ::GetDlgItem(dialog_, controlId);
  if (!control) return;
  if (!saving_) {
    ::SetWindowTextW(control, value.c_str());
    return;
  }
  const int length = ::GetWindowTextLengthW(control);
  std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1, L'\0');
  const int copied = ::GetWindowTextW(control, buffer.data(), length + 1);
  value.assign(buffer.data(), copied > 0 ? static_cast<size_t>(copied) : 0);
}

CDialog::~CDialog() {
  if (hwnd_ && !modal_) {
    ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    ::DestroyWindow(hwnd_);
  }
}

INT_PTR CDialog::DoModal() {
  modal_ = true;
  const INT_PTR result = ::DialogBoxParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(templateId_), parent_,
                                           &CDialog::DialogProc, reinterpret_cast<LPARAM>(this));
  hwnd_ = nullptr;
  return result;
}

bool CDialog::Create() {
  modal_ = false;
  hwnd_ = ::CreateDialogParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(templateId_), parent_,
                               &CDialog::DialogProc, reinterpret_cast<LPARAM>(this));
  return hwnd_ != nullptr;
}

void CDialog::EndDialog(INT_PTR result) {
  if (hwnd_) ::EndDialog(hwnd_, result);
}

BOOL CDialog::OnInitDialog() {
  UpdateData(false);
  return TRUE;
}

void CDialog::OnOK() {
  if (UpdateData(true)) EndDialog(IDOK);
}

bool CDialog::UpdateData(bool saving) {
  DoDataExchange(DataExchange(hwnd_, saving));
  return true;
}

INT_PTR CALLBACK CDialog::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* dialog = reinterpret_cast<CDialog*>(lParam);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, lParam);
    dialog->hwnd_ = window;
    return dialog->OnInitDialog();
  }
  auto* dialog = reinterpret_cast<CDialog*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!dialog) return FALSE;
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    if (LOWORD(wParam) == IDOK) {
      dialog->OnOK();
      return TRUE;
    }
    if (LOWORD(wParam) == IDCANCEL) {
      dialog->OnCancel();
      return TRUE;
    }
  }
  return dialog->OnMessage(message, wParam, lParam);
}

}  // namespace varnox::toolkit
