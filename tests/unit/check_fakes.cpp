/*
 * Answers registry and machine queries from maps and optional values that a test fills in.
 * Whatever was not filled in comes back as a Windows error code, so a test reaches a failure path
 * by leaving a value out. OpenMachineKey hands out a FakeKey with its own copy of the values, so
 * later changes to the registry show only in keys opened afterwards.
 */
#include "tests/unit/check_fakes.h"

namespace varnox::testing {

namespace {

constexpr std::uint32_t kFileNotFound = 2;
constexpr std::uint32_t kMoreData = 234;
constexpr std::uint32_t kResourceTypeNotFound = 1813;
constexpr std::uint32_t kAccessDenied = 5;
const std::wstring kSetupKey = L"Software\\Microsoft\\NET Framework Setup\\NDP\\";

class FakeKey final : public platform::IRegistryKey {
 public:
  explicit FakeKey(const std::map<std::wstring, FakeRegistry::Value>& values) : m_values(values) {}

  platform::SystemResult<std::uint32_t> ReadDword(std::wstring_view name) const override {
    const auto found = m_values.find(std::wstring(name));
    if (found == m_values.end()) return platform::SystemError{kFileNotFound};
    if (const auto* number = std::get_if<std::uint32_t>(&found->second)) return *number;
    return platform::SystemError{kMoreData};
  }
  platform::SystemResult<std::wstring> ReadString(std::wstring_view name, std::size_t byteLimit) const override {
    const auto found = m_values.find(std::wstring(name));
    if (found == m_values.end()) return platform::SystemError{kFileNotFound};
    const auto* text = std::get_if<std::wstring>(&found->second);
    if (!text) return platform::SystemError{kMoreData};
    // The limit is in bytes and includes the terminating null: with 2-byte characters, a text of 3
    // needs a limit of at least 8.
    if ((text->size() + 1) * sizeof(wchar_t) > byteLimit) return platform::SystemError{kMoreData};
    return *text;
  }

 private:
  std::map<std::wstring, FakeRegistry::Value> m_values;
};

}  // namespace

platform::SystemResult<std::unique_ptr<platform::IRegistryKey>> FakeRegistry::OpenMachineKey(
    std::wstring_view path) const {
  const auto found = keys.find(std::wstring(path));
  if (found == keys.end()) return platform::SystemError{kFileNotFound};
  return std::unique_ptr<platform::IRegistryKey>(std::make_unique<FakeKey>(found->second));
}

void FakeRegistry::SetSetup(const std::wstring& key, const std::wstring& name, Value value) {
  keys[kSetupKey + key][name] = std::move(value);
}

// The key itself stays, and is even created if it was not there, so opening it succeeds and only
// reading the value fails.
void FakeRegistry::RemoveSetup(const std::wstring& key, const std::wstring& name) { keys[kSetupKey + key].erase(name); }

platform::SystemResult<bool> FakeMachine::IsAdministratorsMember() const {
  // Unset means that the query fails, which is not the same as an answer of false.
  if (!administrator) return platform::SystemError{kAccessDenied};
  return *administrator;
}

platform::SystemResult<std::wstring> FakeMachine::SystemFolder() const {
  if (!systemFolder) return platform::SystemError{kFileNotFound};
  return *systemFolder;
}

platform::SystemResult<platform::FileVersion> FakeMachine::GetFileVersion(const std::wstring& path) const {
  const auto found = versions.find(path);
  if (found == versions.end()) return platform::SystemError{kResourceTypeNotFound};
  return found->second;
}

platform::SystemResult<std::uint64_t> FakeMachine::FreeBytesForCaller(const std::wstring& root) const {
  // Recorded before the lookup, so a test also sees the queries that fail.
  freeSpaceQueries.push_back(root);
  const auto found = freeBytes.find(root);
  if (found == freeBytes.end()) return platform::SystemError{kFileNotFound};
  return found->second;
}

}  // namespace varnox::testing
