// Fakes for the machine checks: a registry of keys and values, the facts of
// a machine, and a trust provider that answers as it is told.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/machine_facts.h"
#include "platform/registry.h"
#include "platform/trust_provider.h"

namespace varnox::testing {

class FakeRegistry final : public platform::IRegistry {
 public:
  using Value = std::variant<std::uint32_t, std::wstring>;
  platform::SystemResult<std::unique_ptr<platform::IRegistryKey>> OpenMachineKey(
      std::wstring_view path) const override;

  // Sets a value below the .NET Framework setup key "...\NDP\".
  void SetSetup(const std::wstring& key, const std::wstring& name, Value value);
  void RemoveSetup(const std::wstring& key, const std::wstring& name);

  std::map<std::wstring, std::map<std::wstring, Value>> keys;
};

class FakeMachine final : public platform::IMachineFacts {
 public:
  platform::SystemResult<bool> IsAdministratorsMember() const override;
  platform::SystemResult<std::wstring> SystemFolder() const override;
  platform::SystemResult<platform::FileVersion> GetFileVersion(const std::wstring& path) const override;
  platform::SystemResult<std::uint64_t> FreeBytesForCaller(const std::wstring& root) const override;

  std::optional<bool> administrator = true;  // nothing: the query fails
  std::optional<std::wstring> systemFolder = L"C:\\Windows\\system32\\";
  std::map<std::wstring, platform::FileVersion> versions{{L"C:\\Windows\\system32\\MSI.DLL", {5, 0}}};
  std::map<std::wstring, std::uint64_t> freeBytes{{L"C:", 50ull << 30}};
  mutable std::vector<std::wstring> freeSpaceQueries;
};

class FakeTrust final : public platform::ITrustProvider {
 public:
  platform::TrustVerdict VerifyFile(const std::wstring& path) override {
    verified.push_back(path);
    return verdict;
  }
  platform::EmbeddedSignature ReadEmbeddedSignature(const std::wstring& path) override {
    read.push_back(path);
    return signature;
  }

  platform::TrustVerdict verdict;
  platform::EmbeddedSignature signature;
  std::vector<std::wstring> verified;
  std::vector<std::wstring> read;
};

}  // namespace varnox::testing
