// The stubs installed beside the tool, which build and verify-stub take
// when not given one, and the translations shipped with it, which build
// takes for a --language given without a file.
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

// Where the shipped translations are: <prefix>/share/varnox-pack/languages/
// (de.json, pt-BR.json, ... and a README on adding one), or for a tool in
// its build tree, share/varnox-pack/languages/ beside it.
std::filesystem::path InstalledLanguages(const std::filesystem::path& toolFolder);

// The shipped translation for |tag| (canonical, "de-AT"): its own file, or
// else the one of its language ("de.json"). Throws UsageError when there is
// none, naming the shipped ones.
std::filesystem::path RequireShippedLanguage(const std::filesystem::path& toolFolder, const std::string& tag,
                                             const std::string& givenAs);

}  // namespace varnox::pack
