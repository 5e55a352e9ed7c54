// vxgui: the GUI tests' hands and eyes on the Windows side. It finds an
// installer's windows by process id, reads their captions and controls,
// clicks, types and sends commands as a user would, and takes screenshots.
// What it sends to buttons and windows is posted, so a button that opens
// another modal window never blocks the driver; a click on any other control
// is sent, so that it has been handled when vxgui returns.
//   vxgui wait PID TITLE [MS [ID]]
//                               waits for a visible top-level window of the
//                               process PID (or a process it started) whose
//                               caption is TITLE ("*": any) and, with ID,
//                               that holds a visible control of that id (the
//                               one window of that kind: the prompt, the
//                               message dialog, the splash); prints its
//                               handle once its thread has finished what it
//                               was doing to it and it still is that
//                               window; exit 1 when none came within MS
//                               (default 30000)
//   vxgui made PID TITLE MS ID  the same for a window shown or not: prints
//                               its handle, then "1" when it is visible
//                               once its thread has gone on from making it,
//                               else "0"
//   vxgui gone HWND [MS]        waits until the window is gone or hidden
//   vxgui visible PID           the visible top-level windows of PID alone,
//                               one caption a line
//   vxgui describe HWND         "caption=", "class=", "client=W H", "exstyle=N",
//                               "window=L T R B" and "workarea=L T R B" (its
//                               monitor's, screen pixels), then one line per
//                               control: "control ID CLASS VISIBLE CLIENT_W
//                               CLIENT_H OUTER_W OUTER_H TEXT" (an edit adds
//                               " selection=FROM TO"), each followed by
//                               "place ID L T R B" (its screen rectangle)
//   vxgui click HWND ID         a button's click, or a mouse click on any
//                               other control
//   vxgui type HWND ID TEXT     the characters of TEXT, typed into ID
//   vxgui sysmenu HWND [MS]     opens the window's system menu from the
//                               keyboard, as Alt+Space does, and chooses its
//                               last item with the Up and Enter keys; exit 1
//                               when the menu did not open, or did not close,
//                               within MS (default 30000)
//   vxgui syscommand HWND N     a system-menu command (SC_CLOSE is 61536)
//   vxgui key HWND VK           a key (VK_TAB 9, VK_RETURN 13, VK_ESCAPE 27)
//                               pressed and let go on the control that has
//                               the focus in the window's thread
//   vxgui focus HWND            that control: "ID CLASS", once its thread
//                               has handled what was sent before
//   vxgui pixels HWND ID RRGGBB how many pixels of the control, as on the
//                               screen, have that colour
//   vxgui accessible HWND ID    what a screen reader is told about the
//                               control ID (0: the window itself) through
//                               AccessibleObjectFromWindow: "name=", "role=N",
//                               "state=N", "value=", "action=" (its default
//                               action) and "description=", one a line;
//                               exit 1 when it has no accessible object
//   vxgui act HWND ID           does the control's accessible default action
//   vxgui shot HWND FILE        the window, as on the screen, as a BMP
//   vxgui ink HWND ID           how many rows of the control, as on the
//                               screen, hold ink: a pixel of another colour
//                               than the control's most common one
//   vxgui progress FILE MS      waits for FILE to name a process id (the
//                               runner's pid file), then for that process's
//                               splash screen (its visible window without a
//                               caption that holds a progress bar), and
//                               follows its progress bar until
//                               the window is gone or hidden, or the bar has
//                               stood full for a second (at most MS in all):
//                               "range N", then every position it had, in
//                               order, one a line, each once
//   vxgui handover PID GO MS    watches the hand-over from the splash of
//                               the installer PID (its visible window
//                               without a caption that holds a progress
//                               bar) to its payload's window: once the
//                               splash is up and answers, makes the file GO
//                               (the payload's cue to show its window), then
//                               polls both and pings the splash until it is
//                               gone or hidden (at most MS): "shown-to-gone-us
//                               N", the time from the first visible
//                               top-level window of a process PID started
//                               itself (not of one that process started) to
//                               the splash being gone, and "unanswered-us N",
//                               the longest the splash went without
//                               answering a message meanwhile; exit 1 when
//                               the splash went before such a window came
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <algorithm>
#include <cwchar>
#include <map>
#include <set>
#include <tuple>
#include <string>
#include <vector>

#include "tests/support/process_tree.h"
#include "tests/support/utf8.h"
#include "toolkit/win32/unique_handle.h"
#include "toolkit/win32/windows_api.h"

#include <commctrl.h>
// The interface ids defined here: without them IID_IAccessible is zero.
#include <initguid.h>
#include <oleacc.h>

namespace {

using varnox::testing::Escaped;
using varnox::testing::ProcessTree;
using varnox::testing::Utf8;

HWND HandleFrom(const wchar_t* text) { return reinterpret_cast<HWND>(std::wcstoull(text, nullptr, 16)); }

// WM_GETTEXT reaches into another process's controls (an edit keeps its
// text where GetWindowTextW cannot see it). False when the window did not
// answer.
bool ReadText(HWND window, std::wstring& text) {
  std::vector<wchar_t> buffer(4096, L'\0');
  DWORD_PTR copied = 0;
  if (!::SendMessageTimeoutW(window, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()),
                             SMTO_ABORTIFHUNG, 5000, &copied)) {
    return false;
  }
  text.assign(buffer.data(), copied);
  return true;
}

std::wstring TextOf(HWND window) {
  std::wstring text;
  ReadText(window, text);
  return text;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[256] = {};
  ::GetClassNameW(window, name, 256);
  return name;
}

bool IsVisible(HWND window) { return (::GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) != 0; }

BOOL CALLBACK FindProgressBar(HWND control, LPARAM parameter) {
  if (_wcsicmp(ClassOf(control).c_str(), L"msctls_progress32") != 0) return TRUE;
  *reinterpret_cast<HWND*>(parameter) = control;
  return FALSE;
}

HWND ProgressBarOf(HWND window) {
  HWND bar = nullptr;
  ::EnumChildWindows(window, &FindProgressBar, reinterpret_cast<LPARAM>(&bar));
  return bar;
}

// What makes a window the one looked for. A title alone does not: the
// prompt, the question and the error all carry the product's name, one
// after another, and a caption-less window need not be the splash.
struct Search {
  std::set<DWORD> processes;
  std::wstring title;
  int controlId = 0;  // 0: any window with the title
  bool progressBar = false;
  bool hiddenToo = false;
  HWND found = nullptr;

  bool Accepts(HWND window) const {
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    if (!processes.count(process) || (!hiddenToo && !IsVisible(window))) return false;
    if (controlId != 0) {
      const HWND control = ::GetDlgItem(window, controlId);
      if (!control || !IsVisible(control)) return false;
    }
    if (progressBar && !ProgressBarOf(window)) return false;
    std::wstring caption;
    // A window that does not answer has no caption we know of.
    return title == L"*" || (ReadText(window, caption) && caption == title);
  }
};

BOOL CALLBACK FindWindowOf(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<Search*>(parameter);
  if (!search->Accepts(window)) return TRUE;
  search->found = window;
  return FALSE;
}

// The window of |search| once it has settled: found, then, after its thread
// has answered a message (so it is back in its message loop and has done
// what it was doing, such as filling the window in or closing it), still
// the window looked for. Null while there is none.
HWND SettledWindow(Search search) {
  ::EnumWindows(&FindWindowOf, reinterpret_cast<LPARAM>(&search));
  if (!search.found) return nullptr;
  DWORD_PTR ignored = 0;
  if (!::SendMessageTimeoutW(search.found, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &ignored)) return nullptr;
  return search.Accepts(search.found) ? search.found : nullptr;
}

// The one way vxgui waits: polls |condition| until it holds or |milliseconds|
// have passed, and says whether it held.
template <typename Condition>
bool WaitFor(Condition condition, DWORD milliseconds, DWORD pollMilliseconds = 50) {
  const DWORD start = ::GetTickCount();
  for (;;) {
    if (condition()) return true;
    if (::GetTickCount() - start >= milliseconds) return false;
    ::Sleep(pollMilliseconds);
  }
}

int Wait(DWORD processId, const std::wstring& title, int controlId, DWORD milliseconds, bool hiddenToo) {
  HWND found = nullptr;
  const bool appeared = WaitFor(
      [&] {
        return (found = SettledWindow({ProcessTree(processId), title, controlId, false, hiddenToo})) != nullptr;
      },
      milliseconds);
  if (!appeared) {
    std::fprintf(stderr, "vxgui: no window \"%s\" in time\n", Utf8(title).c_str());
    return 1;
  }
  std::printf("%p\n", static_cast<void*>(found));
  if (hiddenToo) std::printf("%d\n", IsVisible(found) ? 1 : 0);
  return 0;
}

int Gone(HWND window, DWORD milliseconds) {
  return WaitFor([window] { return !::IsWindow(window) || !IsVisible(window); }, milliseconds) ? 0 : 1;
}

BOOL CALLBACK PrintVisible(HWND window, LPARAM parameter) {
  DWORD process = 0;
  ::GetWindowThreadProcessId(window, &process);
  if (process == static_cast<DWORD>(parameter) && IsVisible(window)) std::printf("%s\n", Escaped(TextOf(window)).c_str());
  return TRUE;
}

BOOL CALLBACK PrintControl(HWND control, LPARAM) {
  const std::wstring kind = ClassOf(control);
  RECT client{};
  RECT outer{};
  ::GetClientRect(control, &client);
  ::GetWindowRect(control, &outer);
  std::printf("control %d %s %d %ld %ld %ld %ld %lu %s", ::GetDlgCtrlID(control), Utf8(kind).c_str(),
              IsVisible(control) ? 1 : 0, client.right, client.bottom, outer.right - outer.left,
              outer.bottom - outer.top, static_cast<unsigned long>(::GetWindowLongW(control, GWL_STYLE)),
              Escaped(TextOf(control)).c_str());
  if (_wcsicmp(kind.c_str(), L"Edit") == 0) {
    DWORD_PTR selection = 0;
    ::SendMessageTimeoutW(control, EM_GETSEL, 0, 0, SMTO_ABORTIFHUNG, 5000, &selection);
    std::printf(" selection=%u %u", LOWORD(selection), HIWORD(selection));
  }
  std::printf("\n");
  std::printf("place %d %ld %ld %ld %ld\n", ::GetDlgCtrlID(control), outer.left, outer.top, outer.right, outer.bottom);
  std::printf("exstyle %d %lu\n", ::GetDlgCtrlID(control),
              static_cast<unsigned long>(::GetWindowLongW(control, GWL_EXSTYLE)));
  return TRUE;
}

int Describe(HWND window) {
  if (!::IsWindow(window)) return 1;
  RECT client{};
  ::GetClientRect(window, &client);
  std::printf("caption=%s\nclass=%s\nclient=%ld %ld\nexstyle=%lu\n", Escaped(TextOf(window)).c_str(),
              Utf8(ClassOf(window)).c_str(), client.right, client.bottom,
              static_cast<unsigned long>(::GetWindowLongW(window, GWL_EXSTYLE)));
  RECT outer{};
  ::GetWindowRect(window, &outer);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  ::GetMonitorInfoW(::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
  std::printf("window=%ld %ld %ld %ld\nworkarea=%ld %ld %ld %ld\n", outer.left, outer.top, outer.right, outer.bottom,
              monitor.rcWork.left, monitor.rcWork.top, monitor.rcWork.right, monitor.rcWork.bottom);
  ::EnumChildWindows(window, &PrintControl, 0);
  return 0;
}

int Click(HWND dialog, int id) {
  const HWND control = ::GetDlgItem(dialog, id);
  if (!control) return 1;
  if (_wcsicmp(ClassOf(control).c_str(), L"Button") == 0) {
    ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control));
    return 0;
  }
  // Sent, not posted: once this returns the control has handled the click
  // (a link has opened its target or given up), so the test needs no pause.
  // Only buttons open modal windows, which would block a sent click.
  DWORD_PTR ignored = 0;
  for (const UINT message : {WM_LBUTTONDOWN, WM_LBUTTONUP}) {
    const WPARAM keys = message == WM_LBUTTONDOWN ? MK_LBUTTON : 0;
    if (!::SendMessageTimeoutW(control, message, keys, MAKELPARAM(2, 2), SMTO_ABORTIFHUNG, 30000, &ignored)) return 1;
  }
  return 0;
}

int Type(HWND dialog, int id, const std::wstring& text) {
  const HWND control = ::GetDlgItem(dialog, id);
  if (!control) return 1;
  for (wchar_t c : text) ::PostMessageW(control, WM_CHAR, c, 1);
  return 0;
}

struct MenuSearch {
  DWORD thread;
  HWND found = nullptr;
};

BOOL CALLBACK FindOpenMenu(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<MenuSearch*>(parameter);
  if (::GetWindowThreadProcessId(window, nullptr) != search->thread || !IsVisible(window) ||
      ClassOf(window) != L"#32768") {
    return TRUE;
  }
  search->found = window;
  return FALSE;
}

// Whether |thread| shows a popup menu.
bool MenuOpen(DWORD thread) {
  MenuSearch search{thread};
  ::EnumWindows(&FindOpenMenu, reinterpret_cast<LPARAM>(&search));
  return search.found != nullptr;
}

// A key pressed and let go, as the keyboard sends it to the window's thread:
// the menu loop reads every key its thread gets.
void Press(HWND window, UINT key) {
  ::PostMessageW(window, WM_KEYDOWN, key, 1);
  ::PostMessageW(window, WM_KEYUP, key, 0xC0000001);
}

// Wine opens a system menu from the keyboard by posting the window an Enter
// of its own: keys posted before the menu is open come before that Enter,
// and choose another item (Move, whose loop then waits for keys of its own).
int ChooseLastSystemMenuItem(HWND window, DWORD milliseconds) {
  const DWORD thread = ::GetWindowThreadProcessId(window, nullptr);
  if (!thread) return 1;
  ::PostMessageW(window, WM_SYSCOMMAND, SC_KEYMENU, ' ');
  if (!WaitFor([&] { return MenuOpen(thread); }, milliseconds)) return 1;
  Press(window, VK_UP);  // from the first item round to the last
  Press(window, VK_RETURN);
  return WaitFor([&] { return !MenuOpen(thread); }, milliseconds) ? 0 : 1;
}

HWND FocusOf(HWND window) {
  GUITHREADINFO info{};
  info.cbSize = sizeof(info);
  if (!::GetGUIThreadInfo(::GetWindowThreadProcessId(window, nullptr), &info)) return nullptr;
  return info.hwndFocus;
}

int Key(HWND window, UINT key) {
  const HWND focus = FocusOf(window);
  if (!focus) return 1;
  Press(focus, key);
  return 0;
}

int Focus(HWND window) {
  // Through the thread's queue after the keys posted before.
  DWORD_PTR ignored = 0;
  ::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &ignored);
  const HWND focus = FocusOf(window);
  if (!focus) return 1;
  std::printf("%d %s\n", ::GetDlgCtrlID(focus), Utf8(ClassOf(focus)).c_str());
  return 0;
}

// The screen's pixels under |area| as they are now, top row first, as
// 0xRRGGBB.
std::vector<COLORREF> GrabScreen(const RECT& area) {
  const int width = area.right - area.left;
  const int height = area.bottom - area.top;
  const HDC screen = ::GetDC(nullptr);
  const HDC memory = ::CreateCompatibleDC(screen);
  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof(format.bmiHeader);
  format.bmiHeader.biWidth = width;
  format.bmiHeader.biHeight = -height;
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  const HBITMAP bitmap = ::CreateDIBSection(screen, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
  const HGDIOBJ previous = ::SelectObject(memory, bitmap);
  ::BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
  ::GdiFlush();
  std::vector<COLORREF> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  const auto* source = static_cast<const DWORD*>(bits);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = source[i] & 0xFFFFFF;
  ::SelectObject(memory, previous);
  ::DeleteObject(bitmap);
  ::DeleteDC(memory);
  ::ReleaseDC(nullptr, screen);
  return pixels;
}

// The screen's pixels under |area| once |window|, brought to the top and
// repainted, has settled: the same pixels in three grabs in a row.
std::vector<COLORREF> ScreenPixels(HWND window, const RECT& area) {
  ::SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  // Its thread has been through its message loop since: what it had to
  // paint is on its way to the screen.
  DWORD_PTR ignored = 0;
  ::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &ignored);
  std::vector<COLORREF> pixels = GrabScreen(area);
  int sameInARow = 1;
  WaitFor(
      [&] {
        std::vector<COLORREF> again = GrabScreen(area);
        sameInARow = again == pixels ? sameInARow + 1 : 1;
        pixels = std::move(again);
        return sameInARow >= 3;
      },
      3000);
  ::SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  return pixels;
}

int Pixels(HWND dialog, int id, const std::wstring& colour) {
  const HWND control = ::GetDlgItem(dialog, id);
  RECT area{};
  if (!control || !::GetWindowRect(control, &area)) return 1;
  const COLORREF wanted = std::wcstoul(colour.c_str(), nullptr, 16);
  size_t count = 0;
  for (COLORREF pixel : ScreenPixels(dialog, area)) count += pixel == wanted ? 1 : 0;
  std::printf("%zu\n", count);
  return 0;
}

int Shot(HWND window, const wchar_t* file) {
  RECT area{};
  if (!::GetWindowRect(window, &area)) return 1;
  const std::vector<COLORREF> pixels = ScreenPixels(window, area);
  const auto width = static_cast<size_t>(area.right - area.left);
  const auto height = static_cast<size_t>(area.bottom - area.top);
  const size_t stride = (width * 3 + 3) & ~size_t{3};
  std::vector<unsigned char> rows(stride * height, 0);
  for (size_t y = 0; y < height; ++y) {
    unsigned char* row = rows.data() + (height - 1 - y) * stride;  // bottom-up
    for (size_t x = 0; x < width; ++x) {
      const COLORREF pixel = pixels[y * width + x];
      row[x * 3] = static_cast<unsigned char>(pixel & 0xFF);  // blue: DIB order is B, G, R
      row[x * 3 + 1] = static_cast<unsigned char>((pixel >> 8) & 0xFF);
      row[x * 3 + 2] = static_cast<unsigned char>((pixel >> 16) & 0xFF);
    }
  }
  BITMAPINFOHEADER info{};
  info.biSize = sizeof(info);
  info.biWidth = static_cast<LONG>(width);
  info.biHeight = static_cast<LONG>(height);
  info.biPlanes = 1;
  info.biBitCount = 24;
  info.biSizeImage = static_cast<DWORD>(rows.size());
  BITMAPFILEHEADER header{};
  header.bfType = 0x4D42;
  header.bfOffBits = sizeof(header) + sizeof(info);
  header.bfSize = header.bfOffBits + info.biSizeImage;
  const varnox::toolkit::UniqueFile out(::CreateFileW(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  if (!out) return 1;
  DWORD written = 0;
  ::WriteFile(out.get(), &header, sizeof(header), &written, nullptr);
  ::WriteFile(out.get(), &info, sizeof(info), &written, nullptr);
  ::WriteFile(out.get(), rows.data(), static_cast<DWORD>(rows.size()), &written, nullptr);
  return 0;
}

int Ink(HWND dialog, int id) {
  const HWND control = ::GetDlgItem(dialog, id);
  RECT area{};
  if (!control || !::GetWindowRect(control, &area)) return 1;
  const std::vector<COLORREF> pixels = ScreenPixels(dialog, area);
  std::map<COLORREF, size_t> counts;
  for (COLORREF pixel : pixels) ++counts[pixel];
  COLORREF background = 0;
  size_t most = 0;
  for (const auto& [colour, count] : counts) {
    if (count > most) std::tie(background, most) = std::tie(colour, count);
  }
  const auto width = static_cast<size_t>(area.right - area.left);
  size_t rows = 0;
  for (size_t y = 0; width && y < pixels.size() / width; ++y) {
    for (size_t x = 0; x < width; ++x) {
      if (pixels[y * width + x] != background) {
        ++rows;
        break;
      }
    }
  }
  std::printf("%zu\n", rows);
  return 0;
}

// Polled far more often than the installer moves its bar (ten times a
// second), so that no position it shows is missed, from the moment the
// splash is up.
int Progress(const wchar_t* pidFile, DWORD milliseconds) {
  const DWORD start = ::GetTickCount();
  // Started before the installer, so that no position is missed while this
  // program itself starts.
  DWORD processId = 0;
  WaitFor(
      [&] {
        FILE* file = _wfopen(pidFile, L"r");
        if (!file) return false;
        unsigned long read = 0;
        const bool got = std::fscanf(file, "%lu", &read) == 1;
        std::fclose(file);
        processId = got ? static_cast<DWORD>(read) : 0;
        return processId != 0;
      },
      milliseconds, 5);
  HWND window = nullptr;
  WaitFor(
      [&] {
        Search search{ProcessTree(processId), L"", 0, true};
        ::EnumWindows(&FindWindowOf, reinterpret_cast<LPARAM>(&search));
        window = search.found;
        return window != nullptr;
      },
      milliseconds - std::min(milliseconds, ::GetTickCount() - start), 5);
  const HWND bar = window ? ProgressBarOf(window) : nullptr;
  if (!bar) return 1;
  DWORD_PTR range = 0;
  ::SendMessageTimeoutW(bar, PBM_GETRANGE, FALSE, 0, SMTO_ABORTIFHUNG, 5000, &range);
  std::printf("range %lu\n", static_cast<unsigned long>(range));
  long shown = -1;
  DWORD fullSince = 0;
  WaitFor(
      [&] {
        DWORD_PTR position = 0;
        if (!::IsWindow(bar) || !IsVisible(window) ||
            !::SendMessageTimeoutW(bar, PBM_GETPOS, 0, 0, SMTO_ABORTIFHUNG, 5000, &position)) {
          return true;
        }
        if (static_cast<long>(position) == static_cast<long>(range)) {
          if (!fullSince) fullSince = ::GetTickCount();
          if (::GetTickCount() - fullSince >= 1000) return true;
        }
        if (static_cast<long>(position) != shown) {
          shown = static_cast<long>(position);
          std::printf("%ld\n", shown);
          std::fflush(stdout);
        }
        return false;
      },
      milliseconds - std::min(milliseconds, ::GetTickCount() - start), 5);
  return 0;
}

// Microseconds on the performance counter: both ends of what handover
// measures are seen by this process, so its own clock is the right one.
class Stopwatch {
 public:
  Stopwatch() { ::QueryPerformanceFrequency(&m_frequency); }
  LONGLONG Now() const {
    LARGE_INTEGER count{};
    ::QueryPerformanceCounter(&count);
    return count.QuadPart * 1000000 / m_frequency.QuadPart;
  }

 private:
  LARGE_INTEGER m_frequency{};
};

// The processes |parent| started itself and that still run: a process keeps
// its parent's id after that parent has ended, so a child starts no earlier
// than the parent.
std::set<DWORD> ChildrenOf(DWORD parent) {
  std::set<DWORD> children;
  const ULONGLONG parentStart = varnox::testing::StartTime(parent);
  const varnox::toolkit::UniqueFile snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = snapshot && ::Process32FirstW(snapshot.get(), &entry); more;
       more = ::Process32NextW(snapshot.get(), &entry)) {
    if (entry.th32ParentProcessID != parent || entry.th32ProcessID == parent) continue;
    const ULONGLONG start = varnox::testing::StartTime(entry.th32ProcessID);
    if (start != 0 && start >= parentStart) children.insert(entry.th32ProcessID);
  }
  return children;
}

struct VisibleOf {
  const std::set<DWORD>* processes;
  bool found = false;
};

BOOL CALLBACK FindVisibleOf(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<VisibleOf*>(parameter);
  DWORD process = 0;
  ::GetWindowThreadProcessId(window, &process);
  if (!search->processes->count(process) || !IsVisible(window)) return TRUE;
  search->found = true;
  return FALSE;
}

bool HasVisibleWindow(const std::set<DWORD>& processes) {
  VisibleOf search{&processes};
  ::EnumWindows(&FindVisibleOf, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

int Handover(DWORD installer, const wchar_t* goFile, DWORD milliseconds) {
  const DWORD start = ::GetTickCount();
  const auto left = [&] { return milliseconds - std::min(milliseconds, ::GetTickCount() - start); };
  // Only the installer's own splash: not a window of its payload.
  HWND splash = nullptr;
  WaitFor([&] { return (splash = SettledWindow({{installer}, L"", 0, true})) != nullptr; }, left(), 5);
  if (!splash) {
    std::fputs("vxgui: no splash\n", stderr);
    return 1;
  }
  // The payload waits for the cue, so it is running now: its process is the
  // one whose window counts.
  const std::set<DWORD> payload = ChildrenOf(installer);
  if (payload.empty()) {
    std::fputs("vxgui: the installer runs no program\n", stderr);
    return 1;
  }
  const Stopwatch clock;
  LONGLONG answered = clock.Now();
  LONGLONG unanswered = 0;
  LONGLONG shown = -1;
  { varnox::toolkit::UniqueFile go(::CreateFileW(goFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr)); }
  for (;;) {
    // The payload's window first: seen in the same look as the splash's
    // end, it counts as there before it.
    if (shown < 0 && HasVisibleWindow(payload)) shown = clock.Now();
    if (!::IsWindow(splash) || !IsVisible(splash)) break;
    if (left() == 0) {
      std::fputs("vxgui: the splash stayed\n", stderr);
      return 1;
    }
    // A window that is ending fails the message; the next look sees it gone.
    DWORD_PTR ignored = 0;
    if (::SendMessageTimeoutW(splash, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &ignored)) {
      const LONGLONG now = clock.Now();
      unanswered = std::max(unanswered, now - answered);
      answered = now;
    }
    ::Sleep(1);
  }
  const LONGLONG gone = clock.Now();
  unanswered = std::max(unanswered, gone - answered);
  if (shown < 0) {
    std::fputs("vxgui: the splash went before the payload's window came\n", stderr);
    return 1;
  }
  std::printf("shown-to-gone-us %lld\nunanswered-us %lld\n", gone - shown, unanswered);
  return 0;
}


// The control's (or, for 0, the window's) client object; null when none.
IAccessible* AccessibleOf(HWND dialog, int id) {
  const HWND target = id == 0 ? dialog : ::GetDlgItem(dialog, id);
  IAccessible* object = nullptr;
  if (!target || FAILED(::AccessibleObjectFromWindow(target, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                                     reinterpret_cast<void**>(&object)))) {
    return nullptr;
  }
  return object;
}

// Prints "LABEL=" and the text |ask| answers (empty when it fails).
template <typename Ask>
void PrintText(const char* label, Ask ask) {
  BSTR text = nullptr;
  const HRESULT asked = ask(&text);
  std::printf("%s=%s\n", label, SUCCEEDED(asked) && text ? Escaped(text).c_str() : "");
  if (text) ::SysFreeString(text);
}

int Accessible(HWND dialog, int id) {
  ::CoInitialize(nullptr);
  IAccessible* object = AccessibleOf(dialog, id);
  if (!object) return 1;
  VARIANT self{};
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  PrintText("name", [&](BSTR* text) { return object->get_accName(self, text); });
  VARIANT answer{};
  const bool role = SUCCEEDED(object->get_accRole(self, &answer)) && answer.vt == VT_I4;
  std::printf("role=%ld\n", role ? answer.lVal : -1L);
  VARIANT state{};
  const bool hasState = SUCCEEDED(object->get_accState(self, &state)) && state.vt == VT_I4;
  std::printf("state=%ld\n", hasState ? state.lVal : -1L);
  PrintText("value", [&](BSTR* text) { return object->get_accValue(self, text); });
  PrintText("action", [&](BSTR* text) { return object->get_accDefaultAction(self, text); });
  PrintText("description", [&](BSTR* text) { return object->get_accDescription(self, text); });
  object->Release();
  return 0;
}

int Act(HWND dialog, int id) {
  ::CoInitialize(nullptr);
  IAccessible* object = AccessibleOf(dialog, id);
  if (!object) return 1;
  VARIANT self{};
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  const HRESULT done = object->accDoDefaultAction(self);
  object->Release();
  return SUCCEEDED(done) ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  _setmode(_fileno(stdout), _O_BINARY);
  const std::wstring what = argc >= 2 ? argv[1] : L"";
  auto number = [&](int index, unsigned long fallback) {
    return argc > index ? std::wcstoul(argv[index], nullptr, 10) : fallback;
  };
  if (what == L"wait" && argc >= 4 && argc <= 6) {
    return Wait(number(2, 0), argv[3], static_cast<int>(number(5, 0)), number(4, 30000), false);
  }
  if (what == L"made" && argc == 6) return Wait(number(2, 0), argv[3], static_cast<int>(number(5, 0)), number(4, 0), true);
  if (what == L"progress" && argc == 4) return Progress(argv[2], number(3, 30000));
  if (what == L"handover" && argc == 5) return Handover(number(2, 0), argv[3], number(4, 30000));
  if (what == L"visible" && argc == 3) {
    ::EnumWindows(&PrintVisible, static_cast<LPARAM>(number(2, 0)));
    return 0;
  }
  if (argc < 3) {
    std::fputs("usage: see the comment at the top of vxgui.cpp\n", stderr);
    return 2;
  }
  const HWND window = HandleFrom(argv[2]);
  if (what == L"gone") return Gone(window, number(3, 30000));
  if (what == L"describe") return Describe(window);
  if (what == L"click" && argc == 4) return Click(window, static_cast<int>(number(3, 0)));
  if (what == L"type" && argc == 5) return Type(window, static_cast<int>(number(3, 0)), argv[4]);
  if (what == L"sysmenu" && argc <= 4) return ChooseLastSystemMenuItem(window, number(3, 30000));
  if (what == L"syscommand" && argc == 4) {
    ::PostMessageW(window, WM_SYSCOMMAND, number(3, 0), 0);
    return 0;
  }
  if (what == L"key" && argc == 4) return Key(window, static_cast<UINT>(number(3, 0)));
  if (what == L"focus" && argc == 3) return Focus(window);
  if (what == L"pixels" && argc == 5) return Pixels(window, static_cast<int>(number(3, 0)), argv[4]);
  if (what == L"shot" && argc == 4) return Shot(window, argv[3]);
  if (what == L"accessible" && argc == 4) return Accessible(window, static_cast<int>(number(3, 0)));
  if (what == L"act" && argc == 4) return Act(window, static_cast<int>(number(3, 0)));
  if (what == L"ink" && argc == 4) return Ink(window, static_cast<int>(number(3, 0)));
  return 2;
}
