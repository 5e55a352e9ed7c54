// Where the windows' controls go for texts of every length, on a 1280 x 800
// screen at 100, 200 and 500 %: measured by a fake font whose letters all
// have one width, so that a text's lines can be counted by hand.
#include <gtest/gtest.h>

#include <string>

#include "ui/dialog_geometry.h"

namespace varnox::ui {
namespace {

// A text of a font whose characters are all |charWidth| wide and whose lines
// are |lineHeight| high, wrapped anywhere (as a static breaks a word longer
// than its line).
class FakeText final : public ITextMeasure {
 public:
  FakeText(std::wstring text, int charWidth, int lineHeight)
      : m_text(std::move(text)), m_charWidth(charWidth), m_lineHeight(lineHeight) {}
  // The width is that of the widest stretch between line breaks, not of the whole text: sixty
  // times "L\n" at 7 px a letter is 7 px wide.
  int OneLineWidth() const override {
    int widest = 0;
    ForEachLine([&](int length) { widest = std::max(widest, length * m_charWidth); });
    return widest;
  }
  // Rounds the number of lines up, with at least one for an empty stretch, and puts at least one
  // character on a line so that a width below |m_charWidth| does not lead to a division by zero.
  // 119 characters of 7 px in 400 px: 57 a line, 3 lines, 39 px at a line height of 13.
  int HeightAt(int width) const override {
    const int perLine = std::max(1, width / m_charWidth);
    int lines = 0;
    ForEachLine([&](int length) { lines += std::max(1, (length + perLine - 1) / perLine); });
    return lines * m_lineHeight;
  }
  int LineHeight() const override { return m_lineHeight; }

 private:
  // Calls |visit| with the length of each stretch between line breaks. A text that ends in a break
  // yields a last stretch of length 0, and an empty text yields just that one, so there is always
  // one stretch more than there are breaks.
  template <typename Visit>
  void ForEachLine(Visit visit) const {
    std::size_t start = 0;
    for (;;) {
      const std::size_t end = m_text.find(L'\n', start);
      visit(static_cast<int>((end == std::wstring::npos ? m_text.size() : end) - start));
      if (end == std::wstring::npos) return;
      start = end + 1;
    }
  }

  std::wstring m_text;
  int m_charWidth;
  int m_lineHeight;
};

constexpr Extent kScreen{1280, 800};

// Adding 48, half of 96, rounds to the nearest pixel: 425 at 287 DPI is 1270.57 and gives 1271.
int Scaled(int at96, unsigned dpi) { return static_cast<int>((at96 * static_cast<long>(dpi) + 48) / 96); }

// A template's rectangle in dialog units at |dpi|, as Tahoma 8 makes them
// (1.625 pixels a unit at 96 DPI either way).
Box Units(int x, int y, int width, int height, unsigned dpi) {
  // Truncates where Scaled() rounds. Edges are converted, not sizes, so boxes that touch in units
  // touch in pixels; a button from 296 to 346 units runs from 481 to 562 px at 96 DPI.
  auto px = [dpi](int units) { return static_cast<int>(units * 1.625 * dpi / 96); };
  return {px(x), px(y), px(x + width), px(y + height)};
}

// The message dialog's template (res/VarnoxInstaller.rc) at |dpi|.
MessageDialogPlaces MessagePlaces(unsigned dpi) {
  MessageDialogPlaces places;
  // 666 by 276 px at 96 DPI, which fits the screen, but 3331 by 1381 px at 480 DPI, which does
  // not, so there the layout has to shrink the template.
  const Box client = Units(0, 0, 410, 170, dpi);
  places.client = {client.width(), client.height()};
  places.frame = {Scaled(6, dpi), Scaled(26, dpi)};
  places.workArea = kScreen;
  places.banner = Units(0, 0, 410, 48, dpi);
  places.title = Units(14, 59, 381, 12, dpi);
  places.text = Units(14, 73, 392, 47, dpi);
  places.separator = Units(0, 141, 410, 1, dpi);
  places.buttons[0] = Units(296, 147, 50, 16, dpi);
  places.buttons[1] = Units(353, 147, 50, 16, dpi);
  places.link = Units(14, 121, 386, 12, dpi);
  return places;
}

std::wstring Repeated(const std::wstring& part, int times) {
  std::wstring text;
  for (int i = 0; i < times; ++i) text += part;
  return text;
}

const std::wstring kShortHeading = L"Error";
const std::wstring kGermanQuestion =  // 190 characters
    L"Die Überprüfung der digitalen Signatur von Quelby ist fehlgeschlagen, die Datei könnte verändert "
    L"worden sein oder beschädigt sein. Möchten Sie trotzdem mit der Installation fortfahren?";
// 981 lines: 980 empty ones and the question. At 14 px a line that is 13,734 px, far beyond the
// screen at any width.
const std::wstring kManyLines = Repeated(L"\n", 980) + L"Continue?";
const std::wstring kShortMessage = L"Quelby requires .NET 3.5 SP 1. Please download from the Microsoft Download Center.";
const std::wstring kUsage = L"Command line '" + Repeated(L"x", 27499) + L"' incorrect.";
const std::wstring kLink = L"https://dotnet.microsoft.com/download/dotnet-framework/net35-sp1";
const std::wstring kArabicQuestion = Repeated(L"فشل التحقق من Quelby. هل تريد المتابعة؟ ", 24);

TEST(DialogGeometry, TheMessageDialogKeepsItsButtonsAndItsTextsOnTheScreen) {
  // The three flags are the expected outcome: which of the two texts has to scroll and whether the
  // banner keeps its place. At 480 DPI the frame takes 130 of the screen's 800 px and the banner
  // would take 390 of the other 670; the cases at that size expect it to be hidden.
  struct Case {
    const char* name;
    unsigned dpi;
    std::wstring heading;
    std::wstring message;
    bool titleScrolls;
    bool textScrolls;
    bool bannerShown;
  };
  const Case cases[] = {
      {"short", 96, kShortHeading, kShortMessage, false, false, true},
      {"long heading", 96, kGermanQuestion, kShortMessage, false, false, true},
      {"right-to-left heading", 96, kArabicQuestion, kShortMessage, false, false, true},
      {"many line breaks", 96, kManyLines, kShortMessage, true, false, true},
      {"huge message", 96, kShortHeading, kUsage, false, true, true},
      {"both huge", 96, kManyLines, kUsage, true, true, true},
      {"short at 200 %", 192, kShortHeading, kShortMessage, false, false, true},
      {"long heading at 200 %", 192, kGermanQuestion, kShortMessage, false, false, true},
      {"huge message at 200 %", 192, kShortHeading, kUsage, false, true, true},
      {"short at 500 %", 480, kShortHeading, kShortMessage, false, true, false},
      {"long heading at 500 %", 480, kGermanQuestion, kShortMessage, true, true, false},
      {"huge message at 500 %", 480, kShortHeading, kUsage, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int charWidth = Scaled(6, c.dpi);
    const FakeText heading(c.heading, Scaled(8, c.dpi), Scaled(14, c.dpi));
    const FakeText message(c.message, charWidth, Scaled(13, c.dpi));
    const FakeText link(kLink, charWidth, Scaled(13, c.dpi));
    const MessageDialogPlaces places = MessagePlaces(c.dpi);
    const MessageDialogLayout layout = LayOutMessageDialog(places, heading, message, link);
    const Extent client{layout.window.width - places.frame.width, layout.window.height - places.frame.height};

    EXPECT_LE(layout.window.width, kScreen.width);
    EXPECT_LE(layout.window.height, kScreen.height);
    // Buttons may move but keep the template's height and stay inside the client area below the
    // separator, whatever the texts need.
    for (const Box& button : layout.buttons) {
      EXPECT_GE(button.left, 0);
      EXPECT_LE(button.right, client.width);
      EXPECT_GE(button.top, layout.separator.bottom);
      EXPECT_LE(button.bottom, client.height);
      EXPECT_EQ(button.height(), places.buttons[0].height());
    }
    // Together these fix the order from top to bottom: banner, heading, message, link, separator.
    // They hold for a hidden banner too, whose box must not reach into the heading.
    EXPECT_LE(layout.banner.bottom, layout.title.top);
    EXPECT_LE(layout.title.bottom, layout.text.top) << "the heading runs into the message";
    EXPECT_LE(layout.text.bottom, layout.link.top);
    EXPECT_LE(layout.link.bottom, layout.separator.top);
    // Whole unless a 500 % screen leaves no room.
    EXPECT_GE(layout.link.height(), c.bannerShown ? link.HeightAt(layout.link.width()) : places.link.height())
        << "the link line is cut";
    EXPECT_LE(layout.text.right, client.width);
    EXPECT_EQ(layout.titleScrolls, c.titleScrolls);
    EXPECT_EQ(layout.textScrolls, c.textScrolls);
    EXPECT_EQ(layout.bannerShown, c.bannerShown);
    // What does not scroll is shown whole; what does keeps a line at least.
    const int headingNeed = heading.HeightAt(layout.title.width());
    const int messageNeed = message.HeightAt(layout.text.width());
    if (c.titleScrolls) {
      EXPECT_GE(layout.title.height(), heading.LineHeight());
    } else {
      EXPECT_GE(layout.title.height(), headingNeed);
    }
    if (c.textScrolls) {
      EXPECT_GE(layout.text.height(), message.LineHeight());
      EXPECT_EQ(layout.text.height() % message.LineHeight(), 0) << "a half line at the foot";
    } else {
      EXPECT_GE(layout.text.height(), messageNeed);
    }
    if (!c.titleScrolls && !c.textScrolls && c.bannerShown) {
      // Nothing gave up room: the template's own gaps, only grown.
      EXPECT_GE(client.height, places.client.height);
      EXPECT_EQ(layout.text.top - layout.title.bottom, places.text.top - places.title.bottom);
    }
  }
}

// Every text fits its template box on one line: the message has 82 characters of 6 px, 492 px in a
// box of 637. There is no call for growth, so the boxes are compared for equality and not just for
// order.
TEST(DialogGeometry, AMessageThatFitsLeavesTheTemplateAsItIs) {
  const FakeText heading(kShortHeading, 8, 14);
  const FakeText message(kShortMessage, 6, 13);
  const FakeText link(kLink, 6, 13);
  const MessageDialogPlaces places = MessagePlaces(96);
  const MessageDialogLayout layout = LayOutMessageDialog(places, heading, message, link);
  EXPECT_EQ(layout.window.width, places.client.width + places.frame.width);
  EXPECT_EQ(layout.window.height, places.client.height + places.frame.height);
  EXPECT_EQ(layout.title, places.title);
  EXPECT_EQ(layout.text, places.text);
  EXPECT_EQ(layout.buttons[1], places.buttons[1]);
}

// The temporary-folder prompt's template (MS Shell Dlg 8: 1.5 by 1.625
// pixels a unit at 96 DPI) at |dpi|, its label and example measured by
// |label| and |example|.
LabelDialogPlaces PromptPlaces(unsigned dpi, const ITextMeasure& label, const ITextMeasure& example) {
  auto units = [dpi](int x, int y, int width, int height) {
    auto px = [dpi](double count, double perUnit) { return static_cast<int>(count * perUnit * dpi / 96); };
    return Box{px(x, 1.5), px(y, 1.625), px(x + width, 1.5), px(y + height, 1.625)};
  };
  LabelDialogPlaces places;
  const Box client = units(0, 0, 318, 76);
  places.client = {client.width(), client.height()};
  places.frame = {Scaled(6, dpi), Scaled(26, dpi)};
  places.workArea = kScreen;
  places.leastMargin = Scaled(11, dpi);
  // The entry keeps the address of |label|, and the next that of |example|, so both measures have
  // to outlive the returned places. The first label is followed by the edit box, which starts 1 px
  // to its right at 96 DPI; the second has no follower.
  places.labels.push_back({units(17, 17, 127, 8), &label, true, units(145, 15, 80, 14)});
  places.labels.push_back({units(17, 27, 26, 8), &example, false, {}});
  places.others = {units(205, 55, 50, 14), units(261, 55, 50, 14)};
  return places;
}

TEST(DialogGeometry, LabelsWrapInsteadOfWideningPastTheScreen) {
  const std::wstring german119 =
      L"Geben Sie den Laufwerkbuchstaben für den temporären Ordner ein, in dem die Installationsdateien "
      L"entpackt werden sollen:";
  // Guards the arithmetic below: a compiler that read this source in the wrong encoding could turn
  // each umlaut into two characters.
  ASSERT_EQ(german119.size(), 119u);
  struct Case {
    const char* name;
    unsigned dpi;
    std::wstring label;
    bool wraps;
    bool scrolls;
  };
  // The German text is 119 * 7 = 833 px wide at 96 DPI and fits the screen on one line; at 192 DPI
  // it is 1666 px and has to wrap. Sixty breaks make 61 lines of 13 px, 793 px against the 774
  // that the frame leaves, so that label scrolls.
  const Case cases[] = {
      {"English", 96, L"Enter drive letter for temporary folder:", false, false},
      {"German", 96, german119, false, false},
      {"German at 200 %", 192, german119, true, false},
      // A third of a narrow row: four lines that the screen has no room for.
      {"English at 500 %", 480, L"Enter drive letter for temporary folder:", true, true},
      {"German at 500 %", 480, german119, true, true},
      {"some line breaks", 96, Repeated(L"Laufwerk\n", 13), true, false},
      {"many line breaks", 96, Repeated(L"L\n", 60), true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FakeText label(c.label, Scaled(7, c.dpi), Scaled(13, c.dpi));
    const FakeText example(L"(z. B. C:)", Scaled(7, c.dpi), Scaled(13, c.dpi));
    const LabelDialogPlaces places = PromptPlaces(c.dpi, label, example);
    const LabelDialogLayout layout = LayOutLabelDialog(places);
    const Extent client{layout.window.width - places.frame.width, layout.window.height - places.frame.height};

    EXPECT_LE(layout.window.width, kScreen.width);
    EXPECT_LE(layout.window.height, kScreen.height);
    const Box& row = layout.labels[0];
    const Box& edit = layout.followers[0];
    EXPECT_LE(row.right, edit.left) << "the label runs into the edit box";
    EXPECT_LE(edit.right, client.width);
    EXPECT_EQ(edit.width(), places.labels[0].follower.width());
    EXPECT_LE(row.bottom, layout.labels[1].top) << "the label runs into the example";
    for (const Box& button : layout.others) {
      EXPECT_GE(button.left, 0);
      EXPECT_LE(button.right, client.width);
      EXPECT_GE(button.top, layout.labels[1].bottom);
      EXPECT_LE(button.bottom, client.height);
    }
    // Wrapping shows as a label higher than its template box, whether the extra lines come from
    // breaks in the text or from its width.
    EXPECT_EQ(row.height() > places.labels[0].label.height(), c.wraps);
    EXPECT_EQ(layout.scrolls[0], c.scrolls);
    if (!c.scrolls) {
      EXPECT_GE(row.height(), label.HeightAt(row.width()));
    }
    if (!c.wraps) {
      EXPECT_GE(row.width(), label.OneLineWidth());
    }
  }
}

TEST(DialogGeometry, TheAboutBoxFitsItsLinesBesideAndUnderItsButton) {
  for (const unsigned dpi : {96u, 192u, 480u}) {
    SCOPED_TRACE(std::to_string(dpi) + " DPI");
    const Box client = Units(0, 0, 235, 92, dpi);
    const FakeText version(L"Quelby Version 3.4.0.2907", Scaled(6, dpi), Scaled(13, dpi));
    const FakeText notice(Repeated(L"Copyright ", 12), Scaled(6, dpi), Scaled(13, dpi));  // 120 characters
    LabelDialogPlaces places;
    places.client = {client.width(), client.height()};
    places.frame = {Scaled(6, dpi), Scaled(26, dpi)};
    places.workArea = kScreen;
    places.leastMargin = Scaled(11, dpi);
    // The version line and the button share rows, 10 to 37 and 7 to 23 units, so they have to be
    // kept apart sideways; the notice lies under both. At 480 DPI the template's version box would
    // end at 1291 px, past the screen's 1280, before the button even starts.
    places.labels.push_back({Units(40, 10, 119, 27, dpi), &version, false, {}, false});
    places.labels.push_back({Units(37, 56, 191, 8, dpi), &notice, false, {}, true});
    places.others = {Units(178, 7, 50, 16, dpi)};
    const LabelDialogLayout layout = LayOutLabelDialog(places);
    const Extent inside{layout.window.width - places.frame.width, layout.window.height - places.frame.height};
    EXPECT_LE(layout.window.width, kScreen.width);
    EXPECT_LE(layout.window.height, kScreen.height);
    EXPECT_LE(layout.labels[0].right, layout.others[0].left) << "the version line runs under the button";
    EXPECT_LE(layout.others[0].right, inside.width);
    EXPECT_LE(layout.labels[0].bottom, layout.labels[1].top);
    EXPECT_LE(layout.labels[1].right, inside.width);
    EXPECT_FALSE(layout.scrolls[0]);
    EXPECT_GE(layout.labels[0].height(), version.HeightAt(layout.labels[0].width()));
  }
}

TEST(DialogGeometry, TheSplashIsShownSmallerOnlyWhereItWouldNotFit) {
  // The window tested is the picture with 24 px of extra height, both scaled, and 4 px each way
  // that are not scaled. At 192 DPI that is 854 by 468 px, so the DPI has to come back unchanged.
  const Extent picture{425, 208};
  EXPECT_EQ(SplashDpi(picture, 24, {4, 4}, kScreen, 96), 96u);
  EXPECT_EQ(SplashDpi(picture, 24, {4, 4}, kScreen, 192), 192u);
  const unsigned at500 = SplashDpi(picture, 24, {4, 4}, kScreen, 480);
  EXPECT_LT(at500, 480u);
  EXPECT_LE(Scaled(425, at500) + 4, kScreen.width);
  EXPECT_LE(Scaled(208 + 24, at500) + 4, kScreen.height);
  // The width sets the limit: 288 DPI gives 1275 + 4 = 1279 px and fits, 289 gives 1279 + 4 = 1283
  // and does not. Looking two steps up accepts 287 or 288 and refuses anything smaller.
  EXPECT_GT(Scaled(425, at500 + 2) + 4, kScreen.width) << "smaller than it need be";
}

}  // namespace
}  // namespace varnox::ui
