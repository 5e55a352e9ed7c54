#include "ui/message_layout.h"

#include <algorithm>

#include "toolkit/win32/dpi.h"
#include "ui/text_fit.h"

namespace varnox::ui {

void FitMessageDialog(HWND dialog, const MessageDialogParts& parts) {
  FitButtonRow(dialog, {parts.buttons[0], parts.buttons[1]});
  RECT window{};
  RECT client{};
  ::GetWindowRect(dialog, &window);
  ::GetClientRect(dialog, &client);
  const RECT area = toolkit::WorkAreaOf(dialog);
  const int frameWidth = (window.right - window.left) - client.right;
  const int frameHeight = (window.bottom - window.top) - client.bottom;

  // Narrower by what does not fit: the texts lose width, the buttons keep
  // their place at the right edge.
  const int narrower = std::max<int>(0, client.right - ((area.right - area.left) - frameWidth));
  // Taller by what the wrapped text needs beyond its box.
  RECT text = PlaceOf(dialog, parts.text);
  text.right -= narrower;
  const int taller = std::max<int>(0, TextExtent(parts.text, text.right - text.left).cy - (text.bottom - text.top));
  if (narrower == 0 && taller == 0) return;

  text.bottom += taller;
  Move(parts.text, text);
  for (HWND spanning : {parts.banner, parts.separator}) {
    RECT place = PlaceOf(dialog, spanning);
    place.right = client.right - narrower;
    if (spanning == parts.separator) ::OffsetRect(&place, 0, taller);
    Move(spanning, place);
  }
  for (HWND line : {parts.title, parts.link}) {
    RECT place = PlaceOf(dialog, line);
    place.right -= narrower;
    if (line == parts.link) ::OffsetRect(&place, 0, taller);
    Move(line, place);
  }
  for (HWND button : parts.buttons) {
    RECT place = PlaceOf(dialog, button);
    ::OffsetRect(&place, -narrower, taller);
    Move(button, place);
  }
  const int width = client.right - narrower + frameWidth;
  const int height = std::min<int>(client.bottom + taller + frameHeight, area.bottom - area.top);
  ::SetWindowPos(dialog, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace varnox::ui
