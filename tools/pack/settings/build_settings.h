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
  std::filesystem::path output;
  std::optional<std::filesystem::path> payload;
  std::optional<std::string> program;
  std::map<std::uint32_t, std::string> strings;  // string-table entries to set (UTF-8)
  std::optional<GivenFile> info;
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
