#include "tools/pack/packed_installer.h"

#include <algorithm>
#include <string>

#include "payload/embedded_info.h"
#include "payload/lzma_block_decoder.h"
#include "tools/pack/pack_error.h"
#include "tools/pack/string_table.h"
#include "tools/pack/text.h"

namespace varnox::pack {

namespace {

const ResourceKey& ToolkitType() {
  static const ResourceKey key = ResourceKey::Name(WideToUtf16(payload::kResourceType));
  return key;
}

}  // namespace

PackedInstaller::PackedInstaller(const std::filesystem::path& path) : image_(path), resources_(ReadResourceTree(image_)) {
  if (const ResourceData* manifest = ToolkitResource(payload::kManifestResourceId)) {
    manifestBytes_ = manifest->Load();
    // Bytes as Latin-1: the packer writes ASCII, which every code page reads alike.
    std::wstring text;
    for (std::uint8_t byte : *manifestBytes_) text += static_cast<wchar_t>(byte);
    manifestValid_ = payload::ParseManifest(text, records_) == payload::ManifestParse::kOk;
  }
  if (const ResourceData* index = CompressedResource(payload::kBlockIndexResourceId)) {
    blockIndex_ = payload::ParseBlockIndex(index->Load(), &blockIndexProblem_);
  }
  if (image_.fileSize() >= payload::kInfoMinFileSize) {
    const auto tail = image_.ReadAt(image_.fileSize() - payload::kInfoMinFileSize, payload::kInfoTailBytes);
    if (const auto found = payload::FindEmbeddedInfo(tail)) {
      infoBlock_.emplace(tail.begin() + static_cast<std::ptrdiff_t>(found->offset),
                         tail.begin() + static_cast<std::ptrdiff_t>(found->offset + found->length));
    }
  }
}

std::map<std::uint32_t, std::u16string> PackedInstaller::strings() const { return ReadStringTable(resources_); }

std::vector<CatalogueEntry> PackedInstaller::Catalogue() const {
  std::vector<CatalogueEntry> entries;
  const auto type = resources_.find(ToolkitType());
  if (type == resources_.end()) return entries;
  for (const auto& [name, languages] : type->second) {
    if (!languages.empty()) entries.push_back({name, &languages.begin()->second});
  }
  return entries;
}

// Ids above 0xFFFF are turned away before the cast, which would otherwise make 0x10001 look up
// resource 1.
const ResourceData* PackedInstaller::ResourceOf(const ResourceKey& typeKey, std::uint32_t id) const {
  if (id > 0xFFFF) return nullptr;
  const auto type = resources_.find(typeKey);
  if (type == resources_.end()) return nullptr;
  const auto name = type->second.find(ResourceKey::Id(static_cast<std::uint16_t>(id)));
  if (name == type->second.end() || name->second.empty()) return nullptr;
  return &name->second.begin()->second;
}

const ResourceData* PackedInstaller::ToolkitResource(std::uint32_t id) const { return ResourceOf(ToolkitType(), id); }

const ResourceData* PackedInstaller::CompressedResource(std::uint32_t id) const {
  static const ResourceKey compressedType = ResourceKey::Name(WideToUtf16(payload::kCompressedResourceType));
  return ResourceOf(compressedType, id);
}

std::vector<std::uint8_t> PackedInstaller::DecodeBlock(std::size_t block) const {
  if (!blockIndex_ || block >= blockIndex_->blocks.size()) throw PackError("no such block");
  const payload::BlockRecord& record = blockIndex_->blocks[block];
  const std::string what = "block " + std::to_string(block + 1);
  const ResourceData* stream = CompressedResource(record.resourceId);
  if (!stream || stream->size != record.storedBytes) throw PackError(what + " is missing or not of its stored size");
  // No installer holds more than a PE image may: 2 GB.
  if (record.decodedBytes > (std::uint64_t{2} << 30)) throw PackError(what + " claims more bytes than an installer holds");
  const std::vector<std::uint8_t> coded = stream->Load();
  payload::LzmaBlockDecoder decoder;
  if (!decoder.Start(std::span(coded).first(payload::kLzmaPropertiesSize),
                     std::min(record.dictionaryBytes, payload::kMaxDictionaryBytes))) {
    throw PackError(what + ": its stream's properties are damaged or ask for too large a dictionary");
  }
  std::vector<std::uint8_t> decoded(static_cast<std::size_t>(record.decodedBytes));
  std::size_t in = payload::kLzmaPropertiesSize;
  std::size_t out = 0;
  while (out < decoded.size()) {
    const auto step = decoder.Decode(std::span(coded).subspan(in), std::span(decoded).subspan(out));
    in += step.consumed;
    out += step.produced;
    if (!step.ok || step.produced == 0) throw PackError(what + ": its stream is damaged or ends early");
  }
  return decoded;
}

const payload::CResourceFile* PackedInstaller::Program() const {
  // The lowest catalogued id whose name qualifies, as the bootstrapper picks it.
  for (const auto& [id, record] : records_) {
    // A record without a TOOLKIT resource behind it is passed over, even when its name qualifies.
    if (ToolkitResource(id) && payload::IsProgramFile(record.m_strFileName)) return &record;
  }
  return nullptr;
}

}  // namespace varnox::pack
