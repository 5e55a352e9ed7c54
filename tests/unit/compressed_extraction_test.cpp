// The installer's side of compressed payloads, on fakes: blocks decoded at
// once and written in the catalogue's order, damage of every kind, a disk
// that refuses the files, and the memory the decoders hold.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>

#include "payload/block_index.h"
#include "payload/compressed_extraction.h"
#include "payload/extraction.h"
#include "payload/lzma_block_decoder.h"
#include "tests/unit/fakes.h"
#include "tests/unit/payload_fakes.h"
#include "tests/unit/payload_rigs.h"
#include "tests/unit/sample_bytes.h"
#include "toolkit/crc32.h"
#include "tools/pack/codecs/lzma_block_encoder.h"

namespace varnox::payload {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::Compressible;
using testing::Random;
using testing::Text;

// The installer's side, on fakes: two blocks and a stored file.
struct CompressedRig : ExtractionRig {
  // Lays out a consistent package that each case then damages in one place. The first block holds
  // a.exe followed by sub\b.txt, the second holds c.txt alone, and d.bin is stored outside the
  // blocks.
  CompressedRig() {
    const std::string a = Compressible(3000, 1), b = Compressible(2000, 2), c = Compressible(4000, 3);
    const std::string stored = "as it is";
    // Each file is given as id, name and length. Resources 102 to 104 are empty because their
    // bytes lie in the blocks; only 105 carries its own content.
    resources.toolkit = {{101, "102*a.exe*3000*103*sub\\b.txt*2000*104*c.txt*4000*105*d.bin*8"},
                         {102, ""}, {103, ""}, {104, ""}, {105, stored}};
    const pack::EncodedBlock first = pack::EncodeLzmaBlock(Text(a + b), 5, 1 << 20);
    const pack::EncodedBlock second = pack::EncodeLzmaBlock(Text(c), 5, 1 << 20);
    index.blockSizeMB = 64;
    // The last number is the decoded length: 3000 + 2000 = 5000 for the first block, 4000 for the
    // second. The ids 2 and 3 must match the resources that Extract sets up.
    index.blocks = {{2, first.dictionaryBytes, first.stream.size(), 5000},
                    {3, second.dictionaryBytes, second.stream.size(), 4000}};
    // The last two numbers are the offset in the decoded block and the length, so sub\b.txt starts
    // at 3000, right after a.exe. The checksums are taken over the decoded bytes, not the
    // compressed ones.
    index.files = {{102, StorageMethod::kLzma, 0, toolkit::Crc32Of(Text(a)), 0, 3000},
                   {103, StorageMethod::kLzma, 0, toolkit::Crc32Of(Text(b)), 3000, 2000},
                   {104, StorageMethod::kLzma, 1, toolkit::Crc32Of(Text(c)), 0, 4000},
                   {105, StorageMethod::kStored, 0, toolkit::Crc32Of(Text(stored)), 0, 8}};
    streams = {std::string(first.stream.begin(), first.stream.end()),
               std::string(second.stream.begin(), second.stream.end())};
    expected = {{kWorkspace + L"\\a.exe", a}, {kWorkspace + L"\\sub\\b.txt", b}, {kWorkspace + L"\\c.txt", c},
                {kWorkspace + L"\\d.bin", stored}};
  }

  // The index and the blocks as the case left them, then the extraction.
  ResultCode Extract() {
    // The index is written only now, so changes a case made to index or streams take effect.
    // Nothing is brought into line here: a case that changes a stream's length must also set
    // storedBytes, unless the mismatch is what it tests.
    const Bytes written = payload::WriteBlockIndex(index);
    resources.compressed = {{1, std::string(written.begin(), written.end())}, {2, streams[0]}, {3, streams[1]}};
    return ExtractionRig::Extract();
  }
  // After a failure, only the files the log calls written are on disk (and
  // a stored file whose write failed, which stays short, as it does in a
  // build without compression).
  void ExpectOnDiskWhatTheLogLists(const std::wstring& shortFile = {}) const {
    for (const auto& [path, content] : expected) {
      if (path == shortFile) continue;
      const bool listed = Log().find(path + L" written Ok\n") != std::wstring::npos;
      // Checked both ways: a file on disk without its line fails, and so does a line without its
      // file.
      EXPECT_EQ(disk.files.count(path) != 0, listed) << testing::Narrow(path) << "\n" << testing::Narrow(Log());
    }
  }

  BlockIndex index;
  std::vector<std::string> streams;
  std::map<std::wstring, std::string> expected;
};

// The table tests build a new CompressedRig for each case instead of using the fixture's own, so
// damage from one case cannot reach the next.
class CompressedExtractionTest : public ::testing::Test, protected CompressedRig {};

TEST_F(CompressedExtractionTest, EveryBlockIsDecodedAtOnceAndLoggedInTheCataloguesOrder) {
  ASSERT_EQ(Extract(), kOk) << testing::Narrow(Log());
  for (const auto& [path, content] : expected) EXPECT_EQ(disk.files.at(path), content) << testing::Narrow(path);
  EXPECT_EQ(program, kWorkspace + L"\\a.exe");
  ASSERT_EQ(threading.taskRuns.size(), 1u);
  // One run with two tasks, one for each block. The stored file adds no task.
  EXPECT_EQ(threading.taskRuns[0], (std::pair<std::size_t, std::uint32_t>{2, threading.processors}))
      << "a task a block, as many at once as there are processors";
  const std::wstring text = Log();
  const std::wstring d = kWorkspace + L"\\d.bin written Ok\nExtract File d.bin 0\n";
  const std::wstring c = kWorkspace + L"\\c.txt written Ok\nExtract File c.txt 0\n";
  const std::wstring b = kWorkspace + L"\\sub\\b.txt written Ok\nExtract File sub\\b.txt 0\n";
  const std::wstring a = kWorkspace + L"\\a.exe written Ok\nExtract File a.exe 0\n";
  // The four pieces are searched for as one string, which proves the order and that no other line
  // comes between them. The walk goes from the last manifest entry to the first, although the
  // blocks are decoded together.
  EXPECT_NE(text.find(d + c + b + a), std::wstring::npos) << testing::Narrow(text);
}

// With more blocks than processors, a large block started last would run on
// alone: the tasks come largest first.
TEST(DecodeBlocksTest, TheLargestBlocksAreTakenFirst) {
  BlockIndex index;
  index.blocks = {{2, 1 << 16, 10, 10}, {3, 1 << 16, 10, 30}, {4, 1 << 16, 10, 20}, {5, 1 << 16, 10, 30}};
  std::vector<BlockFileTarget> targets;
  for (std::uint32_t block = 0; block < index.blocks.size(); ++block) {
    BlockFileTarget target;
    target.record = {102 + block, StorageMethod::kLzma, block, 0, 0, 10};
    targets.push_back(std::move(target));
  }
  std::vector<std::uint32_t> opened;
  const BlockOpener open = [&](const BlockRecord& block) -> std::unique_ptr<IBlockSource> {
    opened.push_back(block.resourceId);
    return nullptr;
  };
  const TaskRunner oneAtATime = [](std::span<const std::function<void()>> tasks) {
    for (const auto& task : tasks) task();
  };
  DecodeBlocks(index, targets, open, oneAtATime);
  EXPECT_EQ(opened, (std::vector<std::uint32_t>{3, 5, 4, 2})) << "by decoded size, ties in the index's order";
}

TEST_F(CompressedExtractionTest, DamageOfAnyKindIsACorruptFileThatIsNotLeftBehind) {
  struct Case {
    const char* what;
    std::function<void(CompressedRig&)> damage;
    std::wstring corruptFile;  // empty: the index itself is refused
  };
  // The file named is the first one the walk meets that is affected. Damage to the second block
  // falls on c.txt, its only file; a fault of the whole first block falls on sub\b.txt, which the
  // walk reaches before a.exe.
  const Case cases[] = {
      {"a damaged stream", [](CompressedRig& t) { t.streams[1][t.streams[1].size() / 2] ^= 0x55; },
       L"c.txt"},
      {"a stream that ends early", [](CompressedRig& t) {
         // Eight bytes are cut off and storedBytes is set to match, so the sizes agree and the
         // early end has to be noticed in decoding. The next case is the reverse: an intact stream
         // with a wrong size in the index.
         t.streams[1].resize(t.streams[1].size() - 8);
         t.index.blocks[1].storedBytes = t.streams[1].size();
       }, L"c.txt"},
      {"a block of another size than the index says",
       [](CompressedRig& t) { t.index.blocks[1].storedBytes += 1; }, L"c.txt"},
      {"bytes that are not the file's", [](CompressedRig& t) { t.index.files[1].crc32 ^= 1; },
       L"sub\\b.txt"},
      {"a stored file that is not what was packed", [](CompressedRig& t) { t.index.files[3].crc32 ^= 1; },
       L"d.bin"},
      {"a length other than the manifest's",
       [](CompressedRig& t) { t.resources.toolkit[101] = "102*a.exe*3000*103*sub\\b.txt*2001*104*c.txt*4000*105*d.bin*8"; },
       L"sub\\b.txt"},
      {"a stream that goes on past the block's bytes",
       [](CompressedRig& t) {
         // This stream decodes to 3000 + 2000 + 4000 = 9000 bytes, while the index still promises
         // 5000. Stored size and dictionary are updated to fit the new stream, so the surplus is
         // the only thing wrong. The first 5000 bytes are correct, so both files' checksums would
         // match and cannot reveal it.
         const pack::EncodedBlock longer = pack::EncodeLzmaBlock(Text(Compressible(3000, 1) + Compressible(2000, 2) +
                                                                      Random(4000)), 5, 1 << 20);
         t.streams[0].assign(longer.stream.begin(), longer.stream.end());
         t.index.blocks[0].storedBytes = t.streams[0].size();
         t.index.blocks[0].dictionaryBytes = longer.dictionaryBytes;
       },
       L"sub\\b.txt"},
      {"a dictionary above the limit",
       [](CompressedRig& t) { t.index.blocks[0].dictionaryBytes = (64u << 20) + 1; }, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CompressedRig t;
    c.damage(t);
    EXPECT_EQ(t.Extract(), kCorruptFile) << testing::Narrow(t.Log());
    // A refused index stops the extraction before any file is made, so there is no file's line to
    // look for and the disk must be empty.
    if (c.corruptFile.empty()) {
      EXPECT_NE(t.Log().find(L"Invalid block index: "), std::wstring::npos) << testing::Narrow(t.Log());
      EXPECT_TRUE(t.disk.files.empty());
      continue;
    }
    const std::wstring path = kWorkspace + L"\\" + c.corruptFile;
    // The failure line and the result line are matched together, so both must name the same file
    // and follow each other directly.
    EXPECT_NE(t.Log().find(path + L" Write file has failed\nExtract File " + c.corruptFile + L" 80040167\n"),
              std::wstring::npos)
        << testing::Narrow(t.Log());
    EXPECT_EQ(t.disk.files.count(path), 0u) << "not left half-written";
    t.ExpectOnDiskWhatTheLogLists();
  }
}

TEST_F(CompressedExtractionTest, AFileThatCannotBeCreatedOrWrittenFailsWithTheSystemsCodeAfterItsLine) {
  struct Case {
    const char* what;
    std::function<void(CompressedRig&)> arrange;
    std::wstring lines;
    std::wstring shortFile;
  };
  // The place of the system error differs: when creating fails it stands before the "Extract File"
  // line, when writing fails after it. In the second case the decoded files take 3000 + 2000 +
  // 4000 = 9000 bytes, all there is, so the 8 bytes of d.bin find no room.
  const Case cases[] = {
      {"cannot be created", [](CompressedRig& t) { t.disk.readOnly.insert(kWorkspace + L"\\c.txt"); },
       L"c.txt Create file has failed\nSystem error 0x00000005\nExtract File c.txt 80004005\n", L""},
      // The blocks fill the disk exactly; d.bin, stored, comes first in
      // the walk and finds no room: the decoded files are never reached.
      {"cannot be written", [](CompressedRig& t) { t.disk.bytesFree = 9000; },
       L"Extract File d.bin 80004005\nSystem error 0x00000070\n", kWorkspace + L"\\d.bin"},
      // Without d.bin the walk starts at c.txt, for which no room was left.
      {"a decoded file that could not be written",
       [](CompressedRig& t) {
         t.resources.toolkit[101] = "102*a.exe*3000*103*sub\\b.txt*2000*104*c.txt*4000";
         // c.txt needs 4000 bytes, so 3100 cannot hold it whatever is written first.
         t.disk.bytesFree = 3000 + 100;
       },
       L"Extract File c.txt 80004005\nSystem error 0x00000070\n", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CompressedRig t;
    c.arrange(t);
    EXPECT_EQ(t.Extract(), kFail) << testing::Narrow(t.Log());
    EXPECT_NE(t.Log().find(c.lines), std::wstring::npos) << testing::Narrow(t.Log());
    // Only the stored file may stay behind short, so it alone is exempted; a decoded file that
    // failed must be gone.
    t.ExpectOnDiskWhatTheLogLists(c.shortFile);
  }
}

// The splash's bar: what it reads before each write is exactly what is on
// disk, stored or decoded, and at the end all of the manifest's bytes.
template <typename Rig>
void ExpectCountedAsWritten(std::uint64_t total) {
  Rig rig;
  const toolkit::ProgressCounter& progress = rig.progress;
  std::size_t writes = 0;
  rig.disk.beforeWrite = [&] {
    ++writes;
    std::uint64_t onDisk = 0;
    for (const auto& [path, contents] : rig.disk.files) onDisk += contents.size();
    EXPECT_EQ(progress.Done(), onDisk);
  };
  EXPECT_EQ(rig.Extract(), kOk);
  EXPECT_GT(writes, 1u);
  EXPECT_EQ(progress.Total(), total);
  EXPECT_EQ(progress.Done(), total);
}

TEST(ExtractionProgressTest, CountsEveryByteAsItIsWritten) {
  {
    SCOPED_TRACE("stored");
    ExpectCountedAsWritten<ExtractionRig>(3 + 4);
  }
  {
    SCOPED_TRACE("compressed");
    ExpectCountedAsWritten<CompressedRig>(3000 + 2000 + 4000 + 8);
  }
}

TEST_F(CompressedExtractionTest, IdsListedOutOfOrderAreFoundByIdNotByPlace) {
  struct Case {
    const char* what;
    std::function<void(CompressedRig&)> damage;
    ResultCode result;
  };
  const Case cases[] = {
      {"intact", [](CompressedRig&) {}, kOk},
      {"one file's bytes damaged", [](CompressedRig& t) { t.index.files[1].crc32 ^= 1; }, kCorruptFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CompressedRig t;
    // The manifest, 101, comes second and sub\b.txt first, while the index keeps its ascending
    // order. Pairing the two lists by position would check a file against another file's record.
    t.resources.listingOrder = {103, 101, 105, 102, 104};
    c.damage(t);
    EXPECT_EQ(t.Extract(), c.result) << testing::Narrow(t.Log());
    t.ExpectOnDiskWhatTheLogLists();
    if (c.result == kOk) {
      for (const auto& [path, content] : t.expected) EXPECT_EQ(t.disk.files.at(path), content) << testing::Narrow(path);
    }
  }
}

// A block's stored bytes in memory.
class BytesBlock final : public payload::IBlockSource {
 public:
  explicit BytesBlock(const std::string& bytes) : m_bytes(bytes) {}
  std::uint64_t size() const override { return m_bytes.size(); }
  std::optional<std::size_t> Read(std::uint64_t offset, std::span<std::uint8_t> into) const override {
    const std::size_t count = std::min<std::size_t>(into.size(), m_bytes.size() - static_cast<std::size_t>(offset));
    std::copy_n(m_bytes.data() + offset, count, into.data());
    return count;
  }

 private:
  const std::string& m_bytes;
};

TEST(BlockDecodingMemoryTest, EachBlocksDecoderIsFreedWhenItsBlockIsDone) {
  // Eight blocks decoded one after the other: at no time may more than the
  // running task's decoder be alive.
  BlockIndex index;
  std::vector<std::string> streams;
  std::vector<payload::BlockFileTarget> targets;
  for (std::uint32_t block = 0; block < 8; ++block) {
    const std::string bytes = Compressible(1000, static_cast<int>(block));
    const pack::EncodedBlock encoded = pack::EncodeLzmaBlock(Text(bytes), 5, 1 << 20);
    streams.emplace_back(encoded.stream.begin(), encoded.stream.end());
    // Block 0 gets resource id 2, block 7 gets 9; the opener below subtracts 2 again to find the
    // stream.
    index.blocks.push_back({block + 2, encoded.dictionaryBytes, encoded.stream.size(), 1000});
    index.files.push_back({block + 102, StorageMethod::kLzma, block, toolkit::Crc32Of(Text(bytes)), 0, 1000});
    payload::BlockFileTarget& target = targets.emplace_back();
    target.record = index.files.back();
  }
  std::vector<int> liveAtEachStart;
  const payload::BlockOpener open = [&](const payload::BlockRecord& block) -> std::unique_ptr<payload::IBlockSource> {
    // Counted as a block is opened, before its own decoder can add to the number, so what is seen
    // here was left over by earlier blocks.
    liveAtEachStart.push_back(payload::LzmaBlockDecoder::LiveDictionaries());
    return std::make_unique<BytesBlock>(streams[block.resourceId - 2]);
  };
  // The tasks run one by one on the calling thread. That keeps the counts predictable and lets the
  // opener append to the vector without a lock.
  payload::DecodeBlocks(index, targets, open, [](std::span<const std::function<void()>> tasks) {
    for (const auto& task : tasks) task();
  });
  // Eight zeros also show that the opener was called eight times. If decoders lived until all the
  // tasks were done, the counts would climb with each block instead.
  EXPECT_EQ(liveAtEachStart, std::vector<int>(8, 0));
  // No later opening follows the last block, so its decoder is checked here.
  EXPECT_EQ(payload::LzmaBlockDecoder::LiveDictionaries(), 0);
}

TEST_F(CompressedExtractionTest, MemoryThatCannotBeHadIsReportedAsSuchNotAsACorruptFile) {
  // The limit is set on the class, not on this rig, so it would reach later tests as well. The
  // result is therefore kept and the limit lifted before anything is checked.
  payload::LzmaBlockDecoder::SetAllocationLimitForTesting(4096);
  const ResultCode result = Extract();
  payload::LzmaBlockDecoder::SetAllocationLimitForTesting(SIZE_MAX);
  EXPECT_EQ(result, kOutOfMemory) << testing::Narrow(Log());
  // c.txt is named because it is the first file in the walk that needs a decoder; d.bin is stored
  // and comes through before it.
  EXPECT_NE(Log().find(kWorkspace + L"\\c.txt Not enough memory to decode it\nSystem error 0x00000008\n"
                                    L"Extract File c.txt 8007000e\n"),
            std::wstring::npos)
      << testing::Narrow(Log());
  // The line used for corrupt files must be absent, so that a shortage of memory is not taken for
  // a damaged package.
  EXPECT_EQ(Log().find(L"Write file has failed"), std::wstring::npos) << testing::Narrow(Log());
  ExpectOnDiskWhatTheLogLists();
}

}  // namespace
}  // namespace varnox::payload
