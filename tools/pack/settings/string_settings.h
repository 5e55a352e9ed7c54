// The build settings that live in the string table, each defined once: the
// flag that gives it, the project file's key, what it accepts, and how
// inspect --json shows it. The command line, the project file and inspect
// all read this table, so the two front ends accept and refuse exactly the
// same values; only the wording of a refusal follows each front end.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace varnox::pack {

// What a setting's entry holds, and how each front end spells it.
enum class SettingForm {
  kText,         // any text
  kName,         // any text but the empty one, which would show no name at all
  kProgramType,  // one of ProgramTypes()
  kMegabytes,    // a whole number from 0 to 2,147,483,647
  kYesNo,        // "1" or "0": yes or no on the command line, true or false in a project file
  kServicePack,  // a whole number from -1 (not acceptable) to 1000
  kAddress,      // a web address, or none: "none" on the command line, null in a project file (an empty entry)
};

// How the command line says that a build has no help page.
inline constexpr char kNoAddress[] = "none";

// One member of a family of settings: a .NET row, a download page.
struct SettingMember {
  const char* name;  // "4.7.2-full"
  std::uint32_t id;
};

struct StringSetting {
  const char* flag;  // "--product-name"; a family's takes NAME=VALUE
  const char* key;   // "productName"; a family's is an object of NAME: VALUE
  std::string help;
  SettingForm form;
  std::uint32_t id;  // the entry; a family's members name theirs
  std::span<const SettingMember> members;  // empty: one setting, not a family
  const char* memberWord = "";             // a family's "row", "release"
  // What the flag's value is, in its help ("ROW=SP", "URL"); empty: the
  // form's own (NAME, TYPE, MB, ANSWER, TEXT).
  const char* valueName = "";
  bool family() const { return !members.empty(); }
};

// Every string-table setting, in the order the help lists them.
std::span<const StringSetting> StringSettings();
// The name of what |setting|'s flag takes, for the help.
std::string ValueNameOf(const StringSetting& setting);
// The setting the project file's |key| names; null for any other key.
const StringSetting* StringSettingOfKey(std::string_view key);

// The member of |setting|'s family named |name|; none when it has none.
std::optional<std::uint32_t> MemberId(const StringSetting& setting, std::string_view name);
// "a, b or c": the family's names, for help and errors.
std::string MemberNames(const StringSetting& setting, std::string_view lastSeparator);

// A value as a front end read it: a project file's text, number or truth
// value (or anything else, which no setting takes), or a command line's
// text.
using SettingValue = std::variant<std::monostate, std::string, std::int64_t, bool>;

// Why a value is refused, as it follows the flag or the key that gave it
// ("expected a number from 0 to 2147483647").
struct SettingRefusal {
  std::string why;
};

// The entry |value| gives |setting|, or why it gives none.
std::variant<std::string, SettingRefusal> EntryOf(const StringSetting& setting, const SettingValue& value);

// The command line's |text| as a value of |setting|'s form: a number where
// it wants one, yes or no as a truth value; as it is when it is neither.
SettingValue ValueOfFlagText(const StringSetting& setting, const std::string& text);

// The project file's value for |entry|: nothing when the entry is not one a
// build writes for |setting| (it is then shown as a plain string-table
// entry, and rebuilt as one).
std::optional<SettingValue> ProjectValueOf(const StringSetting& setting, const std::string& entry);

}  // namespace varnox::pack
