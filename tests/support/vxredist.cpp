// vxredist: the end-to-end tests' stand-in for a .NET Framework
// redistributable. Its version resource (vxredist.rc) names it 4.8 as
// Microsoft's does, so the packer's table recognises it. Steered by
// environment variables (inherited from the installer that runs it):
//   VXREDIST_RECORD=FILE    append its command line to FILE, one line a run
//   VXREDIST_RELEASE=N      leave .NET Framework 4.8 with the Release value N
//                           in the setup keys of both registry views, as
//                           the framework's setup does; none when unset
//   VXREDIST_EXIT=N         exit with N (decimal), 0 by default
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/environment.h"
#include "tests/support/utf8.h"
#include "toolkit/win32/windows_api.h"

namespace {

using varnox::testing::Environment;
using varnox::testing::Utf8;

// The keys 4.8's setup writes, in the registry view |view|.
bool WriteRelease(DWORD release, REGSAM view) {
  for (const wchar_t* key : {L"Software\\Microsoft\\NET Framework Setup\\NDP\\v4\\Client",
                             L"Software\\Microsoft\\NET Framework Setup\\NDP\\v4\\Full"}) {
    HKEY opened = nullptr;
    if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_SET_VALUE | view, nullptr, &opened, nullptr) !=
        ERROR_SUCCESS) {
      return false;
    }
    const DWORD one = 1;
    const DWORD zero = 0;
    const wchar_t version[] = L"4.8.04084";
    bool written = ::RegSetValueExW(opened, L"Install", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4) == 0 &&
                   ::RegSetValueExW(opened, L"Servicing", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&zero), 4) == 0 &&
                   ::RegSetValueExW(opened, L"Release", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&release), 4) == 0 &&
                   ::RegSetValueExW(opened, L"Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(version),
                                    sizeof version) == 0;
    ::RegCloseKey(opened);
    if (!written) return false;
  }
  return true;
}

}  // namespace

int wmain() {
  const std::wstring record = Environment(L"VXREDIST_RECORD");
  if (!record.empty()) {
    if (FILE* file = _wfopen(record.c_str(), L"ab")) {
      const std::string line = Utf8(::GetCommandLineW()) + "\n";
      std::fwrite(line.data(), 1, line.size(), file);
      std::fclose(file);
    }
  }
  const std::wstring release = Environment(L"VXREDIST_RELEASE");
  if (!release.empty()) {
    const auto value = static_cast<DWORD>(std::wcstoul(release.c_str(), nullptr, 10));
    if (!WriteRelease(value, KEY_WOW64_64KEY) || !WriteRelease(value, KEY_WOW64_32KEY)) return 90;
  }
  const std::wstring exitCode = Environment(L"VXREDIST_EXIT");
  return exitCode.empty() ? 0 : static_cast<int>(std::wcstoul(exitCode.c_str(), nullptr, 10));
}
