#include "ui/message_layout.h"

#include <algorithm>
#include <string>

#include "toolkit/win32/dpi.h"
#include "toolkit/win32/window.h"

namespace varnox::ui {

namespace {

// A child's rectangle in the dialog's client coordinates.
RECT PlaceOf(HWND dialog, HWND child) {
  RECT place{};
  ::GetWindowRect(child, &place);
  ::MapWindowPoints(HWND_DESKTOP, dialog, reinterpret_cast<POINT*>(&place), 2);
  return place;
}

void Move(HWND child, const RECT& place) {
  ::SetWindowPos(child, nullptr, place.left, place.top, place.right - place.left, place.bottom - place.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// How tall |control|'s text is when wrapped at |width| pixels.
int WrappedTextHeight(HWND control, int width) {
  const std::wstring text = toolkit::WindowText(control);
  const HDC dc = ::GetDC(control);
  if (!dc) return 0;
  const auto font = reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0));
  const HGDIOBJ previous = font ? ::SelectObject(dc, font) : nullptr;
  RECT box{0, 0, width, 0};
  ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box,
              DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX);
  if (previous) ::SelectObject(dc, previous);
  ::ReleaseDC(control, dc);
  return box.bottom - box.top;
}

}  // namespace

void FitMessageDialog(HWND dialog, const MessageDialogParts& parts) {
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
  const int taller = std::max<int>(0, WrappedTextHeight(parts.text, text.right - text.left) - (text.bottom - text.top));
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
