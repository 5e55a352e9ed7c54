// What a build is made from, however it was given: the command line, a
// project file, or both.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "tools/pack/base/given_file.h"
#include "tools/pack/languages/build_languages.h"
#include "tools/pack/resources/branding.h"
#include "tools/pack/resources/compression.h"

namespace varnox::pack {

struct BuildOptions {
  std::filesystem::path stub;
  // The stub's architecture the installer must have ("x86" or "x64"); with
  // no stub given, the installed stub of it is taken. Without it: x86.
  std::optional<std::string> arch;
  std::string archGivenAs;  // "--arch", or the project file's key
  std::filesystem::path output;
  std::optional<std::filesystem::path> payload;
  std::optional<std::string> program;
  std::map<std::uint32_t, std::string> strings;  // string-table entries to set (UTF-8)
  bool namesDotNetRows = false;  // --dotnet or "dotnet" given: the rows it names are the only ones accepted
  std::optional<GivenFile> info;
  // The .NET Framework redistributable the installer runs when the check
  // fails, and the release it installs when the tool's table does not know it.
  std::optional<GivenFile> dotnetRedist;
  std::optional<std::uint32_t> dotnetRedistRelease;
  std::optional<std::string> infoText;  // the information block itself, instead of |info|
  std::map<std::uint32_t, std::filesystem::path> rawResources;
  std::optional<std::filesystem::path> rawManifest;
  std::map<std::string, std::filesystem::path> namedResources;
  Branding branding;
  bool stripSignature = false;
  Compression compress = Compression::kNone;
  std::uint32_t blockSizeMB = kAutomaticBlockSizeMB;
  LanguageChoice languages;
};

}  // namespace varnox::pack
