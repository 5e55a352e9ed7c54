// The message dialog's layout beyond its template: the template holds at
// 100 % on any screen, but at 200 % on a small one it is wider than the
// screen, and a long message, heading or translation needs more lines than
// its box has. Narrows the dialog to its monitor's work area, grows the
// heading and the text box to their texts' heights, moving what lies below
// them, and keeps the whole inside the work area: what does not fit there
// scrolls, the buttons stay in sight (LayOutMessageDialog); the buttons
// grow to their texts.
#pragma once

#include "toolkit/win32/windows_api.h"

namespace varnox::ui {

struct MessageDialogParts {
  HWND banner;
  HWND title;
  HWND text;
  HWND link;
  HWND separator;
  HWND buttons[2];
};

void FitMessageDialog(HWND dialog, const MessageDialogParts& parts);

}  // namespace varnox::ui
