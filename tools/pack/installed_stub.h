// The stubs installed beside the tool, which build and verify-stub take
// when not given one.
#pragma once

#include <filesystem>
#include <string>

namespace varnox::pack {

// Where an installed varnox-pack keeps the stubs, relative to the folder of
// the tool itself: <prefix>/bin/varnox-pack, <prefix>/share/varnox-pack/stubs/
// x86/VarnoxInstaller.exe (i686) and x64/VarnoxInstaller.exe (x86_64).
std::filesystem::path InstalledStub(const std::filesystem::path& toolFolder, const std::string& arch);

// The installed stub of |arch| ("x86" or "x64"), which |command| takes when
// not given one; throws UsageError when there is none (|toolFolder| empty:
// the tool does not know where it is).
std::filesystem::path RequireInstalledStub(const std::filesystem::path& toolFolder, const std::string& arch,
                                           const std::string& command);

}  // namespace varnox::pack
