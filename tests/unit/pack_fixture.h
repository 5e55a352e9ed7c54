// What the packer's tests share: a sample resource tree, comparing trees,
// expecting a refusal, and a fixture that makes a plain stub and payload in
// the test's own folder.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "payload/embedded_info.h"
#include "payload/manifest.h"
#include "tests/unit/packer_run.h"
#include "tests/unit/pe_fixture.h"
#include "tests/unit/sample_bytes.h"
#include "tools/pack/base/output_file.h"
#include "tools/pack/base/pack_error.h"
#include "tools/pack/base/text.h"
#include "tools/pack/commands/operations.h"
#include "tools/pack/pe/binary_layout.h"
#include "tools/pack/pe/pe_image.h"
#include "tools/pack/pe/pe_writer.h"
#include "tools/pack/pe/reading_limits.h"
#include "tools/pack/resources/payload_plan.h"
#include "tools/pack/resources/string_table.h"

namespace varnox::pack {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using testing::FileBytes;
using testing::TempDir;
using testing::Text;
using testing::WriteBytes;

inline TypeMap SampleResources() {
  TypeMap types;
  const auto toolkit = ResourceKey::Name(u"toolkit");  // stored upper case
  types[toolkit][ResourceKey::Id(102)][0x409] = ResourceData::FromBytes(testing::Text("second"));
  types[toolkit][ResourceKey::Id(101)][0x409] = ResourceData::FromBytes(testing::Text("manifest"));
  types[toolkit][ResourceKey::Name(u"ZETA")][0x409] = ResourceData::FromBytes(testing::Text("z"));
  types[toolkit][ResourceKey::Name(u"Alpha")][0x409] = ResourceData::FromBytes(testing::Text("a-odd-length"));
  types[ResourceKey::Id(kTypeManifest)][ResourceKey::Id(1)][0x409] = ResourceData::FromBytes(testing::Text("<assembly/>"));
  types[ResourceKey::Id(3)][ResourceKey::Id(1)][0x407] = ResourceData::FromBytes(testing::Text("german"));
  types[ResourceKey::Id(3)][ResourceKey::Id(1)][0x409] = ResourceData::FromBytes(testing::Text("english"));
  return types;
}

inline void ExpectSameTree(const TypeMap& actual, const TypeMap& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (const auto& [type, names] : expected) {
    ASSERT_TRUE(actual.count(type)) << type.ToString();
    ASSERT_EQ(actual.at(type).size(), names.size()) << type.ToString();
    for (const auto& [name, languages] : names) {
      ASSERT_TRUE(actual.at(type).count(name)) << type.ToString() << "/" << name.ToString();
      for (const auto& [language, data] : languages) {
        EXPECT_EQ(actual.at(type).at(name).at(language).Load(), data.Load())
            << type.ToString() << "/" << name.ToString() << "/" << language;
      }
    }
  }
}

// Runs |action|, which must fail with a PackError whose message holds
// |reason|; |context| names the case in a failure.
inline void ExpectRefusal(const std::function<void()>& action, const std::string& reason, const std::string& context = "") {
  try {
    action();
    ADD_FAILURE() << context << ": accepted";
  } catch (const PackError& error) {
    EXPECT_NE(std::string(error.what()).find(reason), std::string::npos) << context << ": " << error.what();
  }
}

class PackTest : public ::testing::Test {
 protected:
  // A plain stub and a one-program payload in the test's folder, and the
  // options that pack them into out.exe.
  BuildOptions PlainBuild();
  // An installer whose manifest is |manifest| verbatim: resource 102 holds
  // "program" (7 bytes), each of |oneByteIds| one byte.
  BuildOptions RawManifestBuild(const std::string& manifest, const std::vector<std::uint32_t>& oneByteIds);

  fs::path dir = testing::TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
};

inline void MakeFile(const fs::path& path, const std::string& content = "x") {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

inline BuildOptions PackTest::PlainBuild() {
  testing::PeLayout plain;
  plain.resources = SampleResources();
  testing::WritePe(dir / "stub.exe", plain);
  MakeFile(dir / "payload" / "setup.exe", "program");
  BuildOptions options;
  options.stub = dir / "stub.exe";
  options.output = dir / "out.exe";
  options.payload = dir / "payload";
  return options;
}

inline BuildOptions PackTest::RawManifestBuild(const std::string& manifest, const std::vector<std::uint32_t>& oneByteIds) {
  testing::PeLayout plain;
  plain.resources = SampleResources();
  testing::WritePe(dir / "stub.exe", plain);
  MakeFile(dir / "manifest.txt", manifest);
  MakeFile(dir / "setup.exe", "program");
  MakeFile(dir / "one", "1");
  BuildOptions options;
  options.stub = dir / "stub.exe";
  options.output = dir / "out.exe";
  options.rawManifest = dir / "manifest.txt";
  options.rawResources = {{102, dir / "setup.exe"}};
  for (const std::uint32_t id : oneByteIds) options.rawResources[id] = dir / "one";
  return options;
}

// The bootstrapper's scan over a file of |size| bytes ending in |tail|.
inline std::optional<Bytes> Scan(const Bytes& file) {
  if (file.size() < payload::kInfoMinFileSize) return std::nullopt;
  const Bytes window(file.end() - static_cast<std::ptrdiff_t>(payload::kInfoMinFileSize), file.end() - 1);
  const auto found = payload::FindEmbeddedInfo(window);
  if (!found) return std::nullopt;
  return Bytes(window.begin() + static_cast<std::ptrdiff_t>(found->offset),
               window.begin() + static_cast<std::ptrdiff_t>(found->offset + found->length));
}

}  // namespace varnox::pack
