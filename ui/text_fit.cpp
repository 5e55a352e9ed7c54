#include "ui/text_fit.h"

#include <algorithm>
#include <string>

#include "toolkit/win32/dpi.h"
#include "toolkit/win32/window.h"

namespace varnox::ui {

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

SIZE TextExtent(HWND control, int wrapWidth) {
  const std::wstring text = toolkit::WindowText(control);
  const HDC dc = ::GetDC(control);
  if (!dc) return {};
  const auto font = reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0));
  const HGDIOBJ previous = font ? ::SelectObject(dc, font) : nullptr;
  RECT box{0, 0, wrapWidth, 0};
  ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box,
              DT_CALCRECT | DT_NOPREFIX | (wrapWidth ? DT_WORDBREAK | DT_EDITCONTROL : DT_SINGLELINE));
  if (previous) ::SelectObject(dc, previous);
  ::ReleaseDC(control, dc);
  return {box.right - box.left, box.bottom - box.top};
}

int WidenToText(HWND dialog, HWND control, int margin, bool keepRight) {
  RECT place = PlaceOf(dialog, control);
  const int wider = TextExtent(control, 0).cx + 2 * margin - (place.right - place.left);
  if (wider <= 0) return 0;
  (keepRight ? place.left : place.right) += keepRight ? -wider : wider;
  Move(control, place);
  return wider;
}

void FitButtonRow(HWND dialog, std::initializer_list<HWND> buttons) {
  const int margin = toolkit::ScaleToDpi(6, toolkit::WindowDpi(dialog));
  int shift = 0;  // what the buttons to the right grew by
  for (auto button = std::rbegin(buttons); button != std::rend(buttons); ++button) {
    RECT place = PlaceOf(dialog, *button);
    ::OffsetRect(&place, -shift, 0);
    Move(*button, place);
    shift += WidenToText(dialog, *button, margin, true);
  }
}

void FitLabels(HWND dialog, std::initializer_list<LabelFit> labels, std::initializer_list<HWND> buttons) {
  int right = 0;
  for (const LabelFit& fit : labels) {
    const int wider = WidenToText(dialog, fit.label, 0, false);
    right = std::max<int>(right, PlaceOf(dialog, fit.label).right);
    if (!fit.follower) continue;
    RECT place = PlaceOf(dialog, fit.follower);
    ::OffsetRect(&place, wider, 0);
    Move(fit.follower, place);
    right = std::max<int>(right, place.right);
  }
  RECT client{};
  ::GetClientRect(dialog, &client);
  const int wider = right + PlaceOf(dialog, labels.begin()->label).left - client.right;
  if (wider <= 0) return;
  for (HWND button : buttons) {
    RECT place = PlaceOf(dialog, button);
    ::OffsetRect(&place, wider, 0);
    Move(button, place);
  }
  RECT window{};
  ::GetWindowRect(dialog, &window);
  ::SetWindowPos(dialog, nullptr, 0, 0, window.right - window.left + wider, window.bottom - window.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace varnox::ui
