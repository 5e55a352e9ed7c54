#include "tools/pack/settings/string_settings.h"

#include <limits>
#include <vector>

#include "res/dotnet_releases.h"
#include "res/string_table.h"
#include "tools/pack/settings/configuration_entries.h"

namespace varnox::pack {

namespace {

constexpr std::int64_t kMaxMegabytes = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kMaxServicePack = 1000;

// A table of the res/ headers (the .NET rows, the download pages) as the
// members of a family.
template <typename Named>
std::vector<SettingMember> MembersOf(std::span<const Named> table) {
  std::vector<SettingMember> members;
  for (const Named& entry : table) members.push_back({entry.name, entry.id});
  return members;
}

std::span<const SettingMember> DotNetRowMembers() {
  static const std::vector<SettingMember> members = MembersOf(DotNetRows());
  return members;
}

std::span<const SettingMember> DotNetLinkMembers() {
  static const std::vector<SettingMember> members = MembersOf(DotNetLinks());
  return members;
}

std::optional<std::pair<std::int64_t, std::int64_t>> RangeOf(SettingForm form) {
  if (form == SettingForm::kMegabytes) return std::pair{std::int64_t{0}, kMaxMegabytes};
  if (form == SettingForm::kServicePack) return std::pair{std::int64_t{-1}, kMaxServicePack};
  return std::nullopt;
}

std::string Quoted(const SettingValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return ", not \"" + *text + "\"";
  return {};
}

// |text| as the whole number it spells exactly ("007" and "+1" do not).
std::optional<std::int64_t> CanonicalNumber(const std::string& text) {
  if (text.empty() || text.size() > 20) return std::nullopt;
  std::size_t used = 0;
  long long value = 0;
  try {
    value = std::stoll(text, &used, 10);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (used != text.size() || std::to_string(value) != text) return std::nullopt;
  return value;
}

}  // namespace

std::string ValueNameOf(const StringSetting& setting) {
  if (*setting.valueName) return setting.valueName;
  switch (setting.form) {
    case SettingForm::kName:
      return "NAME";
    case SettingForm::kProgramType:
      return "TYPE";
    case SettingForm::kMegabytes:
      return "MB";
    case SettingForm::kYesNo:
      return "ANSWER";
    case SettingForm::kServicePack:
      return "SP";
    case SettingForm::kAddress:
      return "URL";
    case SettingForm::kText:
      break;
  }
  return "TEXT";
}

std::span<const StringSetting> StringSettings() {
  // In the project file's order, which inspect --json and the help follow.
  static const std::vector<StringSetting> settings = {
      {"--product-name", "productName", "product display name", SettingForm::kName, IDS_PRODUCT_NAME, {}},
      {"--program-type", "programType", "processor mode of the payload", SettingForm::kProgramType,
       IDS_PROGRAM_TYPE, {}},
      {"--disk-mb", "diskMB", "free disk space required, MB", SettingForm::kMegabytes, IDS_REQUIRED_DISK_MB, {}},
      {"--admin-required", "adminRequired", "whether administrator rights are needed", SettingForm::kYesNo,
       IDS_ADMIN_REQUIRED, {}},
      {"--dotnet", "dotnet",
       "minimum service pack of a .NET row (-1: not acceptable); rows: " + NameList(DotNetRows(), ", "),
       SettingForm::kServicePack, 0, DotNetRowMembers(), "row", "ROW=SP"},
      {"--dotnet-link", "dotnetLinks", "download page; VERSION is " + NameList(DotNetLinks()),
       SettingForm::kText, 0, DotNetLinkMembers(), "release", "VERSION=URL"},
      {"--help-url", "helpUrl", "the help page the installer opens for /?, or none (required)", SettingForm::kAddress,
       IDS_HELP_PAGE, {}, "", "URL"},
  };
  return settings;
}

const StringSetting* StringSettingOfKey(std::string_view key) {
  for (const StringSetting& setting : StringSettings()) {
    if (key == setting.key) return &setting;
  }
  return nullptr;
}

std::optional<std::uint32_t> MemberId(const StringSetting& setting, std::string_view name) {
  for (const SettingMember& member : setting.members) {
    if (name == member.name) return member.id;
  }
  return std::nullopt;
}

std::string MemberNames(const StringSetting& setting, std::string_view lastSeparator) {
  std::vector<const char*> names;
  for (const SettingMember& member : setting.members) names.push_back(member.name);
  return NameList(names, lastSeparator);
}

std::variant<std::string, SettingRefusal> EntryOf(const StringSetting& setting, const SettingValue& value) {
  const auto* text = std::get_if<std::string>(&value);
  switch (setting.form) {
    case SettingForm::kText:
      if (!text) return SettingRefusal{"expected a string"};
      return *text;
    case SettingForm::kName:
      if (!text) return SettingRefusal{"expected a string"};
      if (text->empty()) return SettingRefusal{"empty; give the name the installer shows"};
      return *text;
    case SettingForm::kAddress:
      if (std::holds_alternative<std::monostate>(value)) return std::string();
      if (!text) return SettingRefusal{"expected a string, or null for no help page"};
      if (text->empty()) return SettingRefusal{"empty; give the address, or none for no help page"};
      return *text;
    case SettingForm::kProgramType:
      if (!text || !IsProgramType(*text)) {
        return SettingRefusal{"expected " + NameList(ProgramTypes()) + Quoted(value)};
      }
      return *text;
    case SettingForm::kYesNo:
      if (const bool* truth = std::get_if<bool>(&value)) return std::string(*truth ? "1" : "0");
      return SettingRefusal{"expected true or false" + Quoted(value)};
    case SettingForm::kMegabytes:
    case SettingForm::kServicePack: {
      const auto [low, high] = *RangeOf(setting.form);
      const std::int64_t* number = std::get_if<std::int64_t>(&value);
      if (!number) return SettingRefusal{"expected a whole number" + Quoted(value)};
      if (*number < low || *number > high) {
        return SettingRefusal{"expected a number from " + std::to_string(low) + " to " + std::to_string(high)};
      }
      return std::to_string(*number);
    }
  }
  return SettingRefusal{"not a setting"};
}

SettingValue ValueOfFlagText(const StringSetting& setting, const std::string& text) {
  switch (setting.form) {
    case SettingForm::kYesNo:
      if (text == "yes" || text == "no") return text == "yes";
      return text;
    case SettingForm::kMegabytes:
    case SettingForm::kServicePack:
      if (const auto number = CanonicalNumber(text)) return *number;
      return text;
    case SettingForm::kAddress:
      if (text == kNoAddress) return std::monostate();
      return text;
    default:
      return text;
  }
}

std::optional<SettingValue> ProjectValueOf(const StringSetting& setting, const std::string& entry) {
  switch (setting.form) {
    case SettingForm::kText:
      return entry;
    case SettingForm::kName:
      if (entry.empty()) return std::nullopt;
      return entry;
    case SettingForm::kAddress:
      if (entry.empty()) return std::monostate();  // null: no help page
      return entry;
    case SettingForm::kProgramType:
      if (!IsProgramType(entry)) return std::nullopt;
      return entry;
    case SettingForm::kYesNo:
      if (entry != "0" && entry != "1") return std::nullopt;
      return entry == "1";
    case SettingForm::kMegabytes:
    case SettingForm::kServicePack: {
      const auto number = CanonicalNumber(entry);
      const auto [low, high] = *RangeOf(setting.form);
      if (!number || *number < low || *number > high) return std::nullopt;
      return *number;
    }
  }
  return std::nullopt;
}

}  // namespace varnox::pack
