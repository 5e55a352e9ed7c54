/*
 * Turns a payload plan into coded blocks and an index that tells where each file's bytes lie.
 * CompressPayload has Shrinks try the files, sorts those worth coding, asks BlockStarts where to
 * cut the row, then codes block by block. Both the trial and the coding go through RunAll, and
 * their tasks write to elements of vectors sized beforehand, so results need no lock. A file that
 * is not empty is opened for its sample and again for its full bytes, so it must stay unchanged in
 * between. DescribeCompression works from the finished result alone.
 */
#include "tools/pack/compression.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <mutex>
#include <string_view>

#include "tools/pack/lzma_block_encoder.h"
#include "tools/pack/pack_error.h"
#include "tools/pack/text.h"
#include "toolkit/ascii.h"
#include "toolkit/crc32.h"

#ifndef _WIN32
#include <thread>
#endif

namespace varnox::pack {

namespace {

// The smallest level whose ratio on real binaries is near the largest's.
constexpr int kLevel = 9;
// Half of what the installer accepts: on 124 MB of Wine's DLLs in blocks of
// 55 and 69 MB it came out no larger than 64 MB (0.01 % smaller), coded
// about a tenth faster, and each decoding thread allocates half as much.
constexpr std::uint32_t kDictionaryBytes = 32u << 20;
static_assert(kDictionaryBytes <= payload::kMaxDictionaryBytes);
// A file is tried on a few pieces of itself, coded fast: one that keeps
// nearly all of its size there is stored as it is.
constexpr std::size_t kSampleBytes = 64 << 10;
constexpr double kShrinksBelow = 0.97;

std::vector<std::uint8_t> ReadRange(std::ifstream& in, std::uint64_t offset, std::size_t count,
                                    const PayloadFile& file) {
  std::vector<std::uint8_t> bytes(count);
  in.seekg(static_cast<std::streamoff>(offset));
  // A failed seek also makes the read fail, so one check covers both, as well as a file now
  // shorter than planned. An empty file comes here with a count of 0 and gives an empty vector
  // without a read.
  if (count && !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count))) {
    throw PackError(file.source.string() + ": cannot be read (changed since the build began?)");
  }
  return bytes;
}

std::ifstream Open(const PayloadFile& file) {
  std::ifstream in(file.source, std::ios::binary);
  if (!in) throw PackError(file.source.string() + ": cannot be opened");
  return in;
}

// Decides between coding and storing from the sample alone. An empty file counts as not shrinking,
// so it is stored and takes no place in a block.
bool Shrinks(const PayloadFile& file) {
  if (file.size == 0) return false;
  std::ifstream in = Open(file);
  std::vector<std::uint8_t> sample;
  const std::uint64_t piece = std::min<std::uint64_t>(kSampleBytes, file.size);
  // Start, middle and end, since a file's header may code well and its body not. A file of 64 KB
  // or less is wholly in the first piece, so the loop stops there.
  for (const std::uint64_t at : {std::uint64_t{0}, (file.size - piece) / 2, file.size - piece}) {
    const std::vector<std::uint8_t> bytes = ReadRange(in, at, static_cast<std::size_t>(piece), file);
    sample.insert(sample.end(), bytes.begin(), bytes.end());
    if (file.size <= kSampleBytes) break;
  }
  const EncodedBlock coded = EncodeLzmaBlock(sample, 1, kSampleBytes);
  // Three full pieces are 196608 bytes, so the file goes into a block when they code to 190709
  // bytes or fewer.
  return static_cast<double>(coded.stream.size()) < kShrinksBelow * static_cast<double>(sample.size());
}

// A file's name in lower case, split before its extension (which keeps its
// dot; empty when the last element has none).
std::pair<std::string, std::string> NameAndExtension(const PayloadFile& file) {
  const std::string name = toolkit::ToAsciiLower<char>(WideToUtf8(file.name));
  const auto dot = name.find_last_of('.');
  // A backslash after the last dot means that the dot belongs to a folder: "net4.5\setup" has no
  // extension, while "bin\Foo.DLL" gives "bin\foo" and ".dll".
  if (dot == std::string::npos || name.find('\\', dot) != std::string::npos) return {name, {}};
  return {name.substr(0, dot), name.substr(dot)};
}

// Extension first, then the name: alike files sit together in a block.
bool AlikeFirst(const PayloadFile* a, const PayloadFile* b) {
  const auto [nameA, extA] = NameAndExtension(*a);
  const auto [nameB, extB] = NameAndExtension(*b);
  // The name still holds its folders, so files of one extension are ordered by folder before their
  // own names count.
  return extA != extB ? extA < extB : nameA + extA < nameB + extB;
}

// The family of a file: its name without the extension and without the
// digits and separators at its end. d3dx9_24.dll ... d3dx9_43.dll are one
// family; its files share most of their bytes.
std::string Family(const PayloadFile& file) {
  std::string name = NameAndExtension(file).first;
  // d3dx9_24 loses "24", "_" and also the "9", which leaves "d3dx"; d3dx10_43 ends up in the same
  // family. Folders stay part of the result, the extension does not.
  while (!name.empty() && std::string_view("0123456789_-. ").find(name.back()) != std::string_view::npos) {
    name.pop_back();
  }
  return name;
}

}  // namespace

// Returns the index of each block's first file, ascending from 0, or nothing when there are no
// files. The files must be sorted already, and blockBytes must not be 0, as it divides. Files are
// never split, so sizes are approximate: three files of 40 bytes with blocks of 64 give 2 blocks
// and a target of 60; files 1 and 2 both start 20 away, the earlier wins, and the blocks hold 40
// and 80 bytes.
std::vector<std::size_t> BlockStarts(const std::vector<const PayloadFile*>& files, std::uint64_t blockBytes) {
  std::vector<std::uint64_t> before(files.size() + 1);  // bytes of the files before each
  for (std::size_t i = 0; i < files.size(); ++i) before[i + 1] = before[i] + files[i]->size;
  const std::uint64_t total = before.back();
  const std::uint64_t count = std::max<std::uint64_t>(1, (total + blockBytes - 1) / blockBytes);
  const std::uint64_t slack = blockBytes / 8;
  std::vector<std::size_t> starts;
  if (!files.empty()) starts.push_back(0);
  for (std::uint64_t cut = 1; cut < count && !starts.empty(); ++cut) {
    // The cut's even share of the total, divided before multiplying so that the product stays
    // small. For 101 bytes in 3 blocks, cut 2 is 33 * 2 + 2 * 2 / 3 = 67.
    const std::uint64_t target = total / count * cut + total % count * cut / count;
    const auto distance = [&](std::size_t i) { return before[i] > target ? before[i] - target : target - before[i]; };
    std::size_t nearest = 0;
    std::size_t nearestFamilyEnd = 0;
    // Starting one past the last start keeps every block non-empty and lets 0 mean "none found".
    // After a very large file there may be no file left to start at, and then fewer blocks come
    // out than counted.
    for (std::size_t i = starts.back() + 1; i < files.size(); ++i) {
      if (nearest == 0 || distance(i) < distance(nearest)) nearest = i;
      // A cut between two families is taken even when another file starts nearer the target, but
      // only within an eighth of a block: 8 MB either way for blocks of 64 MB.
      if (distance(i) <= slack && Family(*files[i - 1]) != Family(*files[i]) &&
          (nearestFamilyEnd == 0 || distance(i) < distance(nearestFamilyEnd))) {
        nearestFamilyEnd = i;
      }
      // The sums never fall, so later files are only farther away. The test comes last so that the
      // first candidate is considered even when it lies beyond the slack.
      if (before[i] > target + slack) break;
    }
    const std::size_t start = nearestFamilyEnd ? nearestFamilyEnd : nearest;
    if (start != 0) starts.push_back(start);
  }
  return starts;
}

namespace {

// Runs |tasks| on every core; one after the other where the C++ library has
// no threads (the Windows build of the tool).
void RunAll(const std::vector<std::function<void()>>& tasks) {
#ifdef _WIN32
  for (const auto& task : tasks) task();
#else
  // Both next and failure are shared by the threads and touched under the lock while they run.
  // After a failure no new task is handed out; those already running finish.
  std::size_t next = 0;
  std::exception_ptr failure;
  std::mutex lock;
  const auto work = [&] {
    for (;;) {
      std::size_t task = 0;
      {
        const std::lock_guard<std::mutex> guard(lock);
        if (next == tasks.size() || failure) return;
        task = next++;
      }
      // An exception that left a thread's function would end the program, so the first one is kept
      // and thrown again in the caller.
      try {
        tasks[task]();
      } catch (...) {
        const std::lock_guard<std::mutex> guard(lock);
        if (!failure) failure = std::current_exception();
      }
    }
  };
  std::vector<std::thread> threads;
  // hardware_concurrency may return 0, hence at least one thread; with no tasks it returns at
  // once.
  const std::size_t count = std::max<std::size_t>(1, std::min<std::size_t>(std::thread::hardware_concurrency(), tasks.size()));
  for (std::size_t i = 0; i < count; ++i) threads.emplace_back(work);
  // Every thread must be joined before failure is read without the lock, and before the locals
  // they refer to go away.
  for (std::thread& thread : threads) thread.join();
  if (failure) std::rethrow_exception(failure);
#endif
}

std::string Megabytes(std::uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1 << 20));
  return text;
}

}  // namespace

CompressedPayload CompressPayload(const PayloadPlan& plan, std::uint32_t blockSizeMB) {
  // A size of 0 would divide by zero in BlockStarts.
  if (blockSizeMB == 0 || blockSizeMB > 1024) throw PackError("--block-size: from 1 to 1024 MB");
  const std::uint64_t blockBytes = std::uint64_t{blockSizeMB} << 20;
  CompressedPayload result;
  result.index.blockSizeMB = blockSizeMB;

  std::vector<const PayloadFile*> packed;
  std::vector<std::function<void()>> checks;
  // Not vector<bool>: it packs several elements into one byte, and tasks setting neighbours at the
  // same time would race.
  std::vector<char> shrinks(plan.files.size());
  for (std::size_t i = 0; i < plan.files.size(); ++i) {
    // The index is captured by value, because the task runs after the loop has moved on.
    checks.push_back([&, i] { shrinks[i] = Shrinks(plan.files[i]); });
  }
  RunAll(checks);
  for (std::size_t i = 0; i < plan.files.size(); ++i) {
    const PayloadFile& file = plan.files[i];
    if (shrinks[i]) {
      packed.push_back(&file);
      continue;
    }
    // The whole file is read just for its CRC-32; its bytes do not go into the result. Block and
    // offset are 0 in a stored record and mean nothing there.
    result.storedIds.insert(file.id);
    std::ifstream in = Open(file);
    const std::vector<std::uint8_t> bytes = ReadRange(in, 0, static_cast<std::size_t>(file.size), file);
    result.index.files.push_back({file.id, payload::StorageMethod::kStored, 0, toolkit::Crc32Of(bytes), 0, file.size});
  }
  // BlockStarts compares neighbours to find where a family ends, so the order must be settled
  // first.
  std::sort(packed.begin(), packed.end(), AlikeFirst);

  std::vector<std::vector<const PayloadFile*>> blockFiles;
  const std::vector<std::size_t> starts = BlockStarts(packed, blockBytes);
  for (std::size_t i = 0; i < packed.size(); ++i) {
    // The first start is 0 whenever there are packed files, so a block exists before back() is
    // used.
    if (blockFiles.size() < starts.size() && i == starts[blockFiles.size()]) blockFiles.emplace_back();
    blockFiles.back().push_back(packed[i]);
  }

  // Sized before the tasks run: each fills its own block's elements, and a vector that grew
  // meanwhile would move them.
  result.blocks.resize(blockFiles.size());
  result.index.blocks.resize(blockFiles.size());
  std::vector<std::vector<payload::FileRecord>> records(blockFiles.size());
  std::vector<std::function<void()>> tasks;
  for (std::size_t block = 0; block < blockFiles.size(); ++block) {
    tasks.push_back([&, block] {
      std::vector<std::uint8_t> bytes;
      for (const PayloadFile* file : blockFiles[block]) {
        std::ifstream in = Open(*file);
        const std::vector<std::uint8_t> content = ReadRange(in, 0, static_cast<std::size_t>(file->size), *file);
        // bytes.size() is the file's offset in the decoded block, so the record must be made
        // before the content is appended. Files of 100, 50 and 200 bytes get offsets 0, 100 and
        // 150.
        records[block].push_back({file->id, payload::StorageMethod::kLzma, static_cast<std::uint32_t>(block),
                                  toolkit::Crc32Of(content), bytes.size(), file->size});
        bytes.insert(bytes.end(), content.begin(), content.end());
      }
      EncodedBlock coded = EncodeLzmaBlock(bytes, kLevel, kDictionaryBytes);
      // The first field is the block's number plus 2, so block 0 gets 2. The stream's size has to
      // be taken before the stream is moved away below.
      result.index.blocks[block] = {static_cast<std::uint32_t>(2 + block), coded.dictionaryBytes, coded.stream.size(),
                                    bytes.size()};
      result.blocks[block] = std::move(coded.stream);
    });
  }
  RunAll(tasks);
  for (const auto& blockRecords : records) {
    result.index.files.insert(result.index.files.end(), blockRecords.begin(), blockRecords.end());
  }
  // Until here the stored files come first, then the packed ones block by block.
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
      // The method must be tested too: stored records carry block 0 and would be counted in the
      // first block.
      files += file.method == payload::StorageMethod::kLzma && file.block == block ? 1 : 0;
    }
    lines.push_back("block " + std::to_string(block + 1) + ": " + std::to_string(files) + " files, " +
                    Megabytes(record.decodedBytes) + " into " + Megabytes(record.storedBytes) + ", dictionary " +
                    Megabytes(record.dictionaryBytes));
    largest = std::max(largest, record.dictionaryBytes);
  }
  lines.push_back(std::to_string(payload.storedIds.size()) + " files stored as they are (they do not shrink)");
  lines.push_back("largest dictionary: " + Megabytes(largest) + " (what one decoding thread allocates)");
  return lines;
}

}  // namespace varnox::pack
