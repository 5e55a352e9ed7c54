// Controls grown to hold their texts: a translation may run longer than
// the English the templates were laid out for (German and Russian do), and
// a script without the template font's glyphs draws in a wider one.
#pragma once

#include <initializer_list>

#include "toolkit/win32/windows_api.h"
#include "ui/dialog_geometry.h"

namespace varnox::ui {

// A child's rectangle in the dialog's client coordinates.
RECT PlaceOf(HWND dialog, HWND child);
void Move(HWND child, const RECT& place);

// The size of |control|'s text in its font, as a static draws it (tabs
// expanded, a word longer than the line broken): broken only at its line
// breaks when |wrapWidth| is 0, else wrapped at that many pixels.
SIZE TextExtent(HWND control, int wrapWidth);

// The measure of |control|'s text for the layouts of dialog_geometry.h.
class ControlText final : public ITextMeasure {
 public:
  explicit ControlText(HWND control) : m_control(control) {}
  int OneLineWidth() const override { return TextExtent(m_control, 0).cx; }
  int HeightAt(int width) const override { return TextExtent(m_control, width > 0 ? width : 1).cy; }
  int LineHeight() const override;

 private:
  HWND m_control;
};

// A child's place as the layouts see it, and back.
Box BoxOf(HWND dialog, HWND child);
RECT RectOf(const Box& box);

// Widens |control| to hold its text on one line with |margin| pixels on
// either side, to the left when |keepRight| (a button at the right edge),
// else to the right. The pixels it grew by.
int WidenToText(HWND dialog, HWND control, int margin, bool keepRight);

// The buttons of a row at the dialog's right edge, left to right, each
// widened to its text while the row keeps its right end.
void FitButtonRow(HWND dialog, std::initializer_list<HWND> buttons);

// Labels widened to their texts (one line each), each moving |follower|
// (the control to its right, or null) along; then the dialog widened to
// hold them with the first label's left margin, moving |buttons| (at its
// right edge) along. Never past the work area: there the labels wrap,
// growing the dialog downwards, and scroll when even that has no room
// (LayOutLabelDialog).
struct LabelFit {
  HWND label;
  HWND follower;
  bool widens = true;  // false: keeps its width and wraps (beside a button)
};
void FitLabels(HWND dialog, std::initializer_list<LabelFit> labels, std::initializer_list<HWND> buttons);

}  // namespace varnox::ui
