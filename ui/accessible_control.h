// What a screen reader is told about our own controls. The system's proxy
// object for a window (oleacc's CreateStdAccessibleObject) already answers
// its name, place, state and children; a control that is more than the
// proxy knows (a static that works as a link, a picture, a progress bar
// under a system that reports no role) answers WM_GETOBJECT with the proxy
// wrapped, the facts below put in place of the proxy's. oleacc.dll is
// loaded from the system folder at the first question, so a run that no
// assistive tool looks at never loads it.
#pragma once

#include <string>

#include "toolkit/win32/window.h"
#include "toolkit/win32/windows_api.h"

namespace varnox::ui {

struct AccessibleFacts {
  long role = 0;        // ROLE_SYSTEM_…; 0: the proxy's own
  bool named = false;   // true: |name| in place of the proxy's (the window text)
  std::wstring name;
  std::wstring value;          // empty: the proxy's
  std::wstring description;    // empty: the proxy's
  std::wstring defaultAction;  // empty: the proxy's
  long stateAdded = 0;         // STATE_SYSTEM_… bits added to the proxy's
  // What the default action does: this message posted to the window.
  UINT actionMessage = 0;
  WPARAM actionWParam = 0;
};

// The answer to WM_GETOBJECT(|wParam|, |lParam|) for |window|'s client
// object with |facts|; 0 (ask the control's own procedure) for any other
// object, or when oleacc cannot be had.
LRESULT AnswerGetObject(HWND window, WPARAM wParam, LPARAM lParam, const AccessibleFacts& facts);

// A control of no behaviour of its own that tells a screen reader |m_facts|.
class CAccessibleControl final : public toolkit::CWnd {
 public:
  AccessibleFacts m_facts;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// Tells a screen reader that |window| has opened with something to say (a
// message box's way): its description is read.
void AnnounceAlert(HWND window);

}  // namespace varnox::ui
