// A static text that cannot be shown whole in the room its window has:
// the static itself then scrolls. It draws its text as a static does, moved
// up by how far it is scrolled, shows a vertical scroll bar, is a tab stop,
// and scrolls with the bar, the arrow, page, Home and End keys and the
// wheel. Its id, class and text stay: the dialog's data exchange and the
// ones who read the text by its id see no change. A window procedure of its
// own over whatever the control has (a control object's too), until the
// control is destroyed. (A read-only edit would do the same, but lays out a
// text of a hundred thousand characters for a minute.)
#pragma once

#include "toolkit/win32/windows_api.h"

namespace varnox::ui {

// Places |control| (a static text of a dialog) at |place|, in the dialog's
// client coordinates, scrolling or as a plain static. May be called again
// whenever the layout changes.
void ShowText(HWND control, const RECT& place, bool scrolling);

}  // namespace varnox::ui
