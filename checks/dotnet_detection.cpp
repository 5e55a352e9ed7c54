#include "checks/dotnet_detection.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "res/dotnet_releases.h"
#include "toolkit/decimal.h"

namespace varnox::checks {

namespace {

constexpr std::size_t kRowCount = res::kDotNetRows.size();
constexpr std::size_t kVersionByteLimit = 260;
constexpr FrameworkVersion kFirst30Version = {3, 0, 4506, 26};
constexpr FrameworkVersion kFirst35Version = {3, 5, 21022, 8};

// An installed release and its service pack (for 4.x: its servicing level).
struct Detected {
  bool installed = false;
  std::int32_t level = -1;
};

// The setup keys, each opened on first use; a key that cannot be opened
// reads as holding no values.
class SetupKeys {
 public:
  explicit SetupKeys(const platform::IRegistry& registry) : m_registry(registry) {}

  std::optional<std::uint32_t> Dword(std::wstring_view key, std::wstring_view name) {
    const platform::IRegistryKey* opened = Open(key);
    if (!opened) return std::nullopt;
    const auto value = opened->ReadDword(name);
    if (!value) return std::nullopt;
    return *value;
  }
  // A missing key or value compares unequal to 1, so it reads as not installed.
  bool IsOne(std::wstring_view key, std::wstring_view name) { return Dword(key, name) == 1u; }
  // An absent service pack or servicing value reads as -1.
  std::int32_t Level(std::wstring_view key, std::wstring_view name) {
    const auto value = Dword(key, name);
    return value ? static_cast<std::int32_t>(*value) : -1;
  }
  // A missing or overlong value reads as version 0.0.0.0.
  FrameworkVersion Version(std::wstring_view key) {
    const platform::IRegistryKey* opened = Open(key);
    if (!opened) return {};
    const auto text = opened->ReadString(L"Version", kVersionByteLimit);
    return text ? ParseFrameworkVersion(*text) : FrameworkVersion{};
  }

 private:
  const platform::IRegistryKey* Open(std::wstring_view key) {
    const std::wstring path = L"Software\\Microsoft\\NET Framework Setup\\NDP\\" + std::wstring(key);
    for (const auto& [openedPath, openedKey] : m_keys) {
      if (openedPath == path) return openedKey.get();
    }
    auto opened = m_registry.OpenMachineKey(path);
    m_keys.emplace_back(path, opened ? std::move(*opened) : nullptr);
    return m_keys.back().second.get();
  }

  const platform::IRegistry& m_registry;
  // The keys opened so far, absent ones as null: a check reads a dozen.
  std::vector<std::pair<std::wstring, std::unique_ptr<platform::IRegistryKey>>> m_keys;
};

Detected Detect20(SetupKeys& keys) {
  if (!keys.IsOne(L"v2.0.50727", L"Install")) return {};
  return {true, keys.Level(L"v2.0.50727", L"SP")};
}

Detected Detect30(SetupKeys& keys) {
  // 3.0 runs on the 2.0 runtime, so it counts only where 2.0 is installed. Its install flag sits
  // under Setup, but its service pack is one key up.
  if (!Detect20(keys).installed || !keys.IsOne(L"v3.0\\Setup", L"InstallSuccess") ||
      keys.Version(L"v3.0\\Setup") < kFirst30Version) {
    return {};
  }
  return {true, keys.Level(L"v3.0", L"SP")};
}

Detected Detect35(SetupKeys& keys) {
  if (!Detect20(keys).installed || !keys.IsOne(L"v3.5", L"Install") || keys.Version(L"v3.5") < kFirst35Version) {
    return {};
  }
  return {true, keys.Level(L"v3.5", L"SP")};
}

// 4.x: the servicing level doubles as the minor version, so 4.8 is level 8.
Detected Detect4(SetupKeys& keys, std::wstring_view key) {
  if (!keys.IsOne(key, L"Install")) return {};
  std::int32_t level = keys.Level(key, L"Servicing");
  const FrameworkVersion version = keys.Version(key);
  if (version[0] == 4 && version[1] > level) level = version[1];
  return {true, level};
}

Detected DetectClient4(SetupKeys& keys) { return Detect4(keys, L"v4\\Client"); }
Detected DetectFull4(SetupKeys& keys) { return Detect4(keys, L"v4\\Full"); }

// 4.7.2 is told by its release number alone; its entry only says whether it
// is acceptable at all.
Detected Detect472(SetupKeys& keys) {
  const auto release = keys.Dword(L"v4\\Full", L"Release");
  if (!keys.IsOne(L"v4\\Full", L"Install") || !release || *release < res::kFirst472Release) return {};
  return {true, std::numeric_limits<std::int32_t>::max()};
}

// How the installer reads and names the release of the row of
// res::kDotNetRows at the same place.
struct ReleaseRow {
  const wchar_t* configurationLine;
  const wchar_t* requirementName;
  std::int32_t major;
  std::optional<std::int32_t> minor;  // nothing: the requirement keeps its own
  std::optional<std::int32_t> build;
  Detected (*detect)(SetupKeys& keys);
  // Below this level the release is not this row's (4.5 and 4.6 are read
  // from the 4.0 keys).
  std::int32_t lowestLevel;
  const wchar_t* detectedLine;
};

constexpr std::array<ReleaseRow, kRowCount> kRows = {{
    {L".NET 2.0 %s\n", L".NET 2", 2, std::nullopt, std::nullopt, Detect20, -1, L".NET 2.0 Detected SP %ld\n"},
    {L".NET 3.0 %s\n", L".NET 3.0", 3, std::nullopt, std::nullopt, Detect30, -1, L".NET 3.0 Detected SP %ld\n"},
    {L".NET 3.5 %s\n", L".NET 3.5", 3, 5, std::nullopt, Detect35, -1, L".NET 3.5 Detected SP %ld\n"},
    {L".NET 4.0 Client %s\n", L".NET (client) 4.0", 4, std::nullopt, std::nullopt, DetectClient4, -1,
     L".NET 4.0 Client Detected SP %ld\n"},
    {L".NET 4.0 Full %s\n", L".NET (full) 4.0", 4, std::nullopt, std::nullopt, DetectFull4, -1,
     L".NET 4.0 Full Detected SP %ld\n"},
    {L".NET 4.5 Client %s\n", L".NET (client) 4.5", 4, 5, std::nullopt, DetectClient4, 5,
     L".NET 4.5 Client Detected SP %ld\n"},
    {L".NET 4.5 Full %s\n", L".NET (full) 4.5", 4, 5, std::nullopt, DetectFull4, 5,
     L".NET 4.5 Full Detected SP %ld\n"},
    {L".NET 4.6 Full %s\n", L".NET (full) 4.6", 4, 6, std::nullopt, DetectFull4, 6,
     L".NET 4.6 Full Detected SP %ld\n"},
    {L".NET 4.7.2 Full %s\n", L".NET (full) 4.7.2", 4, 7, 2, Detect472, -1, L".NET 4.7.2 Full Detected\n"},
}};
static_assert(std::ranges::none_of(kRows, [](const ReleaseRow& row) { return row.detect == nullptr; }),
              "every release row needs its detection");

// The row indices the configuration's special rule names.
enum Row : std::size_t { k20 = 0, k30 = 1, k35 = 2 };

// Whether |row| passes with the required |value|; logs the release found.
bool RowPasses(const ReleaseRow& row, std::int32_t value, SetupKeys& keys, log::DiagnosticLog& log) {
  const Detected found = row.detect(keys);
  // Level 0 on the 4.5 Full row, whose lowest is 5, stops here without a log line; level 5 against
  // a required 6 is logged as detected and still fails below.
  if (!found.installed || found.level < row.lowestLevel) return false;
  log.LogPrintf(row.detectedLine, found.level);
  return found.level >= value;
}

}  // namespace

FrameworkVersion ParseFrameworkVersion(std::wstring_view text) {
  FrameworkVersion version{};
  for (std::size_t piece = 0; piece < version.size(); ++piece) {
    const std::size_t dot = text.find(L'.');
    version[piece] = toolkit::ParseDecimal(text.substr(0, dot));
    if (dot == std::wstring_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  return version;
}

namespace {

// The rows' entries as the check reads them.
std::array<std::wstring, kRowCount> RowTexts(const cmdline::BuildConfiguration& config) {
  std::array<std::wstring, kRowCount> texts;
  for (std::size_t row = 0; row < kRowCount; ++row) texts[row] = config.Load(res::kDotNetRows[row].id);
  // A plain 2.0 or 3.0 requirement is taken as a 3.5 one.
  if (texts[k20] == L"0" || texts[k30] == L"0") {
    texts[k20] = L"-1";
    texts[k30] = L"-1";
    texts[k35] = L"0";
  }
  return texts;
}

}  // namespace

DotNetRowValues ReadDotNetRows(const cmdline::BuildConfiguration& config) {
  const std::array<std::wstring, kRowCount> texts = RowTexts(config);
  DotNetRowValues values{};
  for (std::size_t row = 0; row < kRowCount; ++row) values[row] = toolkit::ParseDecimal(texts[row]);
  return values;
}

bool CheckDotNet(const DotNetServices& services, DotNetRequirement& requirement) {
  const std::array<std::wstring, kRowCount> texts = RowTexts(services.config);
  std::array<std::int32_t, kRowCount> values{};
  for (std::size_t row = 0; row < kRowCount; ++row) {
    services.log.LogPrintf(kRows[row].configurationLine, texts[row]);
    values[row] = toolkit::ParseDecimal(texts[row]);
  }

  for (std::size_t row = 0; row < kRowCount; ++row) {
    if (values[row] < 0) continue;
    requirement.m_strDotNetName = kRows[row].requirementName;
    requirement.m_nDotNetSP = values[row];
    requirement.m_nDotNetMajor = kRows[row].major;
    if (kRows[row].minor) requirement.m_nDotNetMinor = *kRows[row].minor;
    if (kRows[row].build) requirement.m_nDotNetBuild = *kRows[row].build;
    break;
  }

  SetupKeys keys(services.registry);
  for (std::size_t row = 0; row < kRowCount; ++row) {
    if (values[row] < 0) continue;
    if (RowPasses(kRows[row], values[row], keys, services.log)) {
      services.log.LogText(L".NET Version OK\n");
      return true;
    }
  }
  services.log.LogPrintf(L".NET Version Not OK %s %ld\n", requirement.m_strDotNetName, requirement.m_nDotNetSP);
  return false;
}

}  // namespace varnox::checks
