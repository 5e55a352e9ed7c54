// A static text that cannot be shown whole in the room its window has:
// shown instead in a read-only edit of the same place, with a vertical
// scroll bar, that Tab reaches and the arrow and page keys scroll. The
// static stays, hidden, with its text and font; the edit takes its control
// id while it is up, so the dialog's data exchange and the ones who look
// for the text by its id find the edit.
#pragma once

#include "toolkit/win32/windows_api.h"

namespace varnox::ui {

// Places |control| (a static of |dialog|) at |place|, in the dialog's client
// coordinates, and shows its text there scrolling or as the static itself.
// May be called again, with the same static, whenever the layout changes.
void ShowText(HWND dialog, HWND control, const RECT& place, bool scrolling);

}  // namespace varnox::ui
