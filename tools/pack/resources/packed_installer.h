// What a built installer carries, read the way the bootstrapper reads it:
// the string table, the TOOLKIT catalogue, the manifest, the program it will
// run, the information block and whether a certificate table is present.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "payload/block_index.h"
#include "payload/compressed_extraction.h"
#include "payload/manifest.h"
#include "tools/pack/resources/installer_manifest.h"
#include "tools/pack/pe/pe_image.h"
#include "tools/pack/pe/resource_tree.h"

namespace varnox::pack {

struct CatalogueEntry {
  ResourceKey name;
  const ResourceData* data = nullptr;
};

class PackedInstaller {
 public:
  // Throws PackError when |path| is not a PE file this tool reads, or holds
  // more than an installer can (see reading_limits.h).
  explicit PackedInstaller(const std::filesystem::path& path);

  const PeImage& image() const { return m_image; }
  // The string table; throws PackError, naming the file and the block, for a
  // block beyond kLastStringBlock.
  std::map<std::uint32_t, std::u16string> strings() const;
  // The TOOLKIT resources, ids and names alike.
  std::vector<CatalogueEntry> Catalogue() const;
  const ResourceData* ToolkitResource(std::uint32_t id) const;
  // Resource |id| of the compressed build's own type (1: the block index).
  const ResourceData* CompressedResource(std::uint32_t id) const;

  bool hasManifest() const { return m_manifestSize.has_value(); }
  std::uint64_t manifestSize() const { return m_manifestSize.value_or(0); }
  bool manifestValid() const { return m_manifestValid; }
  const ManifestRecords& records() const { return m_records; }
  // The record whose file the bootstrapper starts, or null.
  const ManifestRecord* Program() const;

  const TypeMap& resources() const { return m_resources; }
  const std::optional<std::vector<std::uint8_t>>& infoBlock() const { return m_infoBlock; }

  // A compressed build's block index; nothing for a build without
  // compression, or for one whose index is damaged (see blockIndexProblem).
  const std::optional<payload::BlockIndex>& blockIndex() const { return m_blockIndex; }
  // Why the build's block index was refused; null when there is none or it
  // was read.
  const wchar_t* blockIndexProblem() const { return m_blockIndexProblem; }
  // A block's stored bytes, read through the file a piece at a time; null
  // when its resource is missing.
  std::unique_ptr<payload::IBlockSource> OpenBlock(const payload::BlockRecord& block) const;
  std::uint32_t certificateTableSize() const { return m_image.directory(kDirectorySecurity).size; }

 private:
  PeImage m_image;
  TypeMap m_resources;
  std::optional<std::uint64_t> m_manifestSize;
  bool m_manifestValid = true;
  ManifestRecords m_records;
  std::optional<std::vector<std::uint8_t>> m_infoBlock;
  // The first language's data of resource |id| of |type|; null when none.
  const ResourceData* ResourceOf(const ResourceKey& type, std::uint32_t id) const;

  std::optional<payload::BlockIndex> m_blockIndex;
  const wchar_t* m_blockIndexProblem = nullptr;
};

}  // namespace varnox::pack
