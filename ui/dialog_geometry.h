// Where the controls of the installer's windows go, given what their texts
// need, the work area of the monitor and the window's frame: plain
// arithmetic in pixels, no system calls, so that every screen and every
// translation can be tried without one. The rule all of it keeps: a window
// never leaves its work area, and its buttons never leave the window; a
// text that cannot be shown whole in the room left scrolls instead.
#pragma once

#include <vector>

namespace varnox::ui {

struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  void Offset(int dx, int dy) {
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
  }
  bool operator==(const Box&) const = default;
};

struct Extent {
  int width = 0, height = 0;
};

// What a text needs in its control's font.
class ITextMeasure {
 public:
  virtual ~ITextMeasure() = default;
  // Its width on one line (line breaks still break it).
  virtual int OneLineWidth() const = 0;
  // Its height wrapped at |width| pixels.
  virtual int HeightAt(int width) const = 0;
  // The height of one of its lines.
  virtual int LineHeight() const = 0;
};

// The message dialog: banner, bold heading, message, link line, separator
// and a row of buttons at the bottom right, as the template places them at
// the window's DPI (client coordinates), the buttons already as wide as
// their texts.
struct MessageDialogPlaces {
  Extent client;  // the template's client area
  Extent frame;   // what the window adds around it
  Extent workArea;
  Box banner, title, text, link, separator;
  Box buttons[2];
};

struct MessageDialogLayout {
  Box banner, title, text, link, separator;
  Box buttons[2];
  Extent window;  // frame included
  bool bannerShown = true;  // false: no room for it under the heading's and the message's least
  bool titleScrolls = false;  // its box is lower than its text
  bool textScrolls = false;
};

// Narrows the dialog to the work area (the texts lose width, the buttons
// keep their place at the right edge), grows the heading, the message and
// the link line to their wrapped heights and moves everything below them
// along. When
// that is taller than the work area, the buttons keep their place at the
// bottom, the texts share the room between (the heading its first line,
// or up to half of it when the message needs the rest) and scroll where
// they do not fit; the
// banner gives its room up when even a line of each would not fit beside it.
MessageDialogLayout LayOutMessageDialog(const MessageDialogPlaces& places, const ITextMeasure& heading,
                                        const ITextMeasure& message, const ITextMeasure& link);

// A dialog of labels, each either on a row with a control to its right
// (its follower, which moves along as the label widens) or alone, and other
// controls (buttons) that keep their distance to the right edge. A label
// that does not widen (one beside such a button) keeps its width, less
// what the dialog is narrowed by, and only wraps.
struct LabelPlace {
  Box label;
  const ITextMeasure* text = nullptr;
  bool hasFollower = false;
  Box follower;
  bool widens = true;
};

struct LabelDialogPlaces {
  Extent client;
  Extent frame;
  Extent workArea;
  int leastMargin = 0;  // under the lowest control, when the room is short
  std::vector<LabelPlace> labels;
  std::vector<Box> others;
};

struct LabelDialogLayout {
  std::vector<Box> labels;
  std::vector<Box> followers;  // one a label; unused where it has none
  std::vector<Box> others;
  std::vector<bool> scrolls;  // one a label: its box is lower than its text
  Extent window;
};

// Widens each label to hold its text on one line, and the dialog to hold
// them with the first label's left margin on either side; where that would
// pass the work area the dialog takes the work area's width and the labels
// wrap in what is left of their rows, growing downwards and moving what
// lies below them. A dialog then taller than the work area gives up the
// room under its lowest control down to its least margin, then the gap
// above buttons that lie under the rest, then the labels' growth (they
// scroll).
LabelDialogLayout LayOutLabelDialog(const LabelDialogPlaces& places);

// The DPI to show the splash at: |dpi| unless its picture and strip, given
// at 96 DPI, would not fit the work area with the frame; then the largest
// one at which they do (never below a quarter of 96).
unsigned SplashDpi(Extent pictureAt96, int stripAt96, Extent frame, Extent workArea, unsigned dpi);

}  // namespace varnox::ui
