#include "tools/pack/inspect/stub_resources.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "payload/block_index.h"
#include "payload/manifest.h"
#include "payload/redistributable.h"
#include "res/texts.h"
#include "toolkit/language_id.h"
#include "tools/pack/base/text.h"
#include "tools/pack/languages/language_tags.h"
#include "tools/pack/languages/translatable_texts.h"
#include "tools/pack/resources/branding.h"
#include "tools/pack/resources/string_table.h"

namespace varnox::pack {

namespace {

// How much of a resource type a build writes.
enum class Reach {
  kEveryName,              // every name, in every language
  kOneName,                // |name| only, in every language
  kStringTableLanguage,    // every name, in the stub's string-table language only
  kPackedLanguages,        // the blocks of translatable texts, in every language a build packs but the stub's
  kApplicationIconImages,  // the images the application icon's group names
};

struct WrittenByBuild {
  ResourceKey type;
  Reach reach;
  std::optional<ResourceKey> name;  // for kOneName
};

ResourceKey Named(const wchar_t* name) { return ResourceKey::Name(WideToUtf16(name)); }
ResourceKey Named(const char16_t* name) { return ResourceKey::Name(name); }

// Everything a build may write into a stub's resources (build_command.cpp,
// branding.cpp, string_table.cpp, language_tables.cpp). Every other resource is the stub's own,
// which no build changes, adds or removes: the manifest (the rights the
// installer asks for, the DLLs it loads), the dialogs, the version.
const std::vector<WrittenByBuild>& WrittenByBuilds() {
  static const std::vector<WrittenByBuild> table = {
      // The payload: its files, their manifest (101), --raw-resource and
      // --named-resource. A packed stub's old payload goes.
      {Named(payload::kResourceType), Reach::kEveryName, std::nullopt},
      // The .NET Framework redistributable and its release, and nothing
      // else of their type.
      {Named(payload::kRedistributableType), Reach::kOneName, ResourceKey::Id(payload::kRedistributableFileId)},
      {Named(payload::kRedistributableType), Reach::kOneName, ResourceKey::Id(payload::kRedistributableReleaseId)},
      // A compressed payload's block index and blocks.
      {Named(payload::kCompressedResourceType), Reach::kEveryName, std::nullopt},
      // Which pictures were replaced, for inspect.
      {Named(kBrandingRecordType), Reach::kOneName, Named(kBrandingRecordName)},
      // Settings and message texts: --set and the project file write any
      // entry (a block emptied goes), in the stub's string-table language.
      {ResourceKey::Id(kTypeString), Reach::kStringTableLanguage, std::nullopt},
      // --language: each packed language's copy of the blocks that hold
      // translatable texts.
      {ResourceKey::Id(kTypeString), Reach::kPackedLanguages, std::nullopt},
      // --banner and --splash: the picture at 100 % and 200 %, in one
      // language instead of the stub's, or at 100 % alone.
      {PictureType(), Reach::kOneName, ResourceKey::Id(IDP_BANNER_100)},
      {PictureType(), Reach::kOneName, ResourceKey::Id(IDP_BANNER_200)},
      {PictureType(), Reach::kOneName, ResourceKey::Id(IDP_SPLASH_100)},
      {PictureType(), Reach::kOneName, ResourceKey::Id(IDP_SPLASH_200)},
      // --icon: the group, and its images in place of the stub's, at the
      // lowest ids no other icon has.
      {ResourceKey::Id(kTypeGroupIcon), Reach::kOneName, ResourceKey::Id(IDI_APPLICATION_ICON)},
      {ResourceKey::Id(kTypeIcon), Reach::kApplicationIconImages, std::nullopt},
  };
  return table;
}

// What decides, for the two trees, which resources a build wrote.
class BuildWrites {
 public:
  BuildWrites(const TypeMap& installer, const TypeMap& stub)
      : m_stringLanguage(StringTableLanguage(stub)),
        m_stubImages(Images(stub)),
        m_installerImages(Images(installer)),
        m_stubIcons(stub.count(ResourceKey::Id(kTypeIcon)) ? &stub.at(ResourceKey::Id(kTypeIcon)) : nullptr) {}

  bool Covers(const ResourceKey& type, const ResourceKey& name, std::uint16_t language) const {
    for (const WrittenByBuild& written : WrittenByBuilds()) {
      if (!(written.type == type)) continue;
      switch (written.reach) {
        case Reach::kEveryName:
          return true;
        case Reach::kOneName:
          if (name == *written.name) return true;
          break;
        case Reach::kStringTableLanguage:
          if (language == m_stringLanguage) return true;
          break;
        case Reach::kPackedLanguages:
          // A build never packs the table's own language, nor its neutral
          // form, which the system's loader may take for it.
          if (IsTranslatedBlock(name) && language != m_stringLanguage && language != toolkit::NeutralOf(m_stringLanguage) &&
              TagOfLanguage(language)) {
            return true;
          }
          break;
        case Reach::kApplicationIconImages:
          if (!name.isName() && IsApplicationIconImage(name.id)) return true;
          break;
      }
    }
    return false;
  }

 private:
  static bool IsTranslatedBlock(const ResourceKey& name) {
    const auto blocks = res::kTextBlocks;
    return !name.isName() && std::find(blocks.begin(), blocks.end(), name.id) != blocks.end();
  }

  static std::set<std::uint16_t> Images(const TypeMap& tree) {
    const std::vector<std::uint16_t> images = ApplicationIconImages(tree);
    return {images.begin(), images.end()};
  }

  // One of the stub's images the build may have replaced, or one of the
  // installer's at an id the stub's other icons leave free.
  bool IsApplicationIconImage(std::uint16_t id) const {
    if (m_stubImages.count(id)) return true;
    const bool stubHasIt = m_stubIcons && m_stubIcons->count(ResourceKey::Id(id));
    return m_installerImages.count(id) && !stubHasIt;
  }

  std::uint16_t m_stringLanguage;
  std::set<std::uint16_t> m_stubImages;
  std::set<std::uint16_t> m_installerImages;
  const NameMap* m_stubIcons;
};

std::string TypeName(const ResourceKey& type) {
  static const std::map<std::uint16_t, const char*> kStandard = {
      {1, "CURSOR"},        {2, "BITMAP"},   {3, "ICON"},       {4, "MENU"},       {5, "DIALOG"},
      {6, "STRING"},        {7, "FONTDIR"},  {8, "FONT"},       {9, "ACCELERATOR"}, {10, "RCDATA"},
      {11, "MESSAGETABLE"}, {12, "GROUP_CURSOR"}, {14, "GROUP_ICON"}, {16, "VERSION"}, {17, "DLGINCLUDE"},
      {19, "PLUGPLAY"},     {20, "VXD"},     {21, "ANICURSOR"}, {22, "ANIICON"},   {23, "HTML"},
      {24, "MANIFEST"},
  };
  if (type.isName()) return "\"" + TerminalSafe(Utf16ToUtf8(*type.name)) + "\"";
  const auto standard = kStandard.find(type.id);
  return standard != kStandard.end() ? standard->second : std::to_string(type.id);
}

std::string ResourceName(const ResourceKey& type, const ResourceKey& name, std::uint16_t language) {
  const std::string id = name.isName() ? "\"" + TerminalSafe(Utf16ToUtf8(*name.name)) + "\"" : std::to_string(name.id);
  return "resource " + TypeName(type) + " " + id + " (language " + std::to_string(language) + ")";
}

const ResourceData* Find(const TypeMap& tree, const ResourceKey& type, const ResourceKey& name,
                         std::uint16_t language) {
  const auto names = tree.find(type);
  if (names == tree.end()) return nullptr;
  const auto languages = names->second.find(name);
  if (languages == names->second.end()) return nullptr;
  const auto data = languages->second.find(language);
  return data == languages->second.end() ? nullptr : &data->second;
}

bool SameBytes(const ResourceData& a, const ResourceData& b) {
  if (a.size != b.size) return false;
  std::vector<std::uint8_t> ours(64 << 10);
  std::vector<std::uint8_t> theirs(ours.size());
  for (std::uint64_t done = 0; done < a.size;) {
    const std::size_t read = a.ReadAt(done, ours);
    const auto end = ours.begin() + static_cast<std::ptrdiff_t>(read);
    if (b.ReadAt(done, theirs) != read || !std::equal(ours.begin(), end, theirs.begin())) return false;
    done += read;
  }
  return true;
}

using Leaf = std::tuple<ResourceKey, ResourceKey, std::uint16_t>;

void AddLeaves(const TypeMap& tree, std::set<Leaf>& leaves) {
  for (const auto& [type, names] : tree) {
    for (const auto& [name, languages] : names) {
      for (const auto& [language, data] : languages) leaves.insert({type, name, language});
    }
  }
}

// The entries of block |name| in |language| that differ between the trees.
void AddChangedEntries(const TypeMap& installer, const TypeMap& stub, const ResourceKey& name, std::uint16_t language,
                       std::set<std::uint32_t>& ids) {
  const ResourceKey strings = ResourceKey::Id(kTypeString);
  const auto blockOf = [&](const TypeMap& tree) {
    const ResourceData* data = Find(tree, strings, name, language);
    return data ? DecodeStringBlock(data->Load()) : StringBlock{};
  };
  const StringBlock ours = blockOf(installer);
  const StringBlock theirs = blockOf(stub);
  for (std::uint32_t entry = 0; entry < ours.size(); ++entry) {
    if (ours[entry] != theirs[entry]) ids.insert((name.id - 1u) * 16 + entry);
  }
}

std::string PictureName(const ResourceKey& name) {
  for (const PictureSlot& slot : kPictureSlots) {
    if (name == ResourceKey::Id(slot.id100)) return std::string(slot.name) + " at 100 %";
    if (name == ResourceKey::Id(slot.id200)) return std::string(slot.name) + " at 200 %";
  }
  return "picture " + (name.isName() ? TerminalSafe(Utf16ToUtf8(*name.name)) : std::to_string(name.id));
}

}  // namespace

bool CarriesAsStub(const TypeMap& installer, const TypeMap& stub, const ResourceKey& type, const ResourceKey& name) {
  const auto languagesOf = [&](const TypeMap& tree) -> const LanguageMap* {
    const auto names = tree.find(type);
    if (names == tree.end()) return nullptr;
    const auto found = names->second.find(name);
    return found == names->second.end() ? nullptr : &found->second;
  };
  const LanguageMap* ours = languagesOf(installer);
  const LanguageMap* theirs = languagesOf(stub);
  if (!ours || !theirs) return !ours && !theirs;
  if (ours->size() != theirs->size()) return false;
  for (const auto& [language, data] : *ours) {
    const auto other = theirs->find(language);
    if (other == theirs->end() || other->second.codePage != data.codePage || !SameBytes(data, other->second)) {
      return false;
    }
  }
  return true;
}

std::vector<std::string> WrittenResourceChanges(const TypeMap& installer, const TypeMap& stub) {
  const BuildWrites written(installer, stub);
  const std::uint16_t stringLanguage = StringTableLanguage(stub);
  std::set<Leaf> leaves;
  AddLeaves(stub, leaves);
  AddLeaves(installer, leaves);
  std::vector<std::string> pictures;
  bool icon = false;
  std::set<std::uint32_t> entries;
  std::set<std::uint16_t> languages;
  std::size_t payload = 0;
  const ResourceKey toolkit = Named(payload::kResourceType);
  const ResourceKey compressed = Named(payload::kCompressedResourceType);
  const ResourceKey redistributable = Named(payload::kRedistributableType);
  bool dotnet = false;
  for (const auto& [type, name, language] : leaves) {
    if (!written.Covers(type, name, language)) continue;
    const ResourceData* ours = Find(installer, type, name, language);
    const ResourceData* theirs = Find(stub, type, name, language);
    if (ours && theirs && ours->codePage == theirs->codePage && SameBytes(*ours, *theirs)) continue;
    if (type == toolkit || type == compressed) {
      payload += ours ? 1 : 0;
    } else if (type == redistributable) {
      dotnet = true;
    } else if (type == PictureType()) {
      const std::string picture = PictureName(name) + (ours ? "" : " (removed)");
      if (std::find(pictures.begin(), pictures.end(), picture) == pictures.end()) pictures.push_back(picture);
    } else if (type == ResourceKey::Id(kTypeGroupIcon) || type == ResourceKey::Id(kTypeIcon)) {
      icon = true;
    } else if (type == ResourceKey::Id(kTypeString) && language == stringLanguage) {
      AddChangedEntries(installer, stub, name, language, entries);
    } else if (type == ResourceKey::Id(kTypeString)) {
      languages.insert(language);
    }
  }
  std::vector<std::string> changes;
  const auto joined = [](const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : ", ") + part;
    return text;
  };
  if (!pictures.empty()) changes.push_back("pictures: " + joined(pictures));
  if (icon) changes.push_back("icon");
  if (!entries.empty()) {
    std::vector<std::string> ids;
    for (const std::uint32_t id : entries) ids.push_back(std::to_string(id));
    changes.push_back("settings and texts: entries " + joined(ids));
  }
  if (!languages.empty()) {
    std::vector<std::string> tags;
    for (const std::uint16_t language : languages) {
      tags.push_back(TagOfLanguage(language).value_or("?") + " (" + LanguageIdText(language) + ")");
    }
    changes.push_back("languages: " + joined(tags));
  }
  if (payload) changes.push_back("payload: " + CountOf(payload, "resource"));
  if (dotnet) changes.push_back(".NET Framework redistributable");
  return changes;
}

std::optional<std::string> UnwrittenResourceDifference(const TypeMap& installer, const TypeMap& stub) {
  const BuildWrites written(installer, stub);
  std::set<Leaf> leaves;
  AddLeaves(stub, leaves);
  AddLeaves(installer, leaves);
  for (const auto& [type, name, language] : leaves) {
    if (written.Covers(type, name, language)) continue;
    const ResourceData* ours = Find(installer, type, name, language);
    const ResourceData* theirs = Find(stub, type, name, language);
    const std::string what = ResourceName(type, name, language);
    if (!ours) return what + ", which the installer lacks";
    if (!theirs) return what + ", which the stub does not carry";
    if (ours->codePage != theirs->codePage) return what + ", its code page";
    if (!SameBytes(*ours, *theirs)) return what;
  }
  return std::nullopt;
}

}  // namespace varnox::pack
