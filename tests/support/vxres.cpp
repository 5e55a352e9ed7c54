// vxres: prints resources of a Windows executable, for tests that check what
// a build (or a packer) put into a file. The module is loaded as a data file,
// so any architecture can be read.
//   vxres strings FILE        every string-table entry as "id=text" (UTF-8,
//                             with \n, \r, \t and \\ escaped), one a line
//   vxres manifest FILE       the RT_MANIFEST resource 1, raw
//   vxres version FILE        the fixed file info's product version a.b.c.d
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <memory>
#include <type_traits>
#include <cwchar>
#include <string>
#include <vector>

#include "toolkit/win32/windows_api.h"

namespace {

struct ModuleDeleter {
  void operator()(HMODULE module) const { ::FreeLibrary(module); }
};

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int needed = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(needed), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), needed, nullptr, nullptr);
  return out;
}

std::string Escaped(const std::wstring& text) {
  std::wstring out;
  for (wchar_t c : text) {
    switch (c) {
      case L'\n': out += L"\\n"; break;
      case L'\r': out += L"\\r"; break;
      case L'\t': out += L"\\t"; break;
      case L'\\': out += L"\\\\"; break;
      default: out += c;
    }
  }
  return Utf8(out);
}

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
  if (argc != 3) {
    std::fputs("usage: vxres strings|manifest|version FILE\n", stderr);
    return 2;
  }
  _setmode(_fileno(stdout), _O_BINARY);  // the output is compared byte for byte
  const std::wstring what = argv[1];
  if (what == L"version") return Version(argv[2]);
  const std::unique_ptr<std::remove_pointer_t<HMODULE>, ModuleDeleter> module(
      ::LoadLibraryExW(argv[2], nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
  if (!module) {
    std::fprintf(stderr, "vxres: cannot load the file (error %lu)\n", ::GetLastError());
    return 1;
  }
  if (what == L"strings") return Strings(module.get());
  if (what == L"manifest") return Manifest(module.get());
  return 2;
}
