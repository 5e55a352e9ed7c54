// vxres: prints resources of a Windows executable, for tests that check what
// a build (or a packer) put into a file. The module is loaded as a data file,
// so any architecture can be read.
//   vxres strings FILE        every string-table entry as "id=text" (UTF-8,
//                             with \n, \r, \t and \\ escaped), one a line
//   vxres manifest FILE       the RT_MANIFEST resource 1, raw
//   vxres version FILE        the fixed file info's product version a.b.c.d
//   vxres checksum FILE       "header=0x%08X computed=0x%08X" from MapFileAndCheckSumW
//   vxres trust FILE          WinVerifyTrust's answer for the file, 0x%08X
//   vxres windows [PID]       the desktop's top-level windows: "pid visible title";
//                             with PID, only those of that process and the
//                             processes it started, and theirs
//   vxres load NAME           LoadLibraryW(NAME) with the default search: "loaded"
//                             or "not loaded" (a control for planting tests)
//   vxres icon FILE           icon group 5 as the loader picks it for 16, 32,
//                             48, 20, 24, 40, 64 and 256 pixels: "SIZE WxH
//                             RRGGBB" with the colour of the picture's centre
//   vxres toolkit FILE DIR    every TOOLKIT resource, as read through
//                             FindResourceW/LoadResource, to DIR\<id> or DIR\<NAME>
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cwchar>
#include <set>
#include <string>
#include <vector>

#include "tests/support/process_tree.h"
#include "tests/support/utf8.h"
#include "toolkit/win32/unique_handle.h"
#include "toolkit/win32/windows_api.h"

// After windows.h.
#include <imagehlp.h>
#include <softpub.h>
#include <wintrust.h>

namespace {

using varnox::testing::Escaped;
using varnox::testing::ProcessTree;
using varnox::testing::Utf8;

// Calls back for every string-table block of the module.
BOOL CALLBACK CollectBlock(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR param) {
  if (IS_INTRESOURCE(name)) reinterpret_cast<std::vector<unsigned>*>(param)->push_back(LOWORD(name));
  return TRUE;
}

int Strings(HMODULE module) {
  std::vector<unsigned> blocks;
  ::EnumResourceNamesW(module, MAKEINTRESOURCEW(6), &CollectBlock, reinterpret_cast<LONG_PTR>(&blocks));
  for (unsigned block : blocks) {
    for (unsigned id = (block - 1) * 16; id < block * 16; ++id) {
      const wchar_t* text = nullptr;
      const int length = ::LoadStringW(module, id, reinterpret_cast<LPWSTR>(&text), 0);
      if (length > 0) std::printf("%u=%s\n", id, Escaped(std::wstring(text, static_cast<size_t>(length))).c_str());
    }
  }
  return 0;
}

int Manifest(HMODULE module) {
  const HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  if (!found) return 1;
  const HGLOBAL loaded = ::LoadResource(module, found);
  const void* data = loaded ? ::LockResource(loaded) : nullptr;
  if (!data) return 1;
  std::fwrite(data, 1, ::SizeofResource(module, found), stdout);
  return 0;
}

BOOL CALLBACK CollectName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR param) {
  auto* names = reinterpret_cast<std::vector<std::wstring>*>(param);
  names->push_back(IS_INTRESOURCE(name) ? L"#" + std::to_wstring(LOWORD(name)) : std::wstring(name));
  return TRUE;
}

int Toolkit(HMODULE module, const std::wstring& folder) {
  std::vector<std::wstring> names;
  ::EnumResourceNamesW(module, L"TOOLKIT", &CollectName, reinterpret_cast<LONG_PTR>(&names));
  for (const std::wstring& name : names) {
    const bool isId = name[0] == L'#';
    const LPCWSTR key = isId ? MAKEINTRESOURCEW(std::wcstoul(name.c_str() + 1, nullptr, 10)) : name.c_str();
    const HRSRC found = ::FindResourceW(module, key, L"TOOLKIT");
    const HGLOBAL loaded = found ? ::LoadResource(module, found) : nullptr;
    const void* data = loaded ? ::LockResource(loaded) : nullptr;
    if (!data) {
      std::fprintf(stderr, "vxres: cannot read TOOLKIT %s\n", Utf8(name).c_str());
      return 1;
    }
    const std::wstring path = folder + L"\\" + (isId ? name.substr(1) : name);
    const varnox::toolkit::UniqueFile file(
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    if (!file) return 1;
    DWORD written = 0;
    ::WriteFile(file.get(), data, ::SizeofResource(module, found), &written, nullptr);
    std::printf("%s %lu\n", Utf8(name).c_str(), static_cast<unsigned long>(written));
  }
  return 0;
}

BOOL CALLBACK PrintWindow(HWND window, LPARAM parameter) {
  DWORD processId = 0;
  ::GetWindowThreadProcessId(window, &processId);
  const auto* only = reinterpret_cast<const std::set<DWORD>*>(parameter);
  if (only && !only->count(processId)) return TRUE;
  wchar_t title[256] = {};
  ::GetWindowTextW(window, title, 256);
  const bool visible = (::GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) != 0;
  std::printf("%lu %d %s\n", static_cast<unsigned long>(processId), visible ? 1 : 0, Utf8(title).c_str());
  return TRUE;
}

int Icon(HMODULE module) {
  // The sizes of a window's icons at 100 % first, then the others.
  for (int size : {16, 32, 48, 20, 24, 40, 64, 256}) {
    const auto icon = static_cast<HICON>(::LoadImageW(module, MAKEINTRESOURCEW(5), IMAGE_ICON, size, size, 0));
    if (!icon) {
      std::printf("%d none\n", size);
      continue;
    }
    ICONINFO info{};
    ::GetIconInfo(icon, &info);
    BITMAP colour{};
    ::GetObjectW(info.hbmColor, sizeof(colour), &colour);
    const HDC screen = ::GetDC(nullptr);
    const HDC memory = ::CreateCompatibleDC(screen);
    const HGDIOBJ previous = ::SelectObject(memory, info.hbmColor);
    const COLORREF centre = ::GetPixel(memory, colour.bmWidth / 2, colour.bmHeight / 2);
    ::SelectObject(memory, previous);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    ::DeleteObject(info.hbmColor);
    ::DeleteObject(info.hbmMask);
    ::DestroyIcon(icon);
    std::printf("%d %ldx%ld %02X%02X%02X\n", size, colour.bmWidth, colour.bmHeight, GetRValue(centre), GetGValue(centre),
                GetBValue(centre));
  }
  return 0;
}

int Checksum(const wchar_t* file) {
  DWORD header = 0;
  DWORD computed = 0;
  if (::MapFileAndCheckSumW(file, &header, &computed) != CHECKSUM_SUCCESS) return 1;
  std::printf("header=0x%08lX computed=0x%08lX\n", static_cast<unsigned long>(header),
              static_cast<unsigned long>(computed));
  return 0;
}

int Trust(const wchar_t* file) {
  WINTRUST_FILE_INFO fileInfo{};
  fileInfo.cbStruct = sizeof(fileInfo);
  fileInfo.pcwszFilePath = file;
  WINTRUST_DATA data{};
  data.cbStruct = sizeof(data);
  data.dwUIChoice = WTD_UI_NONE;
  data.fdwRevocationChecks = WTD_REVOKE_NONE;
  data.dwUnionChoice = WTD_CHOICE_FILE;
  data.pFile = &fileInfo;
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  const LONG result = ::WinVerifyTrust(nullptr, &action, &data);
  std::printf("0x%08lX\n", static_cast<unsigned long>(result));
  return 0;
}

int Version(const wchar_t* file) {
  DWORD ignored = 0;
  const DWORD size = ::GetFileVersionInfoSizeW(file, &ignored);
  if (size == 0) return 1;
  std::vector<unsigned char> block(size);
  if (!::GetFileVersionInfoW(file, 0, size, block.data())) return 1;
  VS_FIXEDFILEINFO* info = nullptr;
  UINT length = 0;
  if (!::VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&info), &length) || !info) return 1;
  std::printf("%lu.%lu.%lu.%lu\n", static_cast<unsigned long>(HIWORD(info->dwProductVersionMS)),
              static_cast<unsigned long>(LOWORD(info->dwProductVersionMS)),
              static_cast<unsigned long>(HIWORD(info->dwProductVersionLS)),
              static_cast<unsigned long>(LOWORD(info->dwProductVersionLS)));
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc >= 2 && argc <= 3 && std::wstring(argv[1]) == L"windows") {
    _setmode(_fileno(stdout), _O_BINARY);
    if (argc == 2) {
      ::EnumWindows(&PrintWindow, 0);
    } else {
      const std::set<DWORD> tree = ProcessTree(static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10)));
      ::EnumWindows(&PrintWindow, reinterpret_cast<LPARAM>(&tree));
    }
    return 0;
  }
  if (argc == 3 && std::wstring(argv[1]) == L"load") {
    std::puts(::LoadLibraryW(argv[2]) ? "loaded" : "not loaded");
    return 0;
  }
  if (argc < 3) {
    std::fputs("usage: vxres strings|manifest|version FILE | vxres toolkit FILE DIR\n", stderr);
    return 2;
  }
  _setmode(_fileno(stdout), _O_BINARY);  // the output is compared byte for byte
  const std::wstring what = argv[1];
  if (what == L"version") return Version(argv[2]);
  if (what == L"trust") return Trust(argv[2]);
  if (what == L"checksum") return Checksum(argv[2]);
  const varnox::toolkit::UniqueModule module(
      ::LoadLibraryExW(argv[2], nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
  if (!module) {
    std::fprintf(stderr, "vxres: cannot load the file (error %lu)\n", ::GetLastError());
    return 1;
  }
  if (what == L"strings") return Strings(module.get());
  if (what == L"manifest") return Manifest(module.get());
  if (what == L"icon") return Icon(module.get());
  if (what == L"toolkit" && argc == 4) return Toolkit(module.get(), argv[3]);
  return 2;
}
