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

  const PeImage& image() const { return image_; }
  // The string table; throws PackError, naming the file and the block, for a
  // block beyond kLastStringBlock.
  std::map<std::uint32_t, std::u16string> strings() const;
  // The TOOLKIT resources, ids and names alike.
  std::vector<CatalogueEntry> Catalogue() const;
  const ResourceData* ToolkitResource(std::uint32_t id) const;
  // Resource |id| of the compressed build's own type (1: the block index).
  const ResourceData* CompressedResource(std::uint32_t id) const;

  bool hasManifest() const { return manifestSize_.has_value(); }
  std::uint64_t manifestSize() const { return manifestSize_.value_or(0); }
  bool manifestValid() const { return manifestValid_; }
  const payload::ManifestMap& records() const { return records_; }
  // The record whose file the bootstrapper starts, or null.
  const payload::CResourceFile* Program() const;

  const TypeMap& resources() const { return resources_; }
  const std::optional<std::vector<std::uint8_t>>& infoBlock() const { return infoBlock_; }

  // A compressed build's block index; nothing for a build without
  // compression, or for one whose index is damaged (see blockIndexProblem).
  const std::optional<payload::BlockIndex>& blockIndex() const { return blockIndex_; }
  // Why the build's block index was refused; null when there is none or it
  // was read.
  const wchar_t* blockIndexProblem() const { return blockIndexProblem_; }
  // A block's stored bytes, read through the file a piece at a time; null
  // when its resource is missing.
  std::unique_ptr<payload::IBlockSource> OpenBlock(const payload::BlockRecord& block) const;
  std::uint32_t certificateTableSize() const { return image_.directory(kDirectorySecurity).size; }

 private:
  PeImage image_;
  TypeMap resources_;
  std::optional<std::uint64_t> manifestSize_;
  bool manifestValid_ = true;
  payload::ManifestMap records_;
  std::optional<std::vector<std::uint8_t>> infoBlock_;
  // The first language's data of resource |id| of |type|; null when none.
  const ResourceData* ResourceOf(const ResourceKey& type, std::uint32_t id) const;

  std::optional<payload::BlockIndex> blockIndex_;
  const wchar_t* blockIndexProblem_ = nullptr;
};

}  // namespace varnox::pack
