// CDialog: a dialog-template window, modal or modeless, with data exchange
// between members and controls.
//
// The object is stored in the window's GWLP_USERDATA at WM_INITDIALOG, so
// the one dialog procedure can reach the virtual handlers. The window never
// outlives the object: the destructor destroys a modeless window still up.
// A dialog opens centred over its parent, or on its monitor without one,
// inside the monitor's work area.
#pragma once

#include <cstdint>
#include <string>

#include "toolkit/win32/unique_handle.h"
#include "toolkit/win32/window.h"
#include "toolkit/win32/windows_api.h"

namespace varnox::toolkit {

// Moves text between controls and members; |saving| is true when the
// controls' contents go back into the members (on OK).
class DataExchange {
 public:
  DataExchange(HWND dialog, bool saving) : m_dialog(dialog), m_saving(saving) {}
  bool saving() const { return m_saving; }
  void Text(int controlId, std::wstring& value) const;
  // Binds |control| to the dialog's control |controlId| (once, when the
  // dialog is filled).
  void Control(int controlId, CWnd& control) const;

 private:
  HWND m_dialog;
  bool m_saving;
};

// How a dialog looks in the run's language: its controls in |typeface|
// (with |charset|) at the template font's size, unless empty; with
// |rightToLeft| its texts read right to left, while pictures and icons keep
// their orientation in the mirrored window (the process's default layout
// mirrors it).
struct DialogLook {
  wchar_t typeface[LF_FACESIZE] = {};
  std::uint8_t charset = 0;
  bool rightToLeft = false;
};

class CDialog {
 public:
  // |look| outlives the dialog.
  CDialog(int templateId, const DialogLook& look, HWND parent = nullptr)
      : m_templateId(templateId), m_parent(parent), m_look(look) {}
  virtual ~CDialog();
  CDialog(const CDialog&) = delete;
  CDialog& operator=(const CDialog&) = delete;

  // Runs the dialog modally; IDOK, IDCANCEL, another EndDialog result, or -1
  // when it could not be shown.
  INT_PTR DoModal();
  // Makes the dialog modeless, hidden unless its template says visible.
  bool Create();
  void EndDialog(INT_PTR result);
  HWND hwnd() const { return m_hwnd; }
  const DialogLook& look() const { return m_look; }
  HWND Item(int controlId) const { return ::GetDlgItem(m_hwnd, controlId); }

 protected:
  // Runs the data exchange into the controls; return TRUE for the default
  // focus, FALSE when the handler has set the focus itself.
  virtual BOOL OnInitDialog();
  virtual void DoDataExchange(const DataExchange&) {}
  virtual void OnOK();
  virtual void OnCancel() { EndDialog(IDCANCEL); }
  // Messages not handled above: FALSE for the system's own handling, else
  // what a dialog procedure returns for the message.
  virtual INT_PTR OnMessage(UINT, WPARAM, LPARAM) { return FALSE; }
  // The window now shows at |dpi|, already placed where the system
  // suggested: fonts, pictures and sizes made in pixels are made again.
  virtual void OnDpiChanged(UINT /*dpi*/) {}
  bool UpdateData(bool saving);

 private:
  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  // Over the parent, or in the middle of the screen without one.
  void Center();

  // The run's typeface and reading order on the dialog and its controls,
  // before the handler lays them out.
  void ApplyLanguageLook();
  // A static text of a right-to-left language, drawn as the static would
  // but in that reading order.
  void DrawRightToLeftText(const DRAWITEMSTRUCT& item);
  // The language's font made again at |dpi| and given to every control.
  void RescaleLanguageFont(UINT dpi);

  int m_templateId;
  HWND m_parent;
  const DialogLook& m_look;
  HWND m_hwnd = nullptr;
  bool m_modal = false;
  UniqueFont m_languageFont;  // the controls' font in the run's typeface; outlives them
  UINT m_languageFontDpi = 0;  // the DPI m_languageFont was made for
};

}  // namespace varnox::toolkit
