#include "tools/pack/settings/dotnet_requirement.h"

#include <algorithm>
#include <vector>

#include "res/dotnet_redistributables.h"
#include "toolkit/decimal.h"
#include "tools/pack/base/text.h"

namespace varnox::pack {

namespace {

// The rows' places in res::kDotNetRows.
enum Row : std::size_t { k20, k30, k35, k40Client, k40Full, k45Client, k45Full, k46Full, k472Full };

// Of a 4.x row: the lowest servicing level (the minor version) a machine
// must show, with the row's value, and 4.7.2's, which goes by its release.
struct FourRow {
  Row row;
  std::int32_t lowestLevel;
};
constexpr FourRow kFourRows[] = {{k40Client, 0}, {k40Full, 0}, {k45Client, 5},
                                 {k45Full, 5},   {k46Full, 6}, {k472Full, 7}};

std::string ServicePack(const char* version, std::int32_t value) {
  return value > 0 ? std::string(version) + " service pack " + std::to_string(value) : std::string(version);
}

// The loosest acceptable 4.x row in words; nothing when none is acceptable.
// A lower level accepts more machines; at one level the earlier row (a
// client profile before the full framework, 4.7 before 4.7.2) accepts more.
std::optional<std::string> FourWords(const DotNetRowValues& rows) {
  const FourRow* loosest = nullptr;
  std::int32_t loosestLevel = 0;
  for (const FourRow& four : kFourRows) {
    if (rows[four.row] < 0) continue;
    // 4.7.2's value only says whether it is acceptable; its level is 7 and a bit.
    const std::int32_t level = four.row == k472Full ? four.lowestLevel : std::max(four.lowestLevel, rows[four.row]);
    if (!loosest || level < loosestLevel) {
      loosest = &four;
      loosestLevel = level;
    }
  }
  if (!loosest) return std::nullopt;
  if (loosest->row == k472Full) {
    return "4.7.2 or later (release " + std::to_string(res::kFirst472Release) + ")";
  }
  const std::int32_t value = rows[loosest->row];
  const bool clientProfile = loosest->row == k40Client;
  if (loosestLevel < 5) {
    return std::string("4.0") + (clientProfile ? " Client Profile" : "") +
           (value > 0 ? " (servicing level " + std::to_string(value) + ")" : "") + " or later";
  }
  const std::string version = "4." + std::to_string(loosestLevel);
  return version + " or later" + (value > loosest->lowestLevel ? " (servicing level " + std::to_string(value) + ")" : "");
}

}  // namespace

bool IsDotNetRowSetting(const StringSetting& setting) {
  return setting.family() && setting.members.front().id == res::kDotNetRows.front().id;
}

void AcceptOnlyNamedDotNetRows(BuildOptions& options) {
  if (!options.namesDotNetRows) return;
  for (const res::DotNetRow& row : res::kDotNetRows) options.strings.emplace(row.id, "-1");
}

DotNetRowValues EffectiveDotNetRows(const std::function<std::optional<std::string>(std::uint32_t)>& entry) {
  std::array<std::string, res::kDotNetRows.size()> texts;
  for (std::size_t row = 0; row < texts.size(); ++row) texts[row] = entry(res::kDotNetRows[row].id).value_or("");
  if (texts[k20] == "0" || texts[k30] == "0") {
    texts[k20] = "-1";
    texts[k30] = "-1";
    texts[k35] = "0";
  }
  DotNetRowValues values{};
  for (std::size_t row = 0; row < texts.size(); ++row) {
    values[row] = toolkit::ParseDecimal(std::wstring(texts[row].begin(), texts[row].end()));
  }
  return values;
}

DotNetRowValues EffectiveDotNetRows(const std::map<std::uint32_t, std::u16string>& table) {
  return EffectiveDotNetRows([&table](std::uint32_t id) -> std::optional<std::string> {
    const auto found = table.find(id);
    if (found == table.end()) return std::nullopt;
    return Utf16ToUtf8(found->second);
  });
}

bool ReleaseSatisfies(const DotNetRowValues& rows, std::uint32_t release) {
  return res::RedistributableSatisfies(rows, release);
}

std::string DescribeDotNetRequirement(const DotNetRowValues& rows) {
  std::vector<std::string> accepted;
  if (rows[k20] >= 0) accepted.push_back(ServicePack("2.0", rows[k20]));
  if (rows[k30] >= 0) accepted.push_back(ServicePack("3.0", rows[k30]));
  if (rows[k35] >= 0) accepted.push_back(ServicePack("3.5", rows[k35]));
  if (auto four = FourWords(rows)) accepted.push_back(std::move(*four));
  if (accepted.empty()) return "accepts no .NET Framework release: the installer stops on every machine";
  std::string words = "needs .NET Framework ";
  for (std::size_t part = 0; part < accepted.size(); ++part) words += (part ? " or " : "") + accepted[part];
  return words;
}

}  // namespace varnox::pack
