#include "tools/pack/resources/compression.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <memory>
#include <span>
#include <string_view>

#include "toolkit/ascii.h"
#include "toolkit/crc32.h"
#include "tools/pack/base/pack_error.h"
#include "tools/pack/base/text.h"
#include "tools/pack/codecs/lzma_block_encoder.h"
#include "tools/pack/platform/worker_pool.h"
#include "toolkit/progress_counter.h"

namespace varnox::pack {

namespace {

// The smallest level whose ratio on real binaries is near the largest's.
constexpr int kLevel = 9;
// Half of what the installer accepts: larger dictionaries gained nothing on
// real binaries, and each decoding thread allocates half as much.
constexpr std::uint32_t kDictionaryBytes = 32u << 20;
static_assert(kDictionaryBytes <= payload::kMaxDictionaryBytes);
// A file is tried on a few pieces of itself, coded fast: one that keeps
// nearly all of its size there is stored as it is.
constexpr std::size_t kSampleBytes = 64 << 10;
constexpr double kShrinksBelow = 0.97;
// How much of a stored file is read at once for its CRC-32.
constexpr std::size_t kReadChunk = 1 << 20;

// A file shorter than when the build listed it.
PackError Changed(const PayloadFile& file) {
  return PackError(file.source.string() + ": cannot be read (changed since the build began?)", ExitStatus::kCannotRead);
}

std::vector<std::uint8_t> ReadRange(std::ifstream& in, std::uint64_t offset, std::size_t count,
                                    const PayloadFile& file) {
  std::vector<std::uint8_t> bytes(count);
  in.seekg(static_cast<std::streamoff>(offset));
  if (count && !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count))) throw Changed(file);
  return bytes;
}

std::ifstream Open(const PayloadFile& file) {
  std::ifstream in(file.source, std::ios::binary);
  if (!in) {
    throw PackError(file.source.string() + ": cannot be read" + WhyNotRead(std::error_code(errno, std::generic_category())),
                    ExitStatus::kCannotRead);
  }
  return in;
}

// A stored file's CRC-32, read a piece at a time.
std::uint32_t Crc32OfFile(const PayloadFile& file, toolkit::ProgressCounter& progress) {
  std::ifstream in = Open(file);
  std::vector<char> chunk(static_cast<std::size_t>(std::min<std::uint64_t>(kReadChunk, file.size)));
  toolkit::Crc32 crc;
  for (std::uint64_t remaining = file.size; remaining > 0;) {
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, chunk.size()));
    if (!in.read(chunk.data(), static_cast<std::streamsize>(count))) throw Changed(file);
    crc.Update(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(chunk.data()), count));
    remaining -= count;
    progress.Add(count);
  }
  return crc.Value();
}

// A block's files one after another, as its coder asks for them: straight
// from each file into the coder's window, each file's record made as it is
// opened and its CRC-32 taken on the way.
class BlockFiles {
 public:
  BlockFiles(const std::vector<const PayloadFile*>& files, std::uint32_t block) : m_files(files), m_block(block) {}

  std::size_t Read(std::span<std::uint8_t> into) {
    std::size_t filled = 0;
    while (filled < into.size() && OpenNextWhenRead()) {
      const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(into.size() - filled, m_remaining));
      if (!m_in.read(reinterpret_cast<char*>(into.data() + filled), static_cast<std::streamsize>(count))) {
        throw Changed(*m_files[m_next - 1]);
      }
      m_crc.Update(into.subspan(filled, count));
      filled += count;
      m_remaining -= count;
      m_offset += count;
      if (m_remaining == 0) m_records.back().crc32 = m_crc.Value();
    }
    return filled;
  }

  // The records of the files, in the block's order; whole once Read has
  // given 0.
  const std::vector<payload::FileRecord>& records() const { return m_records; }

 private:
  // Opens the next file once the open one has been read; false after the
  // last.
  bool OpenNextWhenRead() {
    while (m_remaining == 0) {
      if (m_next == m_files.size()) return false;
      const PayloadFile& file = *m_files[m_next++];
      m_in = Open(file);
      m_crc = {};
      m_remaining = file.size;
      m_records.push_back({file.id, payload::StorageMethod::kLzma, m_block, m_crc.Value(), m_offset, file.size});
    }
    return true;
  }

  const std::vector<const PayloadFile*>& m_files;
  std::uint32_t m_block;
  std::size_t m_next = 0;  // the file to open next
  std::ifstream m_in;
  std::uint64_t m_remaining = 0;  // bytes of the open file still to read
  toolkit::Crc32 m_crc;
  std::uint64_t m_offset = 0;  // in the block's bytes
  std::vector<payload::FileRecord> m_records;
};

bool Shrinks(const PayloadFile& file) {
  if (file.size == 0) return false;
  std::ifstream in = Open(file);
  std::vector<std::uint8_t> sample;
  const std::uint64_t piece = std::min<std::uint64_t>(kSampleBytes, file.size);
  for (const std::uint64_t at : {std::uint64_t{0}, (file.size - piece) / 2, file.size - piece}) {
    const std::vector<std::uint8_t> bytes = ReadRange(in, at, static_cast<std::size_t>(piece), file);
    sample.insert(sample.end(), bytes.begin(), bytes.end());
    if (file.size <= kSampleBytes) break;
  }
  const EncodedBlock coded = EncodeLzmaBlock(sample, 1, kSampleBytes);
  return static_cast<double>(coded.stream.size()) < kShrinksBelow * static_cast<double>(sample.size());
}

// A file's name in lower case, split before its extension (which keeps its
// dot; empty when the last element has none).
std::pair<std::string, std::string> NameAndExtension(const PayloadFile& file) {
  const std::string name = toolkit::ToAsciiLower<char>(WideToUtf8(file.name));
  const auto dot = name.find_last_of('.');
  if (dot == std::string::npos || name.find('\\', dot) != std::string::npos) return {name, {}};
  return {name.substr(0, dot), name.substr(dot)};
}

// Extension first, then the name: alike files sit together in a block.
bool AlikeFirst(const PayloadFile* a, const PayloadFile* b) {
  const auto [nameA, extA] = NameAndExtension(*a);
  const auto [nameB, extB] = NameAndExtension(*b);
  return extA != extB ? extA < extB : nameA + extA < nameB + extB;
}

// The family of a file: its name without the extension and without the
// digits and separators at its end. d3dx9_24.dll ... d3dx9_43.dll are one
// family; its files share most of their bytes.
std::string Family(const PayloadFile& file) {
  std::string name = NameAndExtension(file).first;
  while (!name.empty() && std::string_view("0123456789_-. ").find(name.back()) != std::string_view::npos) {
    name.pop_back();
  }
  return name;
}

}  // namespace

std::vector<std::size_t> BlockStarts(const std::vector<const PayloadFile*>& files, std::uint64_t blockBytes) {
  std::vector<std::uint64_t> before(files.size() + 1);  // bytes of the files before each
  for (std::size_t i = 0; i < files.size(); ++i) before[i + 1] = before[i] + files[i]->size;
  const std::uint64_t total = before.back();
  const std::uint64_t count = std::max<std::uint64_t>(1, (total + blockBytes - 1) / blockBytes);
  const std::uint64_t slack = blockBytes / 8;
  std::vector<std::size_t> starts;
  if (!files.empty()) starts.push_back(0);
  for (std::uint64_t cut = 1; cut < count && !starts.empty(); ++cut) {
    const std::uint64_t target = total / count * cut + total % count * cut / count;
    const auto distance = [&](std::size_t i) { return before[i] > target ? before[i] - target : target - before[i]; };
    std::size_t nearest = 0;
    std::size_t nearestFamilyEnd = 0;
    for (std::size_t i = starts.back() + 1; i < files.size(); ++i) {
      if (nearest == 0 || distance(i) < distance(nearest)) nearest = i;
      if (distance(i) <= slack && Family(*files[i - 1]) != Family(*files[i]) &&
          (nearestFamilyEnd == 0 || distance(i) < distance(nearestFamilyEnd))) {
        nearestFamilyEnd = i;
      }
      if (before[i] > target + slack) break;
    }
    const std::size_t start = nearestFamilyEnd ? nearestFamilyEnd : nearest;
    if (start != 0) starts.push_back(start);
  }
  return starts;
}

std::uint32_t AutomaticBlockSizeMB(std::uint64_t compressibleBytes) {
  constexpr std::uint64_t kMB = 1 << 20;
  if (compressibleBytes < std::uint64_t{kParallelFromMB} * kMB) return kOneBlockSizeMB;
  const std::uint64_t share = (compressibleBytes + kParallelBlocks * kMB - 1) / (kParallelBlocks * kMB);
  return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(share, kMinParallelBlockMB, kMaxParallelBlockMB));
}

std::vector<std::size_t> FamilyBlockStarts(const std::vector<const PayloadFile*>& files, std::uint64_t blockBytes) {
  // Runs of one family, each [first, end) of |files|, a large one in pieces.
  struct Run {
    std::size_t first;
    std::uint64_t bytes;
  };
  std::vector<Run> runs;
  for (std::size_t first = 0; first < files.size();) {
    std::size_t end = first + 1;
    std::uint64_t bytes = files[first]->size;
    const std::string family = Family(*files[first]);
    for (; end < files.size() && Family(*files[end]) == family; ++end) bytes += files[end]->size;
    if (bytes <= std::uint64_t{kMaxWholeFamilyMB} << 20) {
      runs.push_back({first, bytes});
    } else {
      const std::vector<const PayloadFile*> members(files.begin() + static_cast<std::ptrdiff_t>(first),
                                                     files.begin() + static_cast<std::ptrdiff_t>(end));
      const std::vector<std::size_t> pieces = BlockStarts(members, blockBytes);
      for (std::size_t piece = 0; piece < pieces.size(); ++piece) {
        const std::size_t pieceEnd = piece + 1 < pieces.size() ? pieces[piece + 1] : members.size();
        std::uint64_t pieceBytes = 0;
        for (std::size_t i = pieces[piece]; i < pieceEnd; ++i) pieceBytes += members[i]->size;
        runs.push_back({first + pieces[piece], pieceBytes});
      }
    }
    first = end;
  }
  std::vector<std::size_t> starts;
  std::uint64_t filled = 0;  // bytes in the block being filled
  bool fullRun = false;      // the block holds a run as large as a block
  for (const Run& run : runs) {
    const bool large = run.bytes >= blockBytes;
    // Cut before the run when it would take the block further past its
    // size than the block now falls short of it.
    const bool cut = starts.empty() || fullRun || large || filled >= blockBytes ||
                     (filled + run.bytes > blockBytes && filled + run.bytes - blockBytes > blockBytes - filled);
    if (cut) {
      starts.push_back(run.first);
      filled = 0;
    }
    filled += run.bytes;
    fullRun = large;
  }
  return starts;
}

namespace {

std::string Megabytes(std::uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1 << 20));
  return text;
}

}  // namespace

std::optional<Compression> CompressionNamed(std::string_view name) {
  for (const CompressionName& known : kCompressionNames) {
    if (name == known.name) return known.method;
  }
  return std::nullopt;
}

CompressedPayload CompressPayload(const PayloadPlan& plan, std::uint32_t blockSizeMB,
                                  const std::filesystem::path& output, toolkit::ProgressCounter* progress) {
  if (blockSizeMB != kAutomaticBlockSizeMB && (blockSizeMB < kMinBlockSizeMB || blockSizeMB > kMaxBlockSizeMB)) {
    throw PackError("--block-size: from " + std::to_string(kMinBlockSizeMB) + " to " + std::to_string(kMaxBlockSizeMB) +
                    " MB");
  }
  CompressedPayload result;
  toolkit::ProgressCounter uncounted;
  toolkit::ProgressCounter& counter = progress ? *progress : uncounted;

  std::vector<const PayloadFile*> packed;
  std::vector<char> shrinks(plan.files.size());
  RunAll(plan.files.size(), [&](std::size_t i, std::size_t) { shrinks[i] = Shrinks(plan.files[i]); });
  for (std::size_t i = 0; i < plan.files.size(); ++i) {
    const PayloadFile& file = plan.files[i];
    if (shrinks[i]) {
      packed.push_back(&file);
      continue;
    }
    result.storedIds.insert(file.id);
    result.index.files.push_back(
        {file.id, payload::StorageMethod::kStored, 0, Crc32OfFile(file, counter), 0, file.size});
  }
  std::sort(packed.begin(), packed.end(), AlikeFirst);

  // The plan depends on the files alone, never on the machine or its cores:
  // the same payload makes the same bytes anywhere.
  std::uint64_t compressible = 0;
  for (const PayloadFile* file : packed) compressible += file->size;
  const std::uint32_t automatic = AutomaticBlockSizeMB(compressible);
  if (blockSizeMB == kAutomaticBlockSizeMB) blockSizeMB = automatic;
  result.index.blockSizeMB = blockSizeMB;
  const std::uint64_t blockBytes = std::uint64_t{blockSizeMB} << 20;
  std::vector<std::vector<const PayloadFile*>> blockFiles;
  const std::vector<std::size_t> starts =
      blockSizeMB == automatic ? FamilyBlockStarts(packed, blockBytes) : BlockStarts(packed, blockBytes);
  for (std::size_t i = 0; i < packed.size(); ++i) {
    if (blockFiles.size() < starts.size() && i == starts[blockFiles.size()]) blockFiles.emplace_back();
    blockFiles.back().push_back(packed[i]);
  }

  result.blocks.resize(blockFiles.size());
  result.index.blocks.resize(blockFiles.size());
  result.scratch.resize(WorkerCount(blockFiles.size()));
  std::vector<std::vector<payload::FileRecord>> records(blockFiles.size());
  // The largest blocks first, so that on a few cores a large one does not
  // start last and run on alone: a family of 55 MB behind 72 MB of other
  // blocks on two cores took 89 MB of one core's time, 69 MB this way. The
  // order changes when each block is coded, never its bytes.
  std::vector<std::uint64_t> blockBytesOf(blockFiles.size());
  for (std::size_t block = 0; block < blockFiles.size(); ++block) {
    for (const PayloadFile* file : blockFiles[block]) blockBytesOf[block] += file->size;
  }
  std::vector<std::size_t> largestFirst(blockFiles.size());
  for (std::size_t block = 0; block < largestFirst.size(); ++block) largestFirst[block] = block;
  std::stable_sort(largestFirst.begin(), largestFirst.end(),
                   [&](std::size_t a, std::size_t b) { return blockBytesOf[a] > blockBytesOf[b]; });
  RunAll(blockFiles.size(), [&](std::size_t task, std::size_t worker) {
    const std::size_t block = largestFirst[task];
    std::unique_ptr<ScratchFile>& scratch = result.scratch[worker];
    if (!scratch) scratch = std::make_unique<ScratchFile>(output, "the coded blocks");
    const std::uint64_t decodedBytes = blockBytesOf[block];
    BlockFiles files(blockFiles[block], static_cast<std::uint32_t>(block));
    const std::uint64_t start = scratch->size();
    const std::uint32_t dictionary = EncodeLzmaStream(
        decodedBytes, [&files](std::span<std::uint8_t> into) { return files.Read(into); }, *scratch, kLevel,
        kDictionaryBytes, &counter);
    scratch->Flush();
    const std::uint64_t storedBytes = scratch->size() - start;
    result.index.blocks[block] = {static_cast<std::uint32_t>(payload::kFirstBlockResourceId + block), dictionary, storedBytes, decodedBytes};
    result.blocks[block] =
        ResourceData::InFile(std::make_shared<const std::filesystem::path>(scratch->path()), start, storedBytes);
    records[block] = files.records();
  });
  for (const auto& blockRecords : records) {
    result.index.files.insert(result.index.files.end(), blockRecords.begin(), blockRecords.end());
  }
  std::sort(result.index.files.begin(), result.index.files.end(),
            [](const payload::FileRecord& a, const payload::FileRecord& b) { return a.id < b.id; });
  return result;
}

std::vector<std::string> DescribeCompression(const CompressedPayload& payload) {
  std::vector<std::string> lines;
  std::uint32_t largest = 0;
  for (std::size_t block = 0; block < payload.index.blocks.size(); ++block) {
    const payload::BlockRecord& record = payload.index.blocks[block];
    std::size_t files = 0;
    for (const payload::FileRecord& file : payload.index.files) {
      files += file.method == payload::StorageMethod::kLzma && file.block == block ? 1 : 0;
    }
    lines.push_back("block " + std::to_string(block + 1) + ": " + CountOf(files, "file") + ", " +
                    Megabytes(record.decodedBytes) + " into " + Megabytes(record.storedBytes) + ", dictionary " +
                    Megabytes(record.dictionaryBytes));
    largest = std::max(largest, record.dictionaryBytes);
  }
  lines.push_back(CountOf(payload.storedIds.size(), "file") +
                  (payload.storedIds.size() == 1 ? " stored as it is (it does not shrink)"
                                                 : " stored as they are (they do not shrink)"));
  lines.push_back("largest dictionary: " + Megabytes(largest) + " (what one decoding thread allocates)");
  return lines;
}

}  // namespace varnox::pack
