/*
 * Tests a running installer's windows by starting a Windows-side driver, vxgui.exe, once for each
 * question or action and parsing the lines it prints. Start launches the installer on another
 * thread and keeps its future in m_running. The tests then get a window's handle as text, pass it
 * to the calls that read or work that window, and collect the run's result once with Finish.
 * Between calls only the future and m_machine, the Wine prefix that the driver must share with the
 * installer, are kept here.
 */
#include "tests/e2e/gui_fixture.h"

#include <chrono>
#include <set>
#include <cstdio>
#include <sstream>

namespace varnox::e2e {

namespace fs = std::filesystem;

namespace {

// Undoes vxgui's escapes of \n, \r, \t and the backslash.
std::string Unescaped(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A backslash that ends the text stands for itself. Otherwise the pair is consumed together,
    // so an escaped backslash followed by n gives a backslash and an n, not a line break.
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char next = text[++i];
    out += next == 'n' ? '\n' : next == 'r' ? '\r' : next == 't' ? '\t' : next;
  }
  return out;
}

}  // namespace

GuiTest::~GuiTest() {
  // A test that failed half-way leaves the installer up: its runner ends it
  // after the run's time-out; wait for that rather than leave a thread.
  if (m_running.valid()) m_running.wait();
}

// Call Finish before the next Start: assigning to m_running while an earlier run is unfinished
// blocks until that run ends, with the new one already launched beside it.
void GuiTest::Start(const std::string& arguments, std::map<std::string, std::string> environment) {
  // Removed before the launch, so that a process id found there later belongs to the new run.
  fs::remove(pidFile);  // a run before this one left its own
  m_machine.clear();
  // Only WINEPREFIX is passed on to the driver; the other variables are for the installer's run
  // alone.
  if (const auto prefix = environment.find("WINEPREFIX"); prefix != environment.end()) m_machine = {*prefix};
  // The arguments are copied because Start returns while the run goes on. The fixture is captured
  // by pointer and has to outlive the run, which the destructor's wait ensures.
  m_running = std::async(std::launch::async, [this, arguments, environment] { return Run(arguments, environment); });
}

// get() empties m_running, so the result can be taken once for each Start.
RunResult GuiTest::Finish() { return m_running.get(); }

// Describes the run for a failure message. If the run has ended, this takes its result, and Finish
// must not be called after it.
std::string GuiTest::RunState() {
  if (!m_running.valid()) return "no run was started";
  if (m_running.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
    // What it shows and has logged so far tell a window that never came from
    // one that came and went.
    std::string shown;
    for (const std::string& caption : OwnVisibleWindows()) shown += " \"" + caption + "\"";
    return "the installer still runs, showing" + (shown.empty() ? std::string(" nothing") : shown) + "; its log so far:\n" +
           Log();
  }
  return "the run ended: " + m_running.get().runnerOutput + "Log:\n" + Log();
}

std::string GuiTest::Gui(const std::vector<std::string>& arguments, int* status, int timeoutSeconds) {
  return GuiOn(m_machine, arguments, status, timeoutSeconds);
}

std::string GuiTest::GuiOn(const std::map<std::string, std::string>& environment,
                           const std::vector<std::string>& arguments, int* status, int timeoutSeconds) {
  const ProgramOutput result = RunWindowsProgram(Win64Dir() / "vxgui.exe", arguments, timeoutSeconds, environment);
  if (status) *status = result.status;
  // Wine's diagnostics share the output; the driver's own lines never
  // start with a hexadecimal thread id and a colon.
  std::istringstream lines(result.output);
  std::string kept;
  for (std::string line; std::getline(lines, line);) {
    if (line.size() > 5 && line[4] == ':' && line.find(":fixme:") != std::string::npos) continue;
    if (line.find(":err:") != std::string::npos || line.find(":warn:") != std::string::npos) continue;
    // Each kept line gets a line break, even a last one that had none; callers cut single answers
    // at the first break.
    kept += line + "\n";
  }
  return kept;
}

std::string GuiTest::WaitForWindow(const std::string& title, int control, int seconds) {
  int status = -1;
  // The driver gets the limit in milliseconds and its process 30 seconds more, so its own time-out
  // is reported before it is ended: 10 seconds become "10000" and 40.
  std::string handle = Gui({"wait", Pid(), title, std::to_string(seconds * 1000), std::to_string(control)}, &status,
                           seconds + 30);
  handle = handle.substr(0, handle.find('\n'));
  // The streamed message is evaluated only on failure, so RunState does not take the result of a
  // run whose window appeared.
  EXPECT_EQ(status, 0) << "no window \"" << title << "\" with control " << control << " appeared; " << RunState();
  return status == 0 ? handle : std::string();
}

// Reads two lines, the handle and then "1" for a visible window. No value means that the window
// was never made, while false means that it was made but is hidden.
std::optional<bool> GuiTest::VisibleOnceMade(const std::string& title, int control, int seconds) {
  int status = -1;
  std::istringstream lines(Gui({"made", Pid(), title, std::to_string(seconds * 1000), std::to_string(control)},
                               &status, seconds + 30));
  std::string handle, visible;
  std::getline(lines, handle);
  std::getline(lines, visible);
  EXPECT_EQ(status, 0) << "no window \"" << title << "\" with control " << control << " was made; " << RunState();
  if (status != 0) return std::nullopt;
  return visible == "1";
}

// Running out of time is no test failure here; the caller has to check the result.
bool GuiTest::WaitUntilGone(const std::string& window, int seconds) {
  int status = -1;
  Gui({"gone", window, std::to_string(seconds * 1000)}, &status, seconds + 30);
  return status == 0;
}

std::vector<std::string> GuiTest::OwnVisibleWindows() {
  std::istringstream lines(Gui({"visible", Pid()}));
  std::vector<std::string> captions;
  // An empty line is kept, since it stands for a window without a caption, such as the splash.
  for (std::string line; std::getline(lines, line);) captions.push_back(line);
  return captions;
}

// Reads the description line by line. A control's "control" line must come before its "place" and
// "exstyle" lines, as those are ignored for an unknown id and a later "control" line would replace
// what they set.
WindowContents GuiTest::Describe(const std::string& window) {
  WindowContents contents;
  std::istringstream lines(Gui({"describe", window}));
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("caption=")) contents.caption = Unescaped(line.substr(8));
    if (line.starts_with("client=")) std::istringstream(line.substr(7)) >> contents.clientWidth >> contents.clientHeight;
    if (line.starts_with("exstyle=")) std::istringstream(line.substr(8)) >> contents.exStyle;
    for (auto [prefix, box] : {std::pair{"window=", &contents.window}, std::pair{"workarea=", &contents.workArea}}) {
      if (line.starts_with(prefix)) {
        std::istringstream(line.substr(std::string(prefix).size())) >> box->left >> box->top >> box->right >> box->bottom;
      }
    }
    if (line.starts_with("place ")) {
      std::istringstream fields(line.substr(6));
      int id = 0;
      Box place;
      fields >> id >> place.left >> place.top >> place.right >> place.bottom;
      // Looking the id up with [] alone would add an empty control and spoil the count that tests
      // compare.
      if (contents.controls.count(id)) contents.controls[id].place = place;
    }
    // With a space the line is about one control; "exstyle=" above is the window's own.
    if (line.starts_with("exstyle ")) {
      std::istringstream fields(line.substr(8));
      int id = 0;
      unsigned long exStyle = 0;
      fields >> id >> exStyle;
      if (contents.controls.count(id)) contents.controls[id].exStyle = exStyle;
    }
    if (!line.starts_with("control ")) continue;
    std::istringstream fields(line.substr(8));
    int id = 0;
    int visible = 0;
    Control control;
    fields >> id >> control.className >> visible >> control.clientWidth >> control.clientHeight >>
        control.outerWidth >> control.outerHeight >> control.style;
    control.visible = visible != 0;
    std::getline(fields, control.text);
    // Removes just the separating space, so spaces that begin the control's text survive.
    if (!control.text.empty()) control.text.erase(0, 1);
    // The last match is the driver's suffix, even if the edit's text contains the same words. "abc
    // selection=0 3" gives the text "abc" and the range 0 to 3. It is cut off before the text is
    // unescaped.
    if (const auto at = control.text.rfind(" selection="); control.className == "Edit" && at != std::string::npos) {
      std::pair<int, int> range;
      std::istringstream(control.text.substr(at + 11)) >> range.first >> range.second;
      control.selection = range;
      control.text.erase(at);
    }
    control.text = Unescaped(control.text);
    contents.controls[id] = control;
  }
  return contents;
}

// The driver's status is not checked, so a test has to look for the click's effect.
void GuiTest::Click(const std::string& window, int controlId) { Gui({"click", window, std::to_string(controlId)}); }

void GuiTest::Type(const std::string& window, int controlId, const std::string& text) {
  Gui({"type", window, std::to_string(controlId), text});
}

void GuiTest::SysCommand(const std::string& window, unsigned command) {
  Gui({"syscommand", window, std::to_string(command)});
}

void GuiTest::Key(const std::string& window, unsigned virtualKey) {
  Gui({"key", window, std::to_string(virtualKey)});
}

std::string GuiTest::FocusedControl(const std::string& window) {
  const std::string focus = Gui({"focus", window});
  return focus.substr(0, focus.find('\n'));
}

void GuiTest::ChooseLastSystemMenuItem(const std::string& window) {
  int status = -1;
  Gui({"sysmenu", window, std::to_string(kRunSeconds * 1000)}, &status, kRunSeconds + 30);
  EXPECT_EQ(status, 0) << "the system menu did not open, or did not close";
}

std::map<std::string, std::string> GuiTest::Accessible(const std::string& window, int controlId) {
  int status = -1;
  std::istringstream lines(Gui({"accessible", window, std::to_string(controlId)}, &status));
  std::map<std::string, std::string> facts;
  for (std::string line; std::getline(lines, line);) {
    // Splits at the first equals sign, so a value may contain more of them.
    const auto equals = line.find('=');
    if (equals != std::string::npos) facts[line.substr(0, equals)] = Unescaped(line.substr(equals + 1));
  }
  EXPECT_EQ(status, 0) << "control " << controlId << " has no accessible object";
  return facts;
}

bool GuiTest::DoDefaultAction(const std::string& window, int controlId) {
  int status = -1;
  Gui({"act", window, std::to_string(controlId)}, &status);
  return status == 0;
}

long GuiTest::Pixels(const std::string& window, int controlId, const std::string& colour) {
  // The leading 0 turns empty output into 0, where stol would throw, and leaves a number
  // unchanged: "123" is read as "0123", still decimal. No output therefore counts as no pixels.
  return std::stol("0" + Gui({"pixels", window, std::to_string(controlId), colour}));
}

// The driver writes a bitmap to the work folder, and the host's convert makes it the PNG that
// InkShapes later reads by the same name.
void GuiTest::Screenshot(const std::string& window, const std::string& name) {
  const fs::path folder = ScreenshotDir();
  fs::create_directories(folder);
  const fs::path bitmap = work / (name + ".bmp");
  Gui({"shot", window, WindowsPath(bitmap)});
  const ProgramOutput converted = RunHostProgram(HostTool("convert"), {bitmap.string(), (folder / (name + ".png")).string()});
  EXPECT_EQ(converted.status, 0) << "no screenshot " << name << ": " << converted.output;
}

long GuiTest::InkRows(const std::string& window, int controlId) {
  return std::stol("0" + Gui({"ink", window, std::to_string(controlId)}));
}

std::pair<long, std::vector<long>> GuiTest::FollowSplashProgress(int seconds) {
  // Passes the pid file's path and an empty environment, using neither Pid() nor m_machine.
  std::istringstream lines(
      GuiOn({}, {"progress", WindowsPath(pidFile), std::to_string(seconds * 1000)}, nullptr, seconds + 30));
  // The first member stays -1 if no range line comes; the second holds the positions in the order
  // printed.
  std::pair<long, std::vector<long>> followed{-1, {}};
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("range ")) {
      followed.first = std::stol(line.substr(6));
    } else if (!line.empty()) {
      followed.second.push_back(std::stol(line));
    }
  }
  return followed;
}

// Needs a Screenshot taken under this name, and contents that describe the window as it was then.
// The boxes returned are relative to the control's top left corner.
std::vector<Box> GuiTest::InkShapes(const std::string& name, const WindowContents& contents, int id) {
  const Box control = contents.Of(id).place;
  std::ostringstream crop;
  // Places are in the same coordinates as the window's, but the picture starts at the window's
  // corner: a control at 130 in a window at 100 is cropped from 30.
  crop << control.width() << "x" << control.height() << "+" << control.left - contents.window.left << "+"
       << control.top - contents.window.top;
  const ProgramOutput shapes = RunHostProgram(
      HostTool("convert"), {(ScreenshotDir() / (name + ".png")).string(), "-crop", crop.str(), "+repage",
                            "-colorspace", "Gray", "-threshold", "60%", "-negate", "-define",
                            "connected-components:verbose=true", "-connected-components", "8", "null:"});
  EXPECT_EQ(shapes.status, 0) << shapes.output;
  // Lines "  N: WxH+X+Y cx,cy area color"; the first is the background.
  std::vector<Box> found;
  std::istringstream lines(shapes.output);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string index, geometry, centre, area, colour;
    // Skips the heading, whose first word does not end in a colon.
    if (!(fields >> index >> geometry >> centre >> area >> colour) || index.back() != ':') continue;
    // White components are the ink; the background and the holes inside letters are black.
    if (colour.find("255") == std::string::npos && colour != "white") continue;
    long width = 0, height = 0, x = 0, y = 0;
    if (std::sscanf(geometry.c_str(), "%ldx%ld+%ld+%ld", &width, &height, &x, &y) != 4) continue;
    // "12x9+30+4" becomes left 30, top 4, right 42, bottom 13.
    found.push_back({x, y, x + width, y + height});
  }
  return found;
}

// Counts different sizes, not shapes: 5x7, 5x7 and 2x7 give 2.
long GuiTest::InkShapeSizes(const std::string& name, const WindowContents& contents, int id) {
  std::set<std::pair<long, long>> sizes;
  for (const Box& shape : InkShapes(name, contents, id)) sizes.insert({shape.width(), shape.height()});
  return static_cast<long>(sizes.size());
}

}  // namespace varnox::e2e
