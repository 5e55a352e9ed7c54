// The index of a compressed payload: which payload files lie in which LZMA
// block, at what offset of the block's decoded bytes, and each file's own
// CRC-32. An installer built without compression has none: every payload
// file is then stored whole in its TOOLKIT resource.
//
// Resources of the type "TOOLKITZ": id 1 is this index, every other id one
// block, a raw LZMA stream (its 5 property bytes, then the coded data, no
// end mark) of the block's files one after another. A file in a block keeps
// its manifest record, and its own TOOLKIT resource is empty; a file stored
// as it is (one that did not shrink) keeps its bytes in its TOOLKIT resource.
//
// The index, all numbers little-endian:
//   "VXZ1", u32 block size asked for (MB), u32 block count, u32 file count,
//   per block: u32 resource id, u32 dictionary bytes, u64 stored bytes,
//              u64 decoded bytes,
//   per file:  u32 id (its TOOLKIT id), u32 method (0 stored, 1 LZMA),
//              u32 block (0 for a stored file), u32 CRC-32 of its bytes,
//              u64 offset in the block's decoded bytes, u64 length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace varnox::payload {

inline constexpr wchar_t kCompressedResourceType[] = L"TOOLKITZ";
inline constexpr std::uint32_t kBlockIndexResourceId = 1;
// Blocks follow the index, one id each, in order.
inline constexpr std::uint32_t kFirstBlockResourceId = 2;
// The largest dictionary a block may ask for: what one decoding thread may
// have to allocate.
inline constexpr std::uint32_t kMaxDictionaryBytes = 64u << 20;
inline constexpr std::size_t kLzmaPropertiesSize = 5;

enum class StorageMethod : std::uint32_t { kStored = 0, kLzma = 1 };

struct BlockRecord {
  std::uint32_t resourceId = 0;
  std::uint32_t dictionaryBytes = 0;
  std::uint64_t storedBytes = 0;
  std::uint64_t decodedBytes = 0;
};

struct FileRecord {
  std::uint32_t id = 0;
  StorageMethod method = StorageMethod::kStored;
  std::uint32_t block = 0;
  std::uint32_t crc32 = 0;
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

struct BlockIndex {
  std::uint32_t blockSizeMB = 0;  // as the build asked: blocks are cut at about this size
  std::vector<BlockRecord> blocks;
  std::vector<FileRecord> files;  // by id, as ParseBlockIndex leaves them

  // The file |id|'s record, found by halving: |files| must be in id order.
  const FileRecord* FindFile(std::uint32_t id) const;
};

std::vector<std::uint8_t> WriteBlockIndex(const BlockIndex& index);

// Nothing, with the reason in |problem|, for an index that is cut short or
// too long, a block id used twice or outside 2-65535, a dictionary above
// kMaxDictionaryBytes, a file id used twice, an unknown method, a file that
// names a missing block or reaches past its block's end, or two files of one
// block that overlap. The files come back in id order, whatever order the
// index listed them in.
std::optional<BlockIndex> ParseBlockIndex(std::span<const std::uint8_t> bytes, const wchar_t** problem = nullptr);

}  // namespace varnox::payload
