/*
 * Converts the block index between its byte form and records in memory. Writing lays out the
 * header, the block table and the file table without checking them; parsing checks each record
 * before keeping it and gives up at the first problem. The file checks need the finished block
 * table, so blocks are parsed first. Parsing ends by sorting the files by id, the order FindFile's
 * search relies on.
 */
#include "payload/block_index.h"

#include <algorithm>

namespace varnox::payload {

namespace {

constexpr std::uint8_t kMagic[4] = {'V', 'X', 'Z', '1'};
constexpr std::size_t kHeaderBytes = 16;
constexpr std::size_t kBlockBytes = 24;
constexpr std::size_t kFileBytes = 32;

// Lowest byte first, whatever the machine's own order: 0x0102 becomes 02 01 00 00.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void Put64(std::vector<std::uint8_t>& out, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Starts at the highest byte and shifts down to the lowest, so 02 01 00 00 gives 0x0102. There is
// no bounds check: the caller must have checked the length.
std::uint64_t Get(std::span<const std::uint8_t> bytes, std::size_t at, int size) {
  std::uint64_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = (value << 8) | bytes[at + static_cast<std::size_t>(i)];
  return value;
}

std::uint32_t Get32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(Get(bytes, at, 4));
}

// |problem| may be null. The reasons are string literals, so the pointer stays valid after the
// index is gone.
std::optional<BlockIndex> Refuse(const wchar_t** problem, const wchar_t* why) {
  if (problem) *problem = why;
  return std::nullopt;
}

}  // namespace

// Null when no file has |id|. The pointer leads into |files| and lasts only until that vector
// changes.
const FileRecord* BlockIndex::FindFile(std::uint32_t id) const {
  const auto found = std::lower_bound(files.begin(), files.end(), id,
                                      [](const FileRecord& file, std::uint32_t wanted) { return file.id < wanted; });
  return found != files.end() && found->id == id ? &*found : nullptr;
}

std::vector<std::uint8_t> WriteBlockIndex(const BlockIndex& index) {
  std::vector<std::uint8_t> out(std::begin(kMagic), std::end(kMagic));
  Put32(out, index.blockSizeMB);
  Put32(out, static_cast<std::uint32_t>(index.blocks.size()));
  Put32(out, static_cast<std::uint32_t>(index.files.size()));
  for (const BlockRecord& block : index.blocks) {
    Put32(out, block.resourceId);
    Put32(out, block.dictionaryBytes);
    Put64(out, block.storedBytes);
    Put64(out, block.decodedBytes);
  }
  for (const FileRecord& file : index.files) {
    Put32(out, file.id);
    Put32(out, static_cast<std::uint32_t>(file.method));
    Put32(out, file.block);
    Put32(out, file.crc32);
    Put64(out, file.offset);
    Put64(out, file.length);
  }
  return out;
}

std::optional<BlockIndex> ParseBlockIndex(std::span<const std::uint8_t> bytes, const wchar_t** problem) {
  if (bytes.size() < kHeaderBytes || !std::equal(std::begin(kMagic), std::end(kMagic), bytes.begin())) {
    return Refuse(problem, L"not a block index");
  }
  const std::uint64_t blockCount = Get32(bytes, 8);
  const std::uint64_t fileCount = Get32(bytes, 12);
  // The counts are widened to 64 bits so the products cannot wrap. One block and two files need 16
  // + 24 + 64 = 104 bytes. After this test the loops below can read without further bounds checks.
  if (bytes.size() != kHeaderBytes + blockCount * kBlockBytes + fileCount * kFileBytes) {
    return Refuse(problem, L"the index's length does not match its counts");
  }
  BlockIndex index;
  index.blockSizeMB = Get32(bytes, 4);
  // One bit an id finds an id used twice, in little code.
  std::vector<bool> blockIds(0x10000);
  // Runs on through both loops: the file table starts where the block table ends.
  std::size_t at = kHeaderBytes;
  for (std::uint64_t i = 0; i < blockCount; ++i, at += kBlockBytes) {
    BlockRecord block{Get32(bytes, at), Get32(bytes, at + 4), Get(bytes, at + 8, 8), Get(bytes, at + 16, 8)};
    // The range is tested before the id is used as a position in |blockIds|.
    if (block.resourceId < 2 || block.resourceId > 0xFFFF || blockIds[block.resourceId]) {
      return Refuse(problem, L"a block's resource id is out of range or used twice");
    }
    blockIds[block.resourceId] = true;
    if (block.dictionaryBytes > kMaxDictionaryBytes) return Refuse(problem, L"a block's dictionary is too large");
    if (block.storedBytes < kLzmaPropertiesSize) return Refuse(problem, L"a block is too short to be a stream");
    index.blocks.push_back(block);
  }
  std::vector<bool> fileIds(0x10000);
  for (std::uint64_t i = 0; i < fileCount; ++i, at += kFileBytes) {
    const std::uint32_t method = Get32(bytes, at + 4);
    FileRecord file{Get32(bytes, at), static_cast<StorageMethod>(method), Get32(bytes, at + 8), Get32(bytes, at + 12),
                    Get(bytes, at + 16, 8), Get(bytes, at + 24, 8)};
    if (file.id == 0 || file.id > 0xFFFF || fileIds[file.id]) {
      return Refuse(problem, L"a file's id is out of range or used twice");
    }
    fileIds[file.id] = true;
    if (method > static_cast<std::uint32_t>(StorageMethod::kLzma)) return Refuse(problem, L"a file's method is unknown");
    if (file.method == StorageMethod::kLzma) {
      // Must come before the next line, which uses the number as a position in |blocks|.
      if (file.block >= index.blocks.size()) return Refuse(problem, L"a file names a block that is not there");
      const std::uint64_t end = index.blocks[file.block].decodedBytes;
      // Subtracting avoids a sum that could wrap. With an end of 100 and an offset of 90, a length
      // of 10 fits and 11 is refused.
      if (file.offset > end || file.length > end - file.offset) {
        return Refuse(problem, L"a file reaches past the end of its block");
      }
    }
    index.files.push_back(file);
  }
  // Files of one block, by where they start: each must end before the next
  // begins. (Block, start) and end, sorted as plain numbers.
  std::vector<std::pair<std::pair<std::uint32_t, std::uint64_t>, std::uint64_t>> spans;
  for (const FileRecord& file : index.files) {
    // The sum cannot wrap, as offset and length were checked against the block's size above.
    if (file.method == StorageMethod::kLzma) spans.push_back({{file.block, file.offset}, file.offset + file.length});
  }
  std::sort(spans.begin(), spans.end());
  // Comparing neighbours is enough once sorted. Files at 0-50 and 50-80 of one block pass; 0-50
  // and 49-80 do not.
  for (std::size_t i = 1; i < spans.size(); ++i) {
    if (spans[i].first.first == spans[i - 1].first.first && spans[i].first.second < spans[i - 1].second) {
      return Refuse(problem, L"two files of one block overlap");
    }
  }
  std::sort(index.files.begin(), index.files.end(),
            [](const FileRecord& a, const FileRecord& b) { return a.id < b.id; });
  return index;
}

}  // namespace varnox::payload
