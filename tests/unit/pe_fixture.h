// Small PE images made on the spot for the packer's tests: headers, a code
// section, a resource section and (optionally) a relocation section behind
// it, optionally a certificate table at the end.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "tools/pack/pe/resource_tree.h"

namespace varnox::testing {

struct PeLayout {
  bool is64 = false;
  bool withResources = true;
  bool withRelocations = true;
  pack::TypeMap resources;
  // The resource section's bytes as they are, instead of |resources| laid
  // out: for trees no resource compiler would write.
  std::optional<std::vector<std::uint8_t>> rawResources;
  std::vector<std::uint8_t> certificate;  // a WIN_CERTIFICATE entry's content, when signed
};

inline constexpr std::uint32_t kCodeRva = 0x1000;
inline constexpr std::uint32_t kResourceRva = 0x2000;

// Writes the image to |path|.
void WritePe(const std::filesystem::path& path, const PeLayout& layout);

// Writes |installer| again to |path| with |change| made to its resources,
// laid out as a build lays them out: what a forger holding this packer
// would make of it.
void WriteWithChangedResources(const std::filesystem::path& installer, const std::filesystem::path& path,
                               const std::function<void(pack::TypeMap&)>& change);

// The code section's bytes, which a rewrite must leave alone.
std::vector<std::uint8_t> CodeBytes();

// A fresh temporary folder for one test.
std::filesystem::path TempDir(const std::string& name);

std::vector<std::uint8_t> FileBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

}  // namespace varnox::testing
