// Compressed payloads: the block index and what it refuses, the packer's
// block layout, and its solid blocks read back by its own tools.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "payload/block_index.h"
#include "tests/unit/fakes.h"
#include "tests/unit/pe_fixture.h"
#include "tests/unit/sample_bytes.h"
#include "toolkit/crc32.h"
#include "tools/pack/base/pack_error.h"
#include "tools/pack/codecs/lzma_block_encoder.h"
#include "tools/pack/commands/operations.h"
#include "tools/pack/project/project_file.h"
#include "tools/pack/resources/compression.h"
#include "tools/pack/resources/packed_installer.h"
#include "tools/pack/resources/payload_plan.h"
#include "tools/pack/platform/worker_pool.h"

namespace varnox {
namespace {

namespace fs = std::filesystem;
using payload::BlockIndex;
using payload::StorageMethod;
using Bytes = std::vector<std::uint8_t>;
using testing::Compressible;
using testing::Random;
using testing::Text;

// Both blocks are filled exactly. Block id 2 decodes to 30 bytes, taken by files 102 (0 to 20) and
// 103 (20 to 30); block id 3 decodes to 10, taken by 105. File 104 is stored, so its offset 0 does
// not collide with 102. The damage cases below rely on these tight fits: one byte more or one
// offset less already breaks a rule.
BlockIndex SampleIndex() {
  BlockIndex index;
  index.blockSizeMB = 64;
  index.blocks = {{2, 1 << 16, 100, 30}, {3, 1 << 16, 50, 10}};
  index.files = {{102, StorageMethod::kLzma, 0, 0x1111, 0, 20},
                 {103, StorageMethod::kLzma, 0, 0x2222, 20, 10},
                 {104, StorageMethod::kStored, 0, 0x3333, 0, 7},
                 {105, StorageMethod::kLzma, 1, 0x4444, 0, 10}};
  return index;
}

// The files' checksums are the zip CRC-32, whatever pieces the decoder
// hands over: the values are zlib's.
TEST(Crc32Test, GivesZipsValuesWhateverPiecesItIsFed) {
  EXPECT_EQ(toolkit::Crc32Of(Text("123456789")), 0xCBF43926u);
  EXPECT_EQ(toolkit::Crc32Of({}), 0u);
  Bytes bytes(1000);
  // The i / 3 term keeps the pattern from repeating every 256 bytes, as i * 7 alone would.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 3);
  for (const std::size_t piece : {1u, 3u, 4u, 7u, 1000u}) {
    toolkit::Crc32 crc;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
      // The last piece is cut to what is left, since subspan must not reach past the end: in
      // pieces of 7, 142 of them cover 994 bytes and the last has 6.
      crc.Update(std::span(bytes).subspan(at, std::min(piece, bytes.size() - at)));
    }
    EXPECT_EQ(crc.Value(), 0x0BCE652Fu) << "pieces of " << piece;
  }
}

TEST(BlockIndexTest, ReadsBackWhatWasWrittenAndRefusesWhatCouldMisleadTheDecoder) {
  const auto parsed = payload::ParseBlockIndex(payload::WriteBlockIndex(SampleIndex()));
  ASSERT_TRUE(parsed);
  // Comparing the rewritten bytes covers every field the writer puts out, without comparing the
  // structs one by one.
  EXPECT_EQ(payload::WriteBlockIndex(*parsed), payload::WriteBlockIndex(SampleIndex()));
  EXPECT_EQ(parsed->FindFile(103)->offset, 20u);

  struct Case {
    const char* what;
    std::function<void(BlockIndex&)> damage;
  };
  // Each entry breaks one rule. The wrapping length is 2^64 - 6: added to offset 20 it gives 14,
  // which would pass a plain check of the sum against 30. Offset 31 would in turn wrap a
  // subtraction from 30. Offset 19 keeps file 103 inside the block, ending at 29, but takes the
  // last byte of file 102. Four stored bytes cannot hold the five bytes of LZMA properties. Block
  // 2 is one past the last valid position, 1.
  const Case cases[] = {
      {"a dictionary above the limit", [](BlockIndex& i) { i.blocks[0].dictionaryBytes = (64u << 20) + 1; }},
      {"a block id used twice", [](BlockIndex& i) { i.blocks[1].resourceId = 2; }},
      {"the index's own id for a block", [](BlockIndex& i) { i.blocks[1].resourceId = 1; }},
      {"a block too short for its properties", [](BlockIndex& i) { i.blocks[0].storedBytes = 4; }},
      {"a file past its block's end", [](BlockIndex& i) { i.files[1].length = 11; }},
      {"an offset beyond the block", [](BlockIndex& i) { i.files[1].offset = 31; }},
      {"a length that wraps around", [](BlockIndex& i) { i.files[1].length = ~std::uint64_t{0} - 5; }},
      {"two files that overlap", [](BlockIndex& i) { i.files[1].offset = 19; }},
      {"a block that is not there", [](BlockIndex& i) { i.files[3].block = 2; }},
      {"a file id used twice", [](BlockIndex& i) { i.files[3].id = 102; }},
      {"an unknown method", [](BlockIndex& i) { i.files[2].method = static_cast<StorageMethod>(7); }},
  };
  for (const Case& c : cases) {
    // A fresh sample for each case, so that a refusal can only come from the one damage just done.
    BlockIndex index = SampleIndex();
    c.damage(index);
    // A refusal has to name its reason as well: the parser must set this pointer.
    const wchar_t* problem = nullptr;
    EXPECT_FALSE(payload::ParseBlockIndex(payload::WriteBlockIndex(index), &problem)) << c.what;
    EXPECT_NE(problem, nullptr) << c.what;
  }
  Bytes cut = payload::WriteBlockIndex(SampleIndex());
  // From nothing at all to only the last byte missing: no cut may pass as a shorter index.
  for (const std::size_t length : {std::size_t{0}, std::size_t{3}, std::size_t{16}, cut.size() - 1}) {
    EXPECT_FALSE(payload::ParseBlockIndex(std::span(cut).first(length))) << "cut to " << length;
  }
  cut.push_back(0);
  EXPECT_FALSE(payload::ParseBlockIndex(cut)) << "a byte too many";
}

// The coder takes a block's bytes as its reader gives them: however they
// come, the stream is the same, and a reader's or writer's failure comes
// back as it was thrown.
TEST(LzmaStreamTest, BytesInPiecesOfAnySizeCodeAlikeAndFailuresComeBackAsThrown) {
  const Bytes bytes = Text(Compressible(300 << 10, 1) + Random(40 << 10) + Compressible(20 << 10, 2));
  // The block coded from memory in one call is the reference: the streamed runs below must give
  // the same bytes and the same dictionary size.
  const pack::EncodedBlock whole = pack::EncodeLzmaBlock(bytes, 5, 1 << 20);
  class Collected final : public pack::ByteSink {
   public:
    void Write(const void* data, std::size_t size) override {
      // Writes are counted only while failAt is set, so a sink that has already been through a run
      // still starts from zero once a failure is asked for. With failAt at 0 it does not throw.
      if (failAt && ++writes == failAt) throw pack::PackError("out.exe: disk full");
      bytes.insert(bytes.end(), static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size);
    }
    Bytes bytes;
    int writes = 0;
    int failAt = 0;
  };
  // Pieces of |piece| bytes at most; a failure once |failAfter| are given.
  const auto reader = [&](std::size_t& given, std::size_t piece, std::size_t failAfter) {
    // given and bytes are captured by reference and belong to the test, so the test sees the
    // progress and can reset it. piece and failAfter are parameters that are gone when the coder
    // calls this, so they are copied.
    return [&given, &bytes, piece, failAfter](std::span<std::uint8_t> into) {
      if (given >= failAfter) throw pack::PackError("a.dll: cannot be read");
      // The least of the room offered, the piece size and what is left; once everything is given
      // this is 0.
      const std::size_t count = std::min({into.size(), piece, bytes.size() - given});
      std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(given), count, into.begin());
      given += count;
      return count;
    };
  };
  for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, std::size_t{65537}}) {
    std::size_t given = 0;
    Collected out;
    // given cannot reach SIZE_MAX, so this reader does not fail.
    EXPECT_EQ(pack::EncodeLzmaStream(bytes.size(), reader(given, piece, SIZE_MAX), out, 5, 1 << 20),
              whole.dictionaryBytes);
    EXPECT_TRUE(out.bytes == whole.stream) << "pieces of " << piece;
  }
  std::size_t given = 0;
  Collected out;
  // Caught by hand rather than with EXPECT_THROW, because the message must be the reader's own,
  // not just the type. ADD_FAILURE covers the case where nothing is thrown.
  try {
    // At most 4096 bytes a call: the first call that finds 102400 bytes given, 25 full pieces,
    // throws in the middle of the block.
    pack::EncodeLzmaStream(bytes.size(), reader(given, 4096, 100 << 10), out, 5, 1 << 20);
    ADD_FAILURE() << "coded a block that could not be read";
  } catch (const pack::PackError& error) {
    EXPECT_STREQ(error.what(), "a.dll: cannot be read");
  }
  // The reader goes on from given, so without this reset it would start where the failed run
  // stopped.
  given = 0;
  out.failAt = 2;  // the first coded bytes, after the properties
  try {
    pack::EncodeLzmaStream(bytes.size(), reader(given, 4096, SIZE_MAX), out, 5, 1 << 20);
    ADD_FAILURE() << "coded a block that could not be written";
  } catch (const pack::PackError& error) {
    EXPECT_STREQ(error.what(), "out.exe: disk full");
  }
}

// Sizes in units of 1 MB, blocks of 16: each case lists the files in their
// packing order and where the blocks start.
TEST(BlockStartsTest, BlocksOfAboutEqualSizeCutWhereAFamilyOfFilesEnds) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::wstring, std::uint64_t>> files;
    // Positions in files of the first file of each block; the first is 0 unless there are no
    // files.
    std::vector<std::size_t> starts;
  };
  // The 20 MB of the third case need two blocks, so the cut aims at 10: 8 and 12 are equally near,
  // and the earlier wins. In the fourth, cuts at 9 or 11 would be nearer, but the x_ family ends
  // at 12, near enough to stay whole. In the fifth the middle is 12 and the family ends only at
  // 22, so the cut falls at 10, inside it. Files of 5 and 11 fill a block of 16 exactly and still
  // share it.
  const std::vector<Case> cases = {
      {"nothing to pack", {}, {}},
      {"all in one block", {{L"a.dll", 5}, {L"b.dll", 11}}, {0}},
      {"halves of about equal size, not a full block and a rest",
       {{L"a.dll", 4}, {L"b.dll", 4}, {L"c.dll", 4}, {L"d.dll", 4}, {L"e.dll", 4}},
       {0, 2}},
      {"a family kept whole when it ends within an eighth of the middle",
       {{L"a.dll", 7}, {L"x_1.dll", 2}, {L"x_2.dll", 2}, {L"x_3.dll", 1}, {L"z.dll", 8}},
       {0, 4}},
      {"a family larger than the slack is cut at the nearest place",
       {{L"a.dll", 4}, {L"x_1.dll", 6}, {L"x_2.dll", 6}, {L"x_3.dll", 6}, {L"z.dll", 2}},
       {0, 2}},
      {"one file larger than a block has a block of its own",
       {{L"a.dll", 1}, {L"big.dat", 40}, {L"c.dll", 1}},
       {0, 1, 2}},
      {"folders and versions: lib\\v1 and lib\\v2 are one family",
       {{L"a.dll", 6}, {L"lib\\v1.dll", 3}, {L"lib\\v2.dll", 3}, {L"z.dll", 8}},
       {0, 3}},
  };
  for (const Case& c : cases) {
    std::vector<pack::PayloadFile> files;
    for (const auto& [name, megabytes] : c.files) files.push_back({{}, name, megabytes << 20, 0});
    // The pointers are taken in a second loop, after files has stopped growing: a push_back may
    // move the elements and leave earlier pointers dangling.
    std::vector<const pack::PayloadFile*> order;
    for (const pack::PayloadFile& file : files) order.push_back(&file);
    EXPECT_EQ(pack::BlockStarts(order, 16u << 20), c.starts) << c.what;
  }
}

// The default plan from the payload's size alone, in MB of files that shrink:
// the block size it chooses and the blocks FamilyBlockStarts makes of it.
// Files of 1 MB, each a family of its own unless named x_N (one family).
TEST(BlockPlanTest, ThePayloadsSizeAloneGivesTheBlocks) {
  struct Case {
    const char* what;
    std::uint64_t plainMB;   // files of their own families
    std::uint64_t familyMB;  // then x_1.dll ... in one family
    std::uint32_t blockSizeMB;
    std::size_t blocks;
  };
  const std::vector<Case> cases = {
      {"under 16 MB: one block, as ever", 15, 0, 64, 1},
      {"16 MB: two blocks of 8", 16, 0, 8, 2},
      {"a 57 MB payload: two blocks", 57, 0, 29, 2},
      {"127 MB: blocks of at most 32 MB", 127, 0, 32, 4},
      {"1 GB: 32 blocks of 32 MB", 1024, 0, 32, 32},
      {"a 58 MB family stays whole beside 70 MB of others", 70, 58, 32, 4},
      {"a 100 MB family is cut like any files", 28, 100, 32, 5},
  };
  for (const Case& c : cases) {
    std::vector<pack::PayloadFile> files;
    // Names that share no family: letters only, no digits at the end.
    for (std::uint64_t i = 0; i < c.plainMB; ++i) {
      std::wstring name;
      for (std::uint64_t n = i + 1; n > 0; n /= 26) name += static_cast<wchar_t>(L'a' + n % 26);
      files.push_back({{}, L"a" + name + L".dll", 1u << 20, 0});
    }
    for (std::uint64_t i = 0; i < c.familyMB; ++i) files.push_back({{}, L"x_" + std::to_wstring(i) + L".dll", 1u << 20, 0});
    std::vector<const pack::PayloadFile*> order;
    for (const pack::PayloadFile& file : files) order.push_back(&file);
    const std::uint32_t size = pack::AutomaticBlockSizeMB((c.plainMB + c.familyMB) << 20);
    EXPECT_EQ(size, c.blockSizeMB) << c.what;
    const std::vector<std::size_t> starts = pack::FamilyBlockStarts(order, std::uint64_t{size} << 20);
    EXPECT_EQ(starts.size(), c.blocks) << c.what;
    if (c.familyMB > 0 && c.familyMB <= pack::kMaxWholeFamilyMB) {
      EXPECT_TRUE(std::find(starts.begin(), starts.end(), c.plainMB) != starts.end() &&
                  std::none_of(starts.begin(), starts.end(), [&](std::size_t s) { return s > c.plainMB; }))
          << c.what << ": the family is one block";
    }
  }
}

// The packer's side: a payload with files that shrink, one that does not,
// an empty one and one in a sub-folder, in blocks of 1 MB.
class PackCompressionTest : public ::testing::Test {
 protected:
  PackCompressionTest() {
    testing::PeLayout plain;
    testing::WritePe(dir / "stub.exe", plain);
    files = {{"setup.exe", Compressible(5000, 0)},
             {"a.dll", Compressible(700 << 10, 1)},
             {"b.dll", Compressible(700 << 10, 2)},
             {"docs\\readme.txt", Compressible(3000, 3)},
             {"data.cab", Random(200 << 10)},
             {"empty.txt", ""}};
    for (const auto& [name, content] : files) {
      std::string path = name;
      std::replace(path.begin(), path.end(), '\\', '/');
      fs::create_directories((dir / "payload" / path).parent_path());
      std::ofstream(dir / "payload" / path, std::ios::binary) << content;
    }
    options.stub = dir / "stub.exe";
    options.output = dir / "out.exe";
    options.payload = dir / "payload";
    options.compress = pack::Compression::kLzma;
    options.blockSizeMB = 1;
  }

  std::string ExtractedFile(const std::string& name) {
    std::string path = name;
    std::replace(path.begin(), path.end(), '\\', '/');
    std::ifstream in(dir / "extracted" / path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Initialised before the constructor's body, which writes into it. Named after the running test,
  // so the tests of this fixture do not share a folder.
  fs::path dir = testing::TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::map<std::string, std::string> files;
  pack::BuildOptions options;
};

TEST_F(PackCompressionTest, ExtractGivesBackEveryFileAndInspectTellsHowEachIsStored) {
  std::ostringstream report;
  pack::Build(options, &report);
  EXPECT_NE(report.str().find("block 2:"), std::string::npos) << report.str();
  // 0.7 MB a block: the dictionary is the block, no larger.
  EXPECT_NE(report.str().find("largest dictionary: 0.7 MB"), std::string::npos) << report.str();

  pack::Extract(dir / "out.exe", dir / "extracted", true);
  for (const auto& [name, content] : files) EXPECT_EQ(ExtractedFile(name), content) << name;
  EXPECT_LT(fs::file_size(dir / "out.exe"), (1400u << 10) / 4) << "the text shrinks, the random file does not";

  const pack::PackedInstaller installer(dir / "out.exe");
  ASSERT_TRUE(installer.blockIndex());
  std::map<std::string, std::string> methods;
  for (const auto& [id, record] : installer.records()) {
    const payload::FileRecord* packed = installer.blockIndex()->FindFile(id);
    ASSERT_NE(packed, nullptr);
    methods[std::string(record.name.begin(), record.name.end())] =
        packed->method == StorageMethod::kLzma ? "lzma" : "stored";
    if (packed->method == StorageMethod::kLzma) {
      const payload::BlockRecord& block = installer.blockIndex()->blocks.at(packed->block);
      EXPECT_EQ(block.dictionaryBytes, block.decodedBytes) << "a dictionary as large as its block, as the stream says";
      const Bytes coded = installer.CompressedResource(block.resourceId)->Load();
      EXPECT_EQ(coded[1] | coded[2] << 8 | coded[3] << 16 | coded[4] << 24, block.dictionaryBytes);
    }
  }
  EXPECT_EQ(methods["data.cab"], "stored");
  EXPECT_EQ(methods["empty.txt"], "stored");
  EXPECT_EQ(methods["a.dll"], "lzma");
  EXPECT_EQ(methods["docs\\readme.txt"], "lzma");
  EXPECT_EQ(installer.blockIndex()->blocks.size(), 2u) << "two files of 700 KB do not share a 1 MB block";

  std::ostringstream inspected;
  pack::Inspect(dir / "out.exe", false, inspected);
  EXPECT_NE(inspected.str().find("Compression: LZMA, blocks of about 1 MB"), std::string::npos) << inspected.str();
  EXPECT_EQ(inspected.str().find("SIZE DIFFERS"), std::string::npos) << inspected.str();
  const nlohmann::ordered_json settings = pack::ProjectSettingsOf(installer);
  EXPECT_EQ(settings["compress"], "lzma");
  EXPECT_EQ(settings["blockSizeMB"], 1);
}

// The bytes of a build are the same on one worker as on every core.
TEST_F(PackCompressionTest, OneWorkerOrManyWriteTheSameBytes) {
  for (int i = 0; i < 4; ++i) {
    const std::string name = "more" + std::string(1, static_cast<char>('a' + i)) + ".dll";
    std::ofstream(dir / "payload" / name, std::ios::binary) << Compressible(600 << 10, 10 + i);
  }
  const auto build = [&](std::size_t workers, const char* name) {
    pack::LimitWorkers(workers);
    options.output = dir / name;
    std::ostringstream report;
    pack::Build(options, &report);
    pack::LimitWorkers(0);
    std::ifstream in(dir / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string one = build(1, "one.exe");
  const std::string many = build(8, "many.exe");
  ASSERT_GT(pack::PackedInstaller(dir / "many.exe").blockIndex()->blocks.size(), 3u) << "blocks for the workers to share";
  EXPECT_TRUE(one == many) << "1 worker: " << one.size() << " bytes, 8: " << many.size();
}

TEST_F(PackCompressionTest, ADamagedBlockIsRefusedByExtract) {
  pack::Build(options);
  const pack::PackedInstaller installer(dir / "out.exe");
  ASSERT_TRUE(installer.blockIndex());
  // The middle of the first block's stream, found by its bytes in the file.
  const Bytes coded = installer.CompressedResource(installer.blockIndex()->blocks[0].resourceId)->Load();
  Bytes image = testing::FileBytes(dir / "out.exe");
  // The first 64 bytes locate the stream in the image; the rest is taken to follow them without a
  // gap.
  const auto at = std::search(image.begin(), image.end(), coded.begin(), coded.begin() + 64);
  ASSERT_NE(at, image.end());
  // The middle lies well past the properties, so the coded data is hit and not the header. XOR
  // with a value other than zero is certain to change the byte.
  at[static_cast<std::ptrdiff_t>(coded.size() / 2)] ^= 0x55;
  testing::WriteBytes(dir / "damaged.exe", image);
  EXPECT_THROW(pack::Extract(dir / "damaged.exe", dir / "extracted", true), pack::PackError);
}

// What is in the test's folder besides the stub and the payload.
std::vector<std::string> Beside(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name != "stub.exe" && name != "payload") names.push_back(name);
  }
  // A directory is listed in no particular order; sorting makes the result comparable.
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(PackCompressionTest, TheCodedBlocksWaitBesideTheOutputUntilItIsWrittenOrTheBuildFails) {
  {
    // The inner scope ends the life of compressed, and the check after it depends on that.
    const pack::CompressedPayload compressed =
        pack::CompressPayload(pack::PlanPayload(dir / "payload", std::nullopt), 1, dir / "out.exe");
    // With no scratch file at all, the two checks below would hold without proving anything.
    ASSERT_FALSE(compressed.scratch.empty());
    EXPECT_EQ(Beside(dir).size(), compressed.scratch.size()) << "one file a coder that ran";
    for (const std::string& name : Beside(dir)) EXPECT_TRUE(name.starts_with("out.exe.")) << name;
  }
  EXPECT_TRUE(Beside(dir).empty()) << "removed with the payload they hold";

  pack::Build(options);
  EXPECT_EQ(Beside(dir), std::vector<std::string>{"out.exe"});
  // Removed so that the last check can tell whether the failed build left an output of its own.
  fs::remove(dir / "out.exe");
  // Refused after the blocks were coded.
  options.rawResources[payload::kManifestResourceId] = dir / "stub.exe";
  // The manifest's own resource id is not free for a raw resource, which makes Build throw.
  EXPECT_THROW(pack::Build(options), pack::PackError);
  EXPECT_TRUE(Beside(dir).empty());
}

TEST_F(PackCompressionTest, WithoutCompressionTheBuildHasNoBlocks) {
  options.compress = pack::Compression::kNone;
  pack::Build(options);
  const pack::PackedInstaller installer(dir / "out.exe");
  EXPECT_FALSE(installer.blockIndex());
  EXPECT_EQ(installer.CompressedResource(payload::kBlockIndexResourceId), nullptr);
  EXPECT_EQ(pack::ProjectSettingsOf(installer).count("compress"), 0u);
}

}  // namespace
}  // namespace varnox
