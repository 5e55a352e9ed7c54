#include "tools/pack/project/project_file.h"

#include <cstdint>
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

namespace varnox::pack {

namespace {

using Json = nlohmann::json;

constexpr std::size_t kMaxProjectFile = 16 << 20;

// Reads one project file; every refusal names the file and the key's path.
class ProjectReader {
 public:
  ProjectReader(const std::filesystem::path& file, BuildOptions& options)
      : file_(file), base_(file.parent_path()), options_(options) {}

  void Read() {
    const std::vector<std::uint8_t> bytes = ReadSmallFile(file_, kMaxProjectFile);
    Json root;
    try {
      root = Json::parse(bytes.begin(), bytes.end(), RefusingKeysGivenTwice());
    } catch (const Json::exception& error) {  // a syntax error, or a number beyond every type (1E999)
      throw PackError(file_.string() + ": not valid JSON (" + error.what() + ")");
    }
    if (!root.is_object()) throw PackError(file_.string() + ": the project file holds one JSON object");
    for (const auto& [key, value] : root.items()) Setting(key, value);
    if (options_.info && options_.infoText) Fail("infoText", "give \"info\" or \"infoText\", not both");
  }

 private:
  [[noreturn]] void Fail(const std::string& key, const std::string& why) const {
    throw PackError(file_.string() + ": " + TerminalSafe(key) + ": " + why);
  }

  // The parser keeps the last of two equal keys in one object; the author
  // meant one of them, and a build cannot tell which.
  Json::parser_callback_t RefusingKeysGivenTwice() const {
    struct Open {
      std::string path;  // "dotnet", "" for the whole file
      bool array = false;
      std::set<std::string> keys;
    };
    auto open = std::make_shared<std::vector<Open>>();
    auto lastKey = std::make_shared<std::string>();
    return [this, open, lastKey](int, Json::parse_event_t event, Json& parsed) {
      // The path of what comes next: a key's value, or an array's element.
      const auto inside = [&]() -> std::string {
        if (open->empty()) return {};
        if (open->back().array) return open->back().path + "[]";
        return open->back().path.empty() ? *lastKey : open->back().path + "." + *lastKey;
      };
      switch (event) {
        case Json::parse_event_t::object_start:
        case Json::parse_event_t::array_start:
          open->push_back({inside(), event == Json::parse_event_t::array_start, {}});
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
    return base_ / PathFromUtf8(Text(value, key));
  }

  void Set(std::uint32_t id, std::string text, const std::string& key) {
    const auto [previous, added] = setBy_.emplace(id, key);
    if (!added) Fail(key, "string-table entry " + std::to_string(id) + " is set by " + previous->second + " already");
    options_.strings[id] = std::move(text);
  }

  void Setting(const std::string& key, const Json& value) {
    if (key == "payload") {
      options_.payload = Path(value, key);
    } else if (key == "program") {
      options_.program = Text(value, key);
    } else if (key == "productName") {
      std::string name = Text(value, key);
      // An empty entry is no entry: the stub's own name would be shown.
      if (name.empty()) Fail(key, "empty; give the name the installer shows");
      Set(IDS_PRODUCT_NAME, std::move(name), key);
    } else if (key == "programType") {
      const std::string type = Text(value, key);
      if (!IsProgramType(type)) Fail(key, "expected " + NameList(ProgramTypes()) + ", not \"" + type + "\"");
      Set(IDS_PROGRAM_TYPE, type, key);
    } else if (key == "diskMB") {
      Set(IDS_REQUIRED_DISK_MB, std::to_string(Number(value, key, 0, std::numeric_limits<std::int32_t>::max())), key);
    } else if (key == "adminRequired") {
      if (!value.is_boolean()) Fail(key, "expected true or false");
      Set(IDS_ADMIN_REQUIRED, value.get<bool>() ? "1" : "0", key);
    } else if (key == "dotnet") {
      for (const auto& [row, level] : Object(value, key).items()) {
        const std::string path = key + "." + row;
        const auto id = DotNetRowId(row);
        if (!id) Fail(path, "unknown row; rows are " + NameList(DotNetRows(), ", "));
        Set(*id, std::to_string(Number(level, path, -1, 1000)), path);
      }
    } else if (key == "dotnetLinks") {
      for (const auto& [version, address] : Object(value, key).items()) {
        const std::string path = key + "." + version;
        const auto id = DotNetLinkId(version);
        if (!id) Fail(path, "unknown release; releases are " + NameList(DotNetLinks(), " and "));
        Set(*id, Text(address, path), path);
      }
    } else if (key == "helpUrl") {
      Set(IDS_HELP_PAGE, Text(value, key), key);
    } else if (key == "compress") {
      const std::string method = Text(value, key);
      if (method != "none" && method != "lzma") Fail(key, "expected none or lzma, not \"" + method + "\"");
      options_.compress = method;
    } else if (key == "blockSizeMB") {
      options_.blockSizeMB = static_cast<std::uint32_t>(Number(value, key, kMinBlockSizeMB, kMaxBlockSizeMB));
    } else if (key == "pictures") {
      for (const auto& [picture, file] : Object(value, key).items()) {
        const std::string path = key + "." + picture;
        const std::string givenAs = file_.string() + ": " + path;
        if (picture == "banner") {
          options_.branding.banner = Path(file, path);
          options_.branding.bannerGivenAs = givenAs;
        } else if (picture == "banner2x") {
          options_.branding.banner2x = Path(file, path);
          options_.branding.banner2xGivenAs = givenAs;
        } else if (picture == "splash") {
          options_.branding.splash = Path(file, path);
          options_.branding.splashGivenAs = givenAs;
        } else if (picture == "splash2x") {
          options_.branding.splash2x = Path(file, path);
          options_.branding.splash2xGivenAs = givenAs;
        } else if (picture == "icon") {
          options_.branding.icon = Path(file, path);
          options_.branding.iconGivenAs = givenAs;
        } else {
          Fail(path, "unknown picture; pictures are banner, banner2x, splash, splash2x and icon");
        }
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
        language.givenAs = file_.string() + ": " + TerminalSafe(path);
        if (translation.is_string()) {
          language.file = Path(translation, path);
        } else if (translation.is_object()) {
          language.text = translation.dump();
        } else {
          Fail(path, "expected a translation file, or a translation itself ({\"language\": ..., \"texts\": ...})");
        }
        options_.languages.sources.push_back(std::move(language));
      }
    } else if (key == "defaultLanguage") {
      options_.languages.defaultTag = Text(value, key);
      options_.languages.defaultTagGivenAs = file_.string() + ": " + key;
    } else if (key == "fillMissingTexts") {
      if (!value.is_boolean()) Fail(key, "expected true or false");
      options_.languages.fillMissingTexts = value.get<bool>();
    } else if (key == "info") {
      options_.info = Path(value, key);
      options_.infoGivenAs = file_.string() + ": " + key;
    } else if (key == "infoText") {
      options_.infoText = Text(value, key);
    } else if (key == "inspected") {
      // What inspect --json found besides the settings; a build does not use it.
    } else {
      Fail(key, "unknown key");
    }
  }

  std::filesystem::path file_;
  std::filesystem::path base_;
  BuildOptions& options_;
  std::map<std::uint32_t, std::string> setBy_;
};

// |text| as the whole number it spells exactly ("007" and "+1" do not).
std::optional<std::int64_t> CanonicalNumber(const std::string& text, std::int64_t low, std::int64_t high) {
  std::size_t used = 0;
  long long value = 0;
  try {
    value = std::stoll(text, &used, 10);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (used != text.size() || std::to_string(value) != text || value < low || value > high) return std::nullopt;
  return value;
}

}  // namespace

void ApplyProjectFile(const std::filesystem::path& file, BuildOptions& options) {
  ProjectReader(file, options).Read();
}

nlohmann::ordered_json ProjectSettingsOf(const PackedInstaller& installer) {
  const auto& index = installer.blockIndex();
  const auto& block = installer.infoBlock();
  const std::vector<CarriedLanguage> languages =
      CarriedLanguages(installer.resources(), StringTableLanguage(installer.resources()));
  return ProjectSettingsOf(installer.strings(), installer.Program(), index ? &*index : nullptr,
                           block ? &*block : nullptr, languages);
}

nlohmann::ordered_json ProjectSettingsOf(const std::map<std::uint32_t, std::u16string>& stringTable,
                                         const payload::CResourceFile* program, const payload::BlockIndex* blockIndex,
                                         const std::vector<std::uint8_t>* infoBlock,
                                         const std::vector<CarriedLanguage>& languages) {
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
  auto anyText = [](const std::string& text) { return std::optional<std::string>(text); };

  nlohmann::ordered_json settings;
  settings["payload"] = "payload";
  if (program) settings["program"] = WideToUtf8(program->m_strFileName);
  if (auto name = take(IDS_PRODUCT_NAME, anyText)) settings["productName"] = *name;
  if (auto type = take(IDS_PROGRAM_TYPE, [](const std::string& text) {
        return IsProgramType(text) ? std::optional<std::string>(text) : std::nullopt;
      })) {
    settings["programType"] = *type;
  }
  if (auto disk = take(IDS_REQUIRED_DISK_MB, [](const std::string& text) {
        return CanonicalNumber(text, 0, std::numeric_limits<std::int32_t>::max());
      })) {
    settings["diskMB"] = *disk;
  }
  if (auto admin = take(IDS_ADMIN_REQUIRED, [](const std::string& text) {
        return text == "0" || text == "1" ? std::optional<bool>(text == "1") : std::nullopt;
      })) {
    settings["adminRequired"] = *admin;
  }
  for (const res::DotNetRow& row : DotNetRows()) {
    if (auto level = take(row.id, [](const std::string& text) { return CanonicalNumber(text, -1, 1000); })) {
      settings["dotnet"][row.name] = *level;
    }
  }
  for (const res::DotNetLink& release : DotNetLinks()) {
    if (auto address = take(release.id, anyText)) settings["dotnetLinks"][release.name] = *address;
  }
  if (auto help = take(IDS_HELP_PAGE, anyText)) settings["helpUrl"] = *help;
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
