#include "ui/text_fit.h"

#include <algorithm>
#include <string>
#include <vector>

#include "toolkit/win32/dpi.h"
#include "toolkit/win32/window.h"
#include "ui/scrolling_text.h"

namespace varnox::ui {

namespace {

// The room a dialog keeps under its lowest control when the screen is short:
// the templates' own margin, 7 dialog units.
constexpr int kLeastMarginAt96 = 11;

}  // namespace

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
              DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS | (wrapWidth ? DT_WORDBREAK | DT_EDITCONTROL : 0));
  if (previous) ::SelectObject(dc, previous);
  ::ReleaseDC(control, dc);
  return {box.right - box.left, box.bottom - box.top};
}

int ControlText::LineHeight() const {
  const HDC dc = ::GetDC(m_control);
  if (!dc) return 0;
  const auto font = reinterpret_cast<HFONT>(::SendMessageW(m_control, WM_GETFONT, 0, 0));
  const HGDIOBJ previous = font ? ::SelectObject(dc, font) : nullptr;
  TEXTMETRICW metrics{};
  ::GetTextMetricsW(dc, &metrics);
  if (previous) ::SelectObject(dc, previous);
  ::ReleaseDC(m_control, dc);
  return metrics.tmHeight;
}

Box BoxOf(HWND dialog, HWND child) {
  const RECT place = PlaceOf(dialog, child);
  return {place.left, place.top, place.right, place.bottom};
}

RECT RectOf(const Box& box) { return {box.left, box.top, box.right, box.bottom}; }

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
  RECT window{};
  RECT client{};
  ::GetWindowRect(dialog, &window);
  ::GetClientRect(dialog, &client);
  const RECT area = toolkit::WorkAreaOf(dialog);
  LabelDialogPlaces places;
  places.client = {client.right, client.bottom};
  places.frame = {(window.right - window.left) - client.right, (window.bottom - window.top) - client.bottom};
  places.workArea = {area.right - area.left, area.bottom - area.top};
  places.leastMargin = toolkit::ScaleToDpi(kLeastMarginAt96, toolkit::WindowDpi(dialog));
  std::vector<ControlText> texts;
  texts.reserve(labels.size());
  for (const LabelFit& fit : labels) {
    texts.emplace_back(fit.label);
    LabelPlace place;
    place.label = BoxOf(dialog, fit.label);
    place.text = &texts.back();
    place.hasFollower = fit.follower != nullptr;
    if (fit.follower) place.follower = BoxOf(dialog, fit.follower);
    place.widens = fit.widens;
    places.labels.push_back(place);
  }
  for (HWND button : buttons) places.others.push_back(BoxOf(dialog, button));

  const LabelDialogLayout layout = LayOutLabelDialog(places);
  std::size_t i = 0;
  for (const LabelFit& fit : labels) {
    ShowText(fit.label, RectOf(layout.labels[i]), layout.scrolls[i]);
    if (fit.follower) Move(fit.follower, RectOf(layout.followers[i]));
    ++i;
  }
  i = 0;
  for (HWND button : buttons) Move(button, RectOf(layout.others[i++]));
  ::SetWindowPos(dialog, nullptr, 0, 0, layout.window.width, layout.window.height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace varnox::ui
