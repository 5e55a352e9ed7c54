/*
 * Reads a built installer once, in the constructor, into its resource tree, manifest records,
 * block index and information block; the other methods answer from what was read then. Resource
 * lookups by id go through ResourceOf, which steps from type to id to the first language. The
 * pointers and block sources handed out refer into m_resources, so none may be used after the
 * PackedInstaller is gone.
 */
#include "tools/pack/resources/packed_installer.h"

#include <algorithm>
#include <string>

#include "payload/embedded_info.h"
#include "tools/pack/base/pack_error.h"
#include "tools/pack/base/text.h"
#include "tools/pack/resources/installer_manifest.h"
#include "tools/pack/resources/string_table.h"

namespace varnox::pack {

namespace {

const ResourceKey& ToolkitType() {
  static const ResourceKey key = ResourceKey::Name(WideToUtf16(payload::kResourceType));
  return key;
}

}  // namespace

// m_resources is built from m_image, which works only because m_image is declared first in the
// class.
PackedInstaller::PackedInstaller(const std::filesystem::path& path) : m_image(path), m_resources(ReadResourceTree(m_image)) {
  if (const ResourceData* manifest = ToolkitResource(payload::kManifestResourceId)) {
    InstallerManifest read = ReadInstallerManifest(*manifest, path.string());
    m_manifestSize = read.size;
    m_manifestValid = read.valid;
    m_records = std::move(read.records);
  }
  if (const ResourceData* index = CompressedResource(payload::kBlockIndexResourceId)) {
    m_blockIndex = payload::ParseBlockIndex(index->Load(), &m_blockIndexProblem);
  }
  // Without this check a shorter file would make the offset below go under zero.
  if (m_image.fileSize() >= payload::kInfoMinFileSize) {
    const auto tail = m_image.ReadAt(m_image.fileSize() - payload::kInfoMinFileSize, payload::kInfoTailBytes);
    if (const auto found = payload::FindEmbeddedInfo(tail)) {
      // found->offset counts from the start of |tail|, not of the file.
      m_infoBlock.emplace(tail.begin() + static_cast<std::ptrdiff_t>(found->offset),
                         tail.begin() + static_cast<std::ptrdiff_t>(found->offset + found->length));
    }
  }
}

std::map<std::uint32_t, std::u16string> PackedInstaller::strings() const {
  return ReadStringTable(m_resources, m_image.path().string());
}

std::vector<CatalogueEntry> PackedInstaller::Catalogue() const {
  std::vector<CatalogueEntry> entries;
  const auto type = m_resources.find(ToolkitType());
  if (type == m_resources.end()) return entries;
  for (const auto& [name, languages] : type->second) {
    if (!languages.empty()) entries.push_back({name, &languages.begin()->second});
  }
  return entries;
}

const ResourceData* PackedInstaller::ResourceOf(const ResourceKey& typeKey, std::uint32_t id) const {
  // Resource ids are 16 bits wide: without this the cast below would turn 65537 into 1 and return
  // another resource.
  if (id > 0xFFFF) return nullptr;
  const auto type = m_resources.find(typeKey);
  if (type == m_resources.end()) return nullptr;
  const auto name = type->second.find(ResourceKey::Id(static_cast<std::uint16_t>(id)));
  if (name == type->second.end() || name->second.empty()) return nullptr;
  return &name->second.begin()->second;
}

const ResourceData* PackedInstaller::ToolkitResource(std::uint32_t id) const { return ResourceOf(ToolkitType(), id); }

const ResourceData* PackedInstaller::CompressedResource(std::uint32_t id) const {
  static const ResourceKey compressedType = ResourceKey::Name(WideToUtf16(payload::kCompressedResourceType));
  return ResourceOf(compressedType, id);
}

namespace {

// Keeps a reference to the resource, not a copy. A PackError while reading becomes an empty
// result, since the IBlockSource caller is told of failure by value.
class ResourceBlock final : public payload::IBlockSource {
 public:
  explicit ResourceBlock(const ResourceData& data) : m_data(data) {}
  std::uint64_t size() const override { return m_data.size; }
  std::optional<std::size_t> Read(std::uint64_t offset, std::span<std::uint8_t> into) const override {
    try {
      return m_data.ReadAt(offset, into);
    } catch (const PackError&) {
      return std::nullopt;  // the block's files are then reported damaged
    }
  }

 private:
  const ResourceData& m_data;
};

}  // namespace

std::unique_ptr<payload::IBlockSource> PackedInstaller::OpenBlock(const payload::BlockRecord& block) const {
  const ResourceData* stream = CompressedResource(block.resourceId);
  if (!stream) return nullptr;
  return std::make_unique<ResourceBlock>(*stream);
}

const ManifestRecord* PackedInstaller::Program() const {
  // The lowest catalogued id whose name qualifies, as the bootstrapper picks it.
  for (const auto& [id, record] : m_records) {
    // Records are held in ascending id order, so the first match is the lowest. A record whose id
    // has no TOOLKIT resource is passed over, whatever its name.
    if (ToolkitResource(id) && payload::IsProgramFile(record.name)) return &record;
  }
  return nullptr;
}

}  // namespace varnox::pack
