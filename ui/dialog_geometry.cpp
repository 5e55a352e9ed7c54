#include "ui/dialog_geometry.h"

#include <algorithm>

namespace varnox::ui {

MessageDialogLayout LayOutMessageDialog(const MessageDialogPlaces& places, const ITextMeasure& heading,
                                        const ITextMeasure& message, const ITextMeasure& link) {
  MessageDialogLayout layout;
  layout.banner = places.banner;
  layout.title = places.title;
  layout.text = places.text;
  layout.link = places.link;
  layout.separator = places.separator;
  layout.buttons[0] = places.buttons[0];
  layout.buttons[1] = places.buttons[1];

  const Extent most{places.workArea.width - places.frame.width, places.workArea.height - places.frame.height};
  const int narrower = std::max(0, places.client.width - most.width);
  const int width = places.client.width - narrower;
  for (Box* line : {&layout.title, &layout.text, &layout.link}) line->right -= narrower;
  for (Box* spanning : {&layout.banner, &layout.separator}) spanning->right = width;
  for (Box& button : layout.buttons) button.Offset(-narrower, 0);

  // The template's gaps stay; only the texts' boxes change height.
  const int topGap = places.title.top - places.banner.bottom;
  const int middleGap = places.text.top - places.title.bottom;
  const int titleNeed = heading.HeightAt(layout.title.width());
  const int textNeed = message.HeightAt(layout.text.width());
  const int titleBox = std::max(places.title.height(), titleNeed);
  const int textBox = std::max(places.text.height(), textNeed);
  const int headingLine = std::min(titleNeed, heading.LineHeight());
  const int least = headingLine + std::min(textNeed, 2 * message.LineHeight());
  // The link line (an address) shows whole, as far as that leaves the
  // texts a line each.
  int below = places.client.height - places.text.bottom;  // link, separator, buttons, margin
  const int linkGrowth =
      std::clamp(link.HeightAt(layout.link.width()) - places.link.height(), 0,
                 std::max(0, most.height - topGap - middleGap - below - headingLine -
                                 std::min(textNeed, message.LineHeight())));
  below += linkGrowth;

  int bannerHeight = places.banner.bottom;
  int room = most.height - topGap - middleGap - below - bannerHeight;
  if (titleBox + textBox > room && room < least) {
    layout.bannerShown = false;
    room += bannerHeight;
    bannerHeight = 0;
  }
  int titleHeight = titleBox;
  int textHeight = textBox;
  if (titleBox + textBox > room) {
    room = std::max(0, room);
    titleHeight = std::min({titleBox, room, std::max({room / 2, room - textBox, headingLine})});
    textHeight = std::min(textBox, room - titleHeight);
  }
  layout.titleScrolls = titleHeight < titleNeed;
  layout.textScrolls = textHeight < textNeed;
  // A box that scrolls shows whole lines, no half line at its foot.
  auto wholeLines = [](int height, int line) { return height > line && line > 0 ? height - height % line : height; };
  if (layout.titleScrolls) titleHeight = wholeLines(titleHeight, heading.LineHeight());
  if (layout.textScrolls) textHeight = wholeLines(textHeight, message.LineHeight());

  layout.banner.top = 0;
  layout.banner.bottom = bannerHeight;
  layout.title.top = bannerHeight + topGap;
  layout.title.bottom = layout.title.top + titleHeight;
  layout.text.top = layout.title.bottom + middleGap;
  layout.text.bottom = layout.text.top + textHeight;
  const int moved = layout.text.bottom - places.text.bottom;
  layout.link.Offset(0, moved);
  layout.link.bottom += linkGrowth;
  for (Box* under : {&layout.separator, &layout.buttons[0], &layout.buttons[1]}) under->Offset(0, moved + linkGrowth);
  layout.window = {width + places.frame.width, layout.text.bottom + below + places.frame.height};
  return layout;
}

LabelDialogLayout LayOutLabelDialog(const LabelDialogPlaces& places) {
  LabelDialogLayout layout;
  const std::size_t count = places.labels.size();
  for (const LabelPlace& place : places.labels) {
    layout.labels.push_back(place.label);
    layout.followers.push_back(place.follower);
  }
  layout.others = places.others;
  layout.scrolls.assign(count, false);
  if (count == 0) {
    layout.window = {places.client.width + places.frame.width, places.client.height + places.frame.height};
    return layout;
  }
  const Extent most{places.workArea.width - places.frame.width, places.workArea.height - places.frame.height};
  const int margin = places.labels[0].label.left;

  // Each label on one line, its follower moving along.
  int right = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (!places.labels[i].widens) continue;
    const int wider = std::max(0, places.labels[i].text->OneLineWidth() - layout.labels[i].width());
    layout.labels[i].right += wider;
    right = std::max(right, layout.labels[i].right);
    if (!places.labels[i].hasFollower) continue;
    layout.followers[i].Offset(wider, 0);
    right = std::max(right, layout.followers[i].right);
  }
  const int width = std::min(std::max(places.client.width, right + margin), most.width);
  for (Box& other : layout.others) other.Offset(width - places.client.width, 0);

  // Rows that pass the right margin give their label less width: it wraps.
  const int limit = width - margin;
  for (std::size_t i = 0; i < count; ++i) {
    Box& label = layout.labels[i];
    const int rowRight = places.labels[i].hasFollower ? layout.followers[i].right : label.right;
    if (!places.labels[i].widens) {
      const int narrower = places.client.width - width;
      if (narrower > 0) label.right = std::max(label.left + label.width() / 3, label.right - narrower);
      continue;
    }
    if (rowRight <= limit) continue;
    // A label keeps a third of its row at least, whatever its follower takes.
    const int narrowed = std::max(label.width() - (rowRight - limit), (limit - label.left) / 3);
    const int lost = label.width() - narrowed;
    label.right -= lost;
    if (places.labels[i].hasFollower) layout.followers[i].Offset(-lost, 0);
  }

  // Wrapped labels grow downwards, moving what lies below them.
  std::vector<int> growth(count, 0);
  std::vector<int> need(count, 0);
  auto moveBelow = [&](int line, int by, const Box* except) {
    auto move = [&](Box& box) {
      if (&box != except && box.top >= line) box.Offset(0, by);
    };
    for (Box& label : layout.labels) move(label);
    for (std::size_t i = 0; i < count; ++i) {
      if (places.labels[i].hasFollower) move(layout.followers[i]);
    }
    for (Box& other : layout.others) move(other);
  };
  int height = places.client.height;
  for (std::size_t i = 0; i < count; ++i) {
    Box& label = layout.labels[i];
    need[i] = places.labels[i].text->HeightAt(label.width());
    growth[i] = std::max(0, need[i] - label.height());
    if (growth[i] == 0) continue;
    moveBelow(label.bottom, growth[i], &label);
    label.bottom += growth[i];
    height += growth[i];
  }

  if (height > most.height) {
    // First the empty room under the lowest control, down to the margin.
    int lowest = 0;
    for (const Box& label : layout.labels) lowest = std::max(lowest, label.bottom);
    for (std::size_t i = 0; i < count; ++i) {
      if (places.labels[i].hasFollower) lowest = std::max(lowest, layout.followers[i].bottom);
    }
    for (const Box& other : layout.others) lowest = std::max(lowest, other.bottom);
    height -= std::min(height - most.height, std::max(0, height - lowest - places.leastMargin));
  }
  if (height > most.height && !layout.others.empty()) {
    // Then the gap above buttons that lie under everything else.
    int above = 0;
    for (std::size_t i = 0; i < count; ++i) {
      above = std::max(above, layout.labels[i].bottom);
      if (places.labels[i].hasFollower) above = std::max(above, layout.followers[i].bottom);
    }
    int othersTop = height;
    for (const Box& other : layout.others) othersTop = std::min(othersTop, other.top);
    const int up = std::min(height - most.height, std::max(0, othersTop - above - places.leastMargin));
    for (Box& other : layout.others) other.Offset(0, -up);
    height -= up;
  }
  // Then the labels' growth, the last label's first.
  for (std::size_t i = count; i-- > 0 && height > most.height;) {
    const int taken = std::min(growth[i], height - most.height);
    if (taken == 0) continue;
    Box& label = layout.labels[i];
    label.bottom -= taken;
    moveBelow(label.bottom + taken, -taken, &label);
    height -= taken;
  }
  for (std::size_t i = 0; i < count; ++i) {
    Box& label = layout.labels[i];
    layout.scrolls[i] = label.height() < need[i];
    // A label that scrolls shows whole lines, no half line at its foot.
    const int line = places.labels[i].text->LineHeight();
    const int part = layout.scrolls[i] && line > 0 && label.height() > line ? label.height() % line : 0;
    if (part == 0) continue;
    label.bottom -= part;
    moveBelow(label.bottom + part, -part, &label);
    height -= part;
  }
  layout.window = {width + places.frame.width, height + places.frame.height};
  return layout;
}

unsigned SplashDpi(Extent pictureAt96, int stripAt96, Extent frame, Extent workArea, unsigned dpi) {
  constexpr long kDefault = 96;
  constexpr long kLeast = kDefault / 4;
  const long width = pictureAt96.width;
  const long height = pictureAt96.height + stripAt96;
  if (width <= 0 || height <= 0) return dpi;
  const long roomWidth = workArea.width - frame.width;
  const long roomHeight = workArea.height - frame.height;
  const long fits = std::min(roomWidth * kDefault / width, roomHeight * kDefault / height);
  return static_cast<unsigned>(std::max(kLeast, std::min(static_cast<long>(dpi), fits)));
}

}  // namespace varnox::ui
