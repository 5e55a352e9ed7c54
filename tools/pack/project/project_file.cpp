#include "tools/pack/project/project_file.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <set>

#include "res/string_table.h"
#include "tools/pack/base/small_file.h"
#include "tools/pack/base/pack_error.h"
#include "tools/pack/base/text.h"
#include "tools/pack/languages/language_tags.h"
#include "tools/pack/languages/translatable_texts.h"
#include "tools/pack/resources/payload_plan.h"
#include "tools/pack/resources/string_table.h"
#include "tools/pack/settings/configuration_entries.h"
#include "tools/pack/settings/dotnet_requirement.h"
#include "tools/pack/settings/picture_settings.h"
#include "tools/pack/settings/string_settings.h"

namespace varnox::pack {

namespace {

using Json = nlohmann::json;

constexpr std::size_t kMaxProjectFile = 16 << 20;

// The reader's own keys, besides the string-table settings' (which follow
// "program"): a key read below and not listed here is refused as unknown.
constexpr const char* kOwnKeysBefore[] = {"arch", "output", "payload", "program"};
constexpr const char* kOwnKeysAfter[] = {"compress",         "blockSizeMB",  "pictures",           "strings",
                                         "languages",        "defaultLanguage", "fillMissingTexts", "dotnetRedist",
                                         "dotnetRedistRelease", "info",      "infoText",           "inspected"};
// Far deeper than any setting (a translation's texts are five levels down).
constexpr std::size_t kMaxProjectNesting = 32;

// Reads one project file; every refusal names the file and the key's path.
class ProjectReader {
 public:
  ProjectReader(const std::filesystem::path& file, BuildOptions& options)
      : m_file(file), m_base(file.parent_path()), m_options(options) {}

  void Read() {
    const std::vector<std::uint8_t> bytes = ReadSmallFile(m_file, kMaxProjectFile);
    Json root;
    try {
      root = Json::parse(bytes.begin(), bytes.end(), RefusingKeysGivenTwice());
    } catch (const Json::exception& error) {  // a syntax error, or a number beyond every type (1E999)
      throw PackError(m_file.string() + ": not valid JSON (" + error.what() + ")");
    }
    if (!root.is_object()) throw PackError(m_file.string() + ": the project file holds one JSON object");
    for (const auto& [key, value] : root.items()) Setting(key, value);
    if (m_options.info && m_options.infoText) Fail("infoText", "give \"info\" or \"infoText\", not both");
  }

 private:
  [[noreturn]] void Fail(const std::string& key, const std::string& why) const {
    throw PackError(m_file.string() + ": " + TerminalSafe(key) + ": " + why);
  }

  // The parser keeps the last of two equal keys in one object; the author
  // meant one of them, and a build cannot tell which. Each open object or
  // array keeps only its own key, so memory follows the file's size however
  // deep it nests; the path of a key is made only for a refusal.
  Json::parser_callback_t RefusingKeysGivenTwice() const {
    struct Open {
      std::string key;  // under which it sits in the one that holds it; "" for the whole file
      bool array = false;
      std::set<std::string> keys;
    };
    auto open = std::make_shared<std::vector<Open>>();
    auto lastKey = std::make_shared<std::string>();
    return [this, open, lastKey](int, Json::parse_event_t event, Json& parsed) {
      // The path of what comes next: a key's value, or an array's element.
      const auto inside = [&]() -> std::string {
        std::string path;
        for (std::size_t level = 1; level <= open->size(); ++level) {
          const bool inArray = (*open)[level - 1].array;
          const std::string& key = level < open->size() ? (*open)[level].key : *lastKey;
          path += inArray ? "[]" : (path.empty() ? "" : ".") + key;
        }
        return path;
      };
      switch (event) {
        case Json::parse_event_t::object_start:
        case Json::parse_event_t::array_start:
          if (open->size() >= kMaxProjectNesting) {
            Fail(inside(), "nested deeper than " + std::to_string(kMaxProjectNesting) + " levels");
          }
          open->push_back({open->empty() || open->back().array ? std::string() : *lastKey,
                           event == Json::parse_event_t::array_start,
                           {}});
          break;
        case Json::parse_event_t::object_end:
        case Json::parse_event_t::array_end:
          open->pop_back();
          break;
        case Json::parse_event_t::key:
          *lastKey = parsed.get<std::string>();
          if (!open->back().keys.insert(*lastKey).second) Fail(inside(), "given twice");
          break;
        case Json::parse_event_t::value:
          break;
      }
      return true;
    };
  }

  std::string Text(const Json& value, const std::string& key) const {
    if (!value.is_string()) Fail(key, "expected a string");
    std::string text = value.get<std::string>();
    // A NUL would end the text where the installer reads it, and cut every
    // message that quotes it.
    if (text.find('\0') != std::string::npos) Fail(key, "holds a NUL character: \"" + TerminalSafe(text) + "\"");
    return text;
  }

  std::int64_t Number(const Json& value, const std::string& key, std::int64_t low, std::int64_t high) const {
    if (!value.is_number_integer()) Fail(key, "expected a whole number");
    const auto number = value.get<std::int64_t>();
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(high)) {
      Fail(key, "expected a number from " + std::to_string(low) + " to " + std::to_string(high));
    }
    if (number < low || number > high) {
      Fail(key, "expected a number from " + std::to_string(low) + " to " + std::to_string(high));
    }
    return number;
  }

  const Json& Object(const Json& value, const std::string& key) const {
    if (!value.is_object()) Fail(key, "expected an object");
    return value;
  }

  std::filesystem::path Path(const Json& value, const std::string& key) const {
    return m_base / PathFromUtf8(Text(value, key));
  }

  void Set(std::uint32_t id, std::string text, const std::string& key) {
    const auto [previous, added] = m_setBy.emplace(id, key);
    if (!added) Fail(key, "string-table entry " + std::to_string(id) + " is set by " + previous->second + " already");
    m_options.strings[id] = std::move(text);
  }

  // A string-table setting, or each member of a family of them.
  void StringSettingOf(const StringSetting& setting, const Json& value) {
    const std::string key = setting.key;
    if (!setting.family()) {
      Set(setting.id, Entry(setting, value, key), key);
      return;
    }
    if (IsDotNetRowSetting(setting)) m_options.namesDotNetRows = true;
    for (const auto& [name, member] : Object(value, key).items()) {
      const std::string path = key + "." + name;
      const auto id = MemberId(setting, name);
      if (!id) {
        Fail(path, std::string("unknown ") + setting.memberWord + "; " + setting.memberWord + "s are " +
                       MemberNames(setting, ", "));
      }
      Set(*id, Entry(setting, member, path), path);
    }
  }

  std::string Entry(const StringSetting& setting, const Json& value, const std::string& key) const {
    // null is the one value that says "none"; nothing else may pass for it.
    if (setting.form == SettingForm::kAddress && !value.is_null() && !value.is_string()) {
      Fail(key, "expected a string, or null for no help page");
    }
    SettingValue read;
    if (value.is_string()) {
      read = Text(value, key);
    } else if (value.is_boolean()) {
      read = value.get<bool>();
    } else if (value.is_number_integer()) {
      // Beyond every setting's range either way.
      read = value.is_number_unsigned() && value.get<std::uint64_t>() > std::numeric_limits<std::int64_t>::max()
                 ? std::numeric_limits<std::int64_t>::max()
                 : value.get<std::int64_t>();
    }
    auto entry = EntryOf(setting, read);
    if (const auto* refusal = std::get_if<SettingRefusal>(&entry)) Fail(key, refusal->why);
    return std::get<std::string>(std::move(entry));
  }

  void Setting(const std::string& key, const Json& value) {
    const std::vector<std::string> keys = ProjectFileKeys();
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) Fail(key, "unknown key");
    if (key == "arch") {
      const std::string arch = Text(value, key);
      if (arch != "x86" && arch != "x64") Fail(key, "expected x86 or x64, not \"" + arch + "\"");
      m_options.arch = arch;
      m_options.archGivenAs = m_file.string() + ": " + key;
    } else if (key == "output") {
      m_options.output = Path(value, key);
    } else if (key == "payload") {
      m_options.payload = Path(value, key);
    } else if (key == "program") {
      m_options.program = Text(value, key);
    } else if (const StringSetting* setting = StringSettingOfKey(key)) {
      StringSettingOf(*setting, value);
    } else if (key == "compress") {
      const std::string method = Text(value, key);
      const auto named = CompressionNamed(method);
      if (!named) Fail(key, "expected none or lzma, not \"" + method + "\"");
      m_options.compress = *named;
    } else if (key == "blockSizeMB") {
      m_options.blockSizeMB = static_cast<std::uint32_t>(Number(value, key, kMinBlockSizeMB, kMaxBlockSizeMB));
    } else if (key == "pictures") {
      for (const auto& [name, file] : Object(value, key).items()) {
        const std::string path = key + "." + name;
        const PictureSetting* picture = nullptr;
        for (const PictureSetting& known : PictureSettings()) {
          if (name == known.key) picture = &known;
        }
        if (!picture) Fail(path, "unknown picture; pictures are banner, banner2x, splash, splash2x and icon");
        m_options.branding.*picture->file = GivenFile{Path(file, path), m_file.string() + ": " + path};
      }
    } else if (key == "strings") {
      for (const auto& [idText, text] : Object(value, key).items()) {
        const std::string path = key + "." + idText;
        // Digits only: a blank or a sign is not part of an id.
        unsigned long id = 0;
        const bool digits = !idText.empty() && idText.size() <= 5 &&
                            idText.find_first_not_of("0123456789") == std::string::npos;
        if (digits) id = std::stoul(idText);
        if (!digits || id > 65535) Fail(path, "a string-table id is a number from 0 to 65535");
        Set(static_cast<std::uint32_t>(id), Text(text, path), path);
      }
    } else if (key == "languages") {
      for (const auto& [tag, translation] : Object(value, key).items()) {
        const std::string path = key + "." + tag;
        LanguageSource language;
        language.tag = tag;
        language.givenAs = m_file.string() + ": " + TerminalSafe(path);
        if (translation.is_string()) {
          // A tag alone, as --language takes it, is the shipped translation.
          const std::string text = Text(translation, path);
          const auto named = FindLanguageTag(text);
          if (named && text.find_first_of("./\\") == std::string::npos) {
            language.shipped = named->tag;
          } else {
            language.file = Path(translation, path);
          }
        } else if (translation.is_object()) {
          language.text = translation.dump();
        } else {
          Fail(path, "expected a translation file, or a translation itself ({\"language\": ..., \"texts\": ...})");
        }
        m_options.languages.sources.push_back(std::move(language));
      }
    } else if (key == "defaultLanguage") {
      m_options.languages.defaultTag = Text(value, key);
      m_options.languages.defaultTagGivenAs = m_file.string() + ": " + key;
    } else if (key == "fillMissingTexts") {
      if (!value.is_boolean()) Fail(key, "expected true or false");
      m_options.languages.fillMissingTexts = value.get<bool>();
    } else if (key == "dotnetRedist") {
      m_options.dotnetRedist = GivenFile{Path(value, key), m_file.string() + ": " + key};
    } else if (key == "dotnetRedistRelease") {
      m_options.dotnetRedistRelease =
          static_cast<std::uint32_t>(Number(value, key, 1, std::numeric_limits<std::int32_t>::max()));
    } else if (key == "info") {
      m_options.info = GivenFile{Path(value, key), m_file.string() + ": " + key};
    } else if (key == "infoText") {
      m_options.infoText = Text(value, key);
    } else if (key == "inspected") {
      // What inspect --json found besides the settings; a build does not use it.
    } else {
      Fail(key, "unknown key");
    }
  }

  std::filesystem::path m_file;
  std::filesystem::path m_base;
  BuildOptions& m_options;
  std::map<std::uint32_t, std::string> m_setBy;
};

nlohmann::ordered_json JsonOf(const SettingValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  if (const auto* number = std::get_if<std::int64_t>(&value)) return *number;
  if (const auto* truth = std::get_if<bool>(&value)) return *truth;
  return nullptr;
}

}  // namespace

std::vector<std::string> ProjectFileKeys() {
  std::vector<std::string> keys(std::begin(kOwnKeysBefore), std::end(kOwnKeysBefore));
  for (const StringSetting& setting : StringSettings()) keys.push_back(setting.key);
  keys.insert(keys.end(), std::begin(kOwnKeysAfter), std::end(kOwnKeysAfter));
  return keys;
}

void ApplyProjectFile(const std::filesystem::path& file, BuildOptions& options) {
  ProjectReader(file, options).Read();
}

nlohmann::ordered_json ProjectSettingsOf(const PackedInstaller& installer) {
  const auto& index = installer.blockIndex();
  const auto& block = installer.infoBlock();
  InstallerFacts facts;
  facts.is64 = installer.image().is64();
  facts.program = installer.Program();
  facts.blockIndex = index ? &*index : nullptr;
  facts.infoBlock = block ? &*block : nullptr;
  facts.languages = CarriedLanguages(installer.resources(), StringTableLanguage(installer.resources()));
  facts.pictures = ReplacedPictureFiles(installer.resources());
  return ProjectSettingsOf(installer.strings(), facts);
}

nlohmann::ordered_json ProjectSettingsOf(const std::map<std::uint32_t, std::u16string>& stringTable,
                                         const InstallerFacts& facts) {
  const ManifestRecord* program = facts.program;
  const payload::BlockIndex* blockIndex = facts.blockIndex;
  const std::vector<std::uint8_t>* infoBlock = facts.infoBlock;
  const std::vector<CarriedLanguage>& languages = facts.languages;
  std::map<std::uint32_t, std::string> entries;
  for (const auto& [id, text] : stringTable) entries[id] = Utf16ToUtf8(text);
  // Takes the entry out of |entries| when |accept| gives a value for it.
  auto take = [&entries](std::uint32_t id, auto accept) {
    using Result = decltype(accept(std::string()));
    const auto found = entries.find(id);
    if (found == entries.end()) return Result();
    Result value = accept(found->second);
    if (value) entries.erase(found);
    return value;
  };

  nlohmann::ordered_json settings;
  settings["arch"] = facts.is64 ? "x64" : "x86";
  settings["payload"] = "payload";
  if (program) settings["program"] = WideToUtf8(program->name);
  for (const StringSetting& setting : StringSettings()) {
    auto shown = [&setting](const std::string& text) { return ProjectValueOf(setting, text); };
    if (!setting.family()) {
      if (auto value = take(setting.id, shown)) {
        settings[setting.key] = JsonOf(*value);
      } else if (setting.form == SettingForm::kAddress && !stringTable.count(setting.id)) {
        settings[setting.key] = nullptr;  // an empty entry: the table holds none, and the installer opens none
      }
      continue;
    }
    // Named, the rows are the only ones a build accepts: a table that lacks
    // one (which the installer reads as 0) keeps its rows as plain entries,
    // so that it is built again as it is.
    if (IsDotNetRowSetting(setting) && std::ranges::any_of(setting.members, [&entries](const SettingMember& member) {
          return entries.count(member.id) == 0;
        })) {
      continue;
    }
    for (const SettingMember& member : setting.members) {
      if (auto value = take(member.id, shown)) settings[setting.key][member.name] = JsonOf(*value);
    }
  }
  // The default language by its tag, when it is one the installer carries.
  if (auto tag = take(IDS_DEFAULT_LANGUAGE, [&languages](const std::string& text) -> std::optional<std::string> {
        for (const CarriedLanguage& language : languages) {
          if (language.tag && text == LanguageIdText(language.langid)) return language.tag;
        }
        return std::nullopt;
      })) {
    settings["defaultLanguage"] = *tag;
  }
  if (!entries.empty()) {
    // Appended in id order rather than set by key: an ordered object looks a
    // key up by walking its members, which for the 65,536 entries a table
    // may hold took minutes.
    nlohmann::ordered_json::object_t strings;
    strings.reserve(entries.size());
    for (const auto& [id, text] : entries) strings.emplace_back(std::to_string(id), text);
    settings["strings"] = std::move(strings);
  }
  bool textsMissing = false;
  for (const CarriedLanguage& language : languages) {
    if (!language.tag) continue;  // not one a build packs
    nlohmann::ordered_json texts = nlohmann::ordered_json::object();
    for (const TranslatableText& text : TranslatableTexts()) {
      const auto found = language.texts.find(text.id);
      if (found != language.texts.end()) {
        texts[text.key] = {{"text", Utf16ToUtf8(found->second)}};
      } else {
        textsMissing = true;
      }
    }
    settings["languages"][*language.tag] = {{"language", *language.tag}, {"texts", std::move(texts)}};
  }
  if (textsMissing) settings["fillMissingTexts"] = true;
  for (const PictureFile& picture : facts.pictures) {
    settings["pictures"][picture.key] = std::string(kPicturesFolder) + "/" + picture.name;
  }
  if (blockIndex) {
    settings["compress"] = "lzma";
    settings["blockSizeMB"] = blockIndex->blockSizeMB;
  }

  if (infoBlock) {
    const std::string text(infoBlock->begin(), infoBlock->end());
    bool printable = text.find('\0') == std::string::npos;
    try {
      Utf8ToUtf16(text);
    } catch (const PackError&) {
      printable = false;
    }
    if (printable) settings["infoText"] = text;
  }
  return settings;
}

}  // namespace varnox::pack
