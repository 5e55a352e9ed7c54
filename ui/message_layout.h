// The message dialog's layout beyond its template: the template holds at
// 100 % on any screen, but at 200 % on a small one it is wider than the
// screen, and a long message (or a long translation) needs more lines than
// the text box has. Narrows the dialog to its monitor's work area and grows
// the text box to the text's height, moving what lies below it; the
// buttons grow to their texts.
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
