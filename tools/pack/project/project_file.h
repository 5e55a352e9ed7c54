// The project file: every build setting of an installer in one JSON file
// that lives in the author's repository, and the same settings read back
// from a built installer (inspect --json), so that one turns into the other.
//
//   {
//     "arch": "x64",                 the stub's: x86 (default) or x64
//     "output": "Setup.exe",         the installer to write, relative to the project file
//     "payload": "payload",          folder, relative to the project file
//     "program": "Setup.exe",        relative to the payload folder
//     "productName": "Quelby",
//     "programType": "x86",          x86, x64, x32Only or Any
//     "diskMB": 100,
//     "adminRequired": true,
//     "dotnet": {"4.7.2-full": 0},   row: minimum service pack (-1: not acceptable)
//     "dotnetLinks": {"4.7.2": "https://..."},
//     "helpUrl": "https://...",
//     "dotnetRedist": "ndp48-web.exe",   the .NET Framework redistributable the installer runs
//     "dotnetRedistRelease": 528040,     the release it installs, for one the tool does not know
//     "compress": "lzma",            none (default) or lzma: solid LZMA blocks
//     "blockSizeMB": 64,             with lzma: MB of files a block holds
//     "pictures": {"banner": "banner.bmp", "banner2x": "banner@2x.bmp",   at 100 % and 200 %
//                  "splash": "splash.bmp", "splash2x": "splash@2x.bmp", "icon": "app.ico"},
//     "strings": {"101": "&About %s..."},   any other string-table entry
//     "languages": {"de": "texts/de.json",  translations, by the tag each is packed as:
//                   "ja": "ja",                 a file, a shipped translation by its tag,
//                   "fr": {"language": "fr", "texts": {...}}},   or the translation itself
//     "defaultLanguage": "de",      shown when none is the user's
//     "fillMissingTexts": true,     a text a translation lacks: the default language's
//     "info": "info.xml"             information block from a file, or
//     "infoText": "<info/>"          the block itself
//   }
//
// Unknown keys and values of the wrong type are refused, naming the key.
// varnox-project.schema.json beside this file describes it for editors and
// CI; tests/unit/pack_documents_test.cpp holds it to ProjectFileKeys().
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/pack/languages/language_tables.h"
#include "tools/pack/resources/packed_installer.h"
#include "tools/pack/resources/picture_export.h"
#include "tools/pack/settings/build_settings.h"

namespace varnox::pack {

// Every key the project file's top level may hold, in its order: the
// reader's own and the string-table settings'. Any other is refused.
std::vector<std::string> ProjectFileKeys();

// Applies the project file's settings to |options|; paths in it are taken
// relative to the file's folder. Throws PackError naming the file and key.
void ApplyProjectFile(const std::filesystem::path& file, BuildOptions& options);

// The build settings a packed installer carries, under the project file's
// names. "payload" is "payload" and each replaced picture is named in
// "pictures/": extract the payload and the pictures beside the file under
// those names to build the installer again.
nlohmann::ordered_json ProjectSettingsOf(const PackedInstaller& installer);

// What of an installer a project file holds besides its string table.
struct InstallerFacts {
  bool is64 = false;
  const ManifestRecord* program = nullptr;           // the record of the program it runs
  const payload::BlockIndex* blockIndex = nullptr;   // null: stored
  const std::vector<std::uint8_t>* infoBlock = nullptr;
  std::vector<CarriedLanguage> languages;            // besides the stub's
  std::vector<PictureFile> pictures;                 // the replaced ones, as extract --pictures writes them
};

// The same from what was read of an installer.
nlohmann::ordered_json ProjectSettingsOf(const std::map<std::uint32_t, std::u16string>& stringTable,
                                         const InstallerFacts& facts);

}  // namespace varnox::pack
