// A GUI test's installer, run in the background while the test drives its
// windows through vxgui as a user would: wait for a window, read its
// controls, click, type, and save a screenshot of it.
#pragma once

#include <future>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/installer_fixture.h"

namespace varnox::e2e {

// A rectangle in screen pixels.
struct Box {
  long left = 0, top = 0, right = 0, bottom = 0;
  long width() const { return right - left; }
  long height() const { return bottom - top; }
  bool Contains(const Box& other) const {
    return other.left >= left && other.top >= top && other.right <= right && other.bottom <= bottom;
  }
};

struct Control {
  std::string className;
  bool visible = false;
  int clientWidth = 0;
  int clientHeight = 0;
  int outerWidth = 0;
  int outerHeight = 0;
  unsigned long style = 0;  // the window style: WS_, SS_, BS_ ... bits
  unsigned long exStyle = 0;  // WS_EX_ bits
  std::string text;
  std::optional<std::pair<int, int>> selection;  // edits only
  Box place;  // on the screen
};

struct WindowContents {
  std::string caption;
  unsigned long exStyle = 0;  // WS_EX_ bits
  int clientWidth = 0;
  int clientHeight = 0;
  Box window;    // the whole window, frame included
  Box workArea;  // of the monitor it is on
  std::map<int, Control> controls;  // by id; the last of several unnamed (-1) ones

  // The control with |id|; an empty, invisible one when there is none.
  Control Of(int id) const {
    const auto found = controls.find(id);
    return found == controls.end() ? Control{} : found->second;
  }
};

// Options with which only .NET Framework 3.5 SP 1 will do, where the test
// machines have 4.8 alone: the run ends at the .NET message, with its text
// and download page.
inline const std::vector<std::string> kNeedsDotNet35 = {
    "--dotnet", "3.5=1",       "--dotnet", "4.0-full=-1", "--dotnet", "4.5-client=-1",
    "--dotnet", "4.5-full=-1", "--dotnet", "4.6-full=-1", "--dotnet", "4.7.2-full=-1"};
inline constexpr char kDotNet35Text[] =
    "Quelby requires .NET 3.5 SP 1. Please download from the Microsoft Download Center and retry.";
inline constexpr char kDotNet3Page[] = "https://dotnet.microsoft.com/download/dotnet-framework/net35-sp1";

// Colours as vxgui counts them: 0xRRGGBB.
inline constexpr char kLinkBlue[] = "0000FF";
inline constexpr char kLinkPurple[] = "800080";

class GuiTest : public InstallerTest {
 protected:
  ~GuiTest() override;

  // Starts the installer as Run would, without waiting for it.
  void Start(const std::string& arguments, std::map<std::string, std::string> environment = {});
  // Waits for the run that Start began.
  RunResult Finish();

  // The handle of the installer's visible window with |title| ("" for the
  // splash screen, "*" for any) that shows the control |control|, once the
  // window's thread has done with it. The control tells the window meant
  // from the others of that title: the prompt, the question, the error and
  // their About boxes all carry the product's name, one after another. 0
  // only for a window of no controls (the payload's), known by its title.
  // Empty, with a test failure, when none comes within |seconds|.
  std::string WaitForWindow(const std::string& title, int control, int seconds = kRunSeconds);
  // Whether the installer's window with |title| and |control|, shown or not,
  // is visible once it has been made and its thread has gone on from there
  // (past the point where it would be shown); none, with a test failure,
  // when no such window is made within |seconds|.
  std::optional<bool> VisibleOnceMade(const std::string& title, int control, int seconds = kRunSeconds);
  // Whether the window is gone or hidden within |seconds|.
  bool WaitUntilGone(const std::string& window, int seconds = kRunSeconds);
  // Captions of the installer process's own visible windows.
  std::vector<std::string> OwnVisibleWindows();

  WindowContents Describe(const std::string& window);
  void Click(const std::string& window, int controlId);
  void Type(const std::string& window, int controlId, const std::string& text);
  void SysCommand(const std::string& window, unsigned command);
  // A key pressed on the control that has the focus in the window's thread
  // (9 Tab, 13 Enter, 27 Esc), as typed.
  void Key(const std::string& window, unsigned virtualKey);
  // The control that has the focus there: "ID CLASS", or empty.
  std::string FocusedControl(const std::string& window);
  // Opens the window's system menu from the keyboard, as Alt+Space does,
  // and, once it is open, chooses its last item with the arrow and Enter
  // keys, as a user would. (Under Wine another program cannot read a
  // process's menus, and Wine adds an "About Wine" item, so the item's letter
  // is not unique.)
  void ChooseLastSystemMenuItem(const std::string& window);
  // What a screen reader is told about the control (0: the window) through
  // the accessibility interfaces: "name", "role" (ROLE_SYSTEM_… as a
  // number), "state", "value", "action" (the default action's name) and
  // "description".
  std::map<std::string, std::string> Accessible(const std::string& window, int controlId);
  // The control's default action, as a screen reader asks for it.
  bool DoDefaultAction(const std::string& window, int controlId);
  // How many of the control's pixels on the screen have |colour|.
  long Pixels(const std::string& window, int controlId, const std::string& colour);
  // Saves the window as <screenshot folder>/<name>.png, a test artifact.
  void Screenshot(const std::string& window, const std::string& name);
  // How many pixel rows of the control hold ink (drawn text or lines).
  long InkRows(const std::string& window, int controlId);
  // The connected shapes of ink in |id|'s part of the screenshot |name|
  // (as Screenshot saved it), in the control's own coordinates.
  std::vector<Box> InkShapes(const std::string& name, const WindowContents& contents, int id);
  // How many different sizes those shapes have: glyphs of a real font
  // differ, the boxes of a font without them are all one.
  long InkShapeSizes(const std::string& name, const WindowContents& contents, int id);
  // Waits for the next run's splash screen (call it before Start, from
  // another thread, once the last run's pid file is gone; the run is on the
  // session's machine) and follows its
  // progress bar until it goes or stands full: the range's end, then each
  // position it showed, in order.
  std::pair<long, std::vector<long>> FollowSplashProgress(int seconds = 60);

 private:
  std::string Gui(const std::vector<std::string>& arguments, int* status = nullptr, int timeoutSeconds = 60);
  // The same on the machine |environment| names.
  static std::string GuiOn(const std::map<std::string, std::string>& environment,
                           const std::vector<std::string>& arguments, int* status, int timeoutSeconds);

  // How the run that Start began stands, for a failure's message.
  std::string RunState();

  std::shared_future<RunResult> m_running;
  // The machine the installer runs on: the driver looks at its windows
  // there.
  std::map<std::string, std::string> m_machine;
};

}  // namespace varnox::e2e
