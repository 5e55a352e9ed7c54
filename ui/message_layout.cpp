#include "ui/message_layout.h"

#include "toolkit/win32/dpi.h"
#include "ui/dialog_geometry.h"
#include "ui/scrolling_text.h"
#include "ui/text_fit.h"

namespace varnox::ui {

void FitMessageDialog(HWND dialog, const MessageDialogParts& parts) {
  FitButtonRow(dialog, {parts.buttons[0], parts.buttons[1]});
  RECT window{};
  RECT client{};
  ::GetWindowRect(dialog, &window);
  ::GetClientRect(dialog, &client);
  const RECT area = toolkit::WorkAreaOf(dialog);
  MessageDialogPlaces places;
  places.client = {client.right, client.bottom};
  places.frame = {(window.right - window.left) - client.right, (window.bottom - window.top) - client.bottom};
  places.workArea = {area.right - area.left, area.bottom - area.top};
  places.banner = BoxOf(dialog, parts.banner);
  places.title = BoxOf(dialog, parts.title);
  places.text = BoxOf(dialog, parts.text);
  places.link = BoxOf(dialog, parts.link);
  places.separator = BoxOf(dialog, parts.separator);
  places.buttons[0] = BoxOf(dialog, parts.buttons[0]);
  places.buttons[1] = BoxOf(dialog, parts.buttons[1]);

  const MessageDialogLayout layout = LayOutMessageDialog(places, ControlText(parts.title), ControlText(parts.text),
                                                          ControlText(parts.link));
  Move(parts.banner, RectOf(layout.banner));
  ::ShowWindow(parts.banner, layout.bannerShown ? SW_SHOWNA : SW_HIDE);
  ShowText(parts.title, RectOf(layout.title), layout.titleScrolls);
  ShowText(parts.text, RectOf(layout.text), layout.textScrolls);
  Move(parts.link, RectOf(layout.link));
  Move(parts.separator, RectOf(layout.separator));
  for (int i = 0; i < 2; ++i) Move(parts.buttons[i], RectOf(layout.buttons[i]));
  ::SetWindowPos(dialog, nullptr, 0, 0, layout.window.width, layout.window.height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace varnox::ui
