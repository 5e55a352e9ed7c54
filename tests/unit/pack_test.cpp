// The packer's PE resource reader and writer, string tables, payload plan,
// information block and its refusals, on small images made by the tests.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "payload/embedded_info.h"
#include "payload/manifest.h"
#include "tests/unit/packer_run.h"
#include "tests/unit/pe_fixture.h"
#include "tests/unit/sample_bytes.h"
#include "tools/pack/base/output_file.h"
#include "tools/pack/base/pack_error.h"
#include "tools/pack/base/text.h"
#include "tools/pack/commands/operations.h"
#include "tools/pack/pe/binary_layout.h"
#include "tools/pack/pe/pe_image.h"
#include "tools/pack/pe/pe_writer.h"
#include "tools/pack/pe/reading_limits.h"
#include "tools/pack/resources/payload_plan.h"
#include "tools/pack/resources/string_table.h"

namespace varnox::pack {
namespace {

namespace fs = std::filesystem;
using testing::FileBytes;
using testing::TempDir;
using testing::Text;
using testing::WriteBytes;
using Bytes = std::vector<std::uint8_t>;

// A tree that exercises the directory rules: a named type beside numbered ones, a type with both
// names and ids, mixed letter case, and one icon resource in two languages. Lookups elsewhere use
// "TOOLKIT" and still find what is put under "toolkit" here.
TypeMap SampleResources() {
  TypeMap types;
  const auto toolkit = ResourceKey::Name(u"toolkit");  // stored upper case
  types[toolkit][ResourceKey::Id(102)][0x409] = ResourceData::FromBytes(Text("second"));
  types[toolkit][ResourceKey::Id(101)][0x409] = ResourceData::FromBytes(Text("manifest"));
  types[toolkit][ResourceKey::Name(u"ZETA")][0x409] = ResourceData::FromBytes(Text("z"));
  types[toolkit][ResourceKey::Name(u"Alpha")][0x409] = ResourceData::FromBytes(Text("a-odd-length"));
  types[ResourceKey::Id(kTypeManifest)][ResourceKey::Id(1)][0x409] = ResourceData::FromBytes(Text("<assembly/>"));
  types[ResourceKey::Id(3)][ResourceKey::Id(1)][0x407] = ResourceData::FromBytes(Text("german"));
  types[ResourceKey::Id(3)][ResourceKey::Id(1)][0x409] = ResourceData::FromBytes(Text("english"));
  return types;
}

// Counts are compared first, then each expected type and name is looked up, so an extra one fails
// as well as a missing one. The ASSERTs guard the at() calls that follow; they leave this helper
// but not the test that called it. A missing language throws from at().
void ExpectSameTree(const TypeMap& actual, const TypeMap& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (const auto& [type, names] : expected) {
    ASSERT_TRUE(actual.count(type)) << type.ToString();
    ASSERT_EQ(actual.at(type).size(), names.size()) << type.ToString();
    for (const auto& [name, languages] : names) {
      ASSERT_TRUE(actual.at(type).count(name)) << type.ToString() << "/" << name.ToString();
      for (const auto& [language, data] : languages) {
        EXPECT_EQ(actual.at(type).at(name).at(language).Load(), data.Load())
            << type.ToString() << "/" << name.ToString() << "/" << language;
      }
    }
  }
}

// Runs |action|, which must fail with a PackError whose message holds
// |reason|; |context| names the case in a failure.
void ExpectRefusal(const std::function<void()>& action, const std::string& reason, const std::string& context = "") {
  // Just a PackError counts as a refusal. Any other exception passes through and fails the test,
  // so a stray standard library error cannot be taken for a message meant for the user.
  try {
    action();
    ADD_FAILURE() << context << ": accepted";
  } catch (const PackError& error) {
    EXPECT_NE(std::string(error.what()).find(reason), std::string::npos) << context << ": " << error.what();
  }
}

class PackTest : public ::testing::Test {
 protected:
  // A plain stub and a one-program payload in the test's folder, and the
  // options that pack them into out.exe.
  BuildOptions PlainBuild();
  // An installer whose manifest is |manifest| verbatim: resource 102 holds
  // "program" (7 bytes), each of |oneByteIds| one byte.
  BuildOptions RawManifestBuild(const std::string& manifest, const std::vector<std::uint32_t>& oneByteIds);

  // Named after the running test, so tests do not meet in one folder. The two build helpers write
  // below it, which is why they are members of the fixture.
  fs::path dir = TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
};

// Runs for both PE formats, as their optional headers differ in size and field offsets. The tree
// is read, grown, written and read again, then the raw bytes are checked, since a reader and a
// writer sharing one mistake would still agree with each other.
TEST_F(PackTest, RewritingKeepsEveryResourceAndTheRestOfTheImageAndPageAlignsTheResources) {
  for (const bool is64 : {false, true}) {
    testing::PeLayout layout;
    layout.is64 = is64;
    layout.resources = SampleResources();
    testing::WritePe(dir / "stub.exe", layout);
    const PeImage stub(dir / "stub.exe");

    TypeMap grown = ReadResourceTree(stub);
    ExpectSameTree(grown, SampleResources());
    // Enough data to push the relocations a whole section further.
    grown[ResourceKey::Name(u"TOOLKIT")][ResourceKey::Id(103)][0x409] = ResourceData::FromBytes(Bytes(0x3001, 0xAB));
    // The grown tree still takes its old data from the stub, so the stub is written to a different
    // path and stays as it was for the comparisons below.
    WriteWithResources(stub, grown, dir / "out.exe", {});

    const PeImage out(dir / "out.exe");
    EXPECT_EQ(out.is64(), is64);
    ExpectSameTree(ReadResourceTree(out), grown);
    const Bytes outBytes = FileBytes(dir / "out.exe");
    // The code occupies 0x400 to 0x600 in the output, the place it has in the stub: sections
    // before the resources must not move, as nothing adjusts references to them.
    EXPECT_EQ(Bytes(outBytes.begin() + 0x400, outBytes.begin() + 0x600), testing::CodeBytes());

    // The relocations moved behind the grown resources, intact, and the
    // directory and image size follow them.
    const Section& rsrc = out.sections()[1];
    const Section& reloc = out.sections()[2];
    EXPECT_EQ(rsrc.virtualAddress, testing::kResourceRva);
    // The stub's resources start at 0x600: the rebuilt ones start on the
    // next page of the file, so that the loader can map them lazily.
    EXPECT_EQ(stub.sections()[1].rawOffset, 0x600u);
    EXPECT_EQ(rsrc.rawOffset, 0x1000u);
    // The resources moved from 0x600 to 0x1000, which leaves a gap of 0xA00 bytes. It has to be
    // zeros, so that equal inputs give equal files and nothing stale is carried along.
    EXPECT_EQ(Bytes(outBytes.begin() + 0x600, outBytes.begin() + 0x1000), Bytes(0xA00, 0));
    // In memory the relocations start on the first aligned address behind the resources or later;
    // in the file they follow the resources' raw data directly. The two positions are derived
    // separately and both must move.
    EXPECT_GE(reloc.virtualAddress, rsrc.virtualAddress + rsrc.virtualSize);
    EXPECT_EQ(reloc.virtualAddress % stub.sectionAlignment(), 0u);
    EXPECT_EQ(reloc.rawOffset, rsrc.rawOffset + rsrc.rawSize);
    EXPECT_EQ(out.directory(kDirectoryBaseReloc).rva, reloc.virtualAddress);
    // The content is compared apart from the position: moving the section must not alter the
    // relocation blocks, which describe places in sections that stayed put.
    EXPECT_EQ(out.ReadSection(reloc), stub.ReadSection(stub.sections()[2]));
    EXPECT_EQ(out.directory(kDirectoryResource).size, rsrc.virtualSize);
    const Bytes sizeOfImage = out.ReadAt(out.sizeOfImageOffset(), 4);
    // The relocations fit in one page, so the image ends 0x1000 after their start. A stale image
    // size would leave the moved section outside the image that a loader maps.
    EXPECT_EQ(ReadU32(sizeOfImage.data()), reloc.virtualAddress + 0x1000);
  }
}

// Reads the raw section by offset. A directory is 16 bytes, with the count of names at 12 and of
// ids at 14, followed by entries of 8 bytes: the name or id, then the target. The root's entries
// therefore begin at 16, 24 and 32. Windows looks entries up by this order, so a wrong one hides
// resources.
TEST_F(PackTest, DirectoriesListNamesFirstInOrderAndAlignData) {
  testing::PeLayout layout;
  layout.resources = SampleResources();
  testing::WritePe(dir / "stub.exe", layout);
  const PeImage image(dir / "stub.exe");
  const Bytes section = image.ReadSection(image.sections()[1]);
  // Root: one named type (TOOLKIT) before the ids 3 and 24.
  EXPECT_EQ(ReadU16(&section[12]), 1);
  EXPECT_EQ(ReadU16(&section[14]), 2);
  EXPECT_EQ(ReadU32(&section[24]), 3u);
  EXPECT_EQ(ReadU32(&section[32]), 24u);
  // TOOLKIT's directory: ALPHA, ZETA, then 101, 102.
  const std::uint32_t toolkit = ReadU32(&section[20]) & 0x7FFFFFFF;
  // The target's top bit marks a subdirectory and was cleared to get a plain offset. The four
  // entries lie at 16, 24, 32 and 40 from there, names before ids.
  EXPECT_EQ(ReadU16(&section[toolkit + 12]), 2);
  EXPECT_EQ(ReadU16(&section[toolkit + 14]), 2);
  // A name is a 16-bit length followed by that many UTF-16 units, with no terminator. Taking the
  // low byte of each unit is enough here because the sample names are ASCII.
  auto nameAt = [&](std::uint32_t field) {
    const std::uint32_t offset = field & 0x7FFFFFFF;
    std::string name;
    for (std::uint16_t i = 0; i < ReadU16(&section[offset]); ++i) name += static_cast<char>(section[offset + 2 + 2 * i]);
    return name;
  };
  EXPECT_EQ(nameAt(ReadU32(&section[toolkit + 16])), "ALPHA");
  EXPECT_EQ(nameAt(ReadU32(&section[toolkit + 24])), "ZETA");
  EXPECT_EQ(ReadU32(&section[toolkit + 32]), 101u);
  EXPECT_EQ(ReadU32(&section[toolkit + 40]), 102u);
  // Every data entry points at 8-byte aligned data inside the section.
  std::function<void(std::uint32_t, int)> walk = [&](std::uint32_t offset, int depth) {
    // Depth 0 lists types, 1 names and 2 languages. Targets of the first two levels are
    // directories with the top bit set; those of the third are data entries, so the walk stops
    // there.
    const int count = ReadU16(&section[offset + 12]) + ReadU16(&section[offset + 14]);
    for (int i = 0; i < count; ++i) {
      const std::uint32_t target = ReadU32(&section[offset + 16 + 8 * static_cast<std::uint32_t>(i) + 4]);
      if (depth < 2) {
        walk(target & 0x7FFFFFFF, depth + 1);
      } else {
        // A data entry starts with the address of its data in the image, followed by the size.
        // Subtracting the section's address gives an offset that can be checked against the
        // section's length.
        const std::uint32_t rva = ReadU32(&section[target]);
        EXPECT_EQ(rva % 8, 0u);
        EXPECT_LE(rva - testing::kResourceRva + ReadU32(&section[target + 4]), section.size());
      }
    }
  };
  walk(0, 0);
}

// An id belongs to block id / 16 + 1, at place id % 16. So 0 and 15 share block 1, 16 opens block
// 2, and 103 goes to block 7 at place 7, since 103 = 6 * 16 + 7.
TEST_F(PackTest, StringTableEntriesGoIntoBlocksOfSixteen) {
  TypeMap types;
  SetString(types, 0, u"x86", 0x409);
  SetString(types, 15, u"fifteen", 0x409);
  SetString(types, 16, u"sixteen", 0x409);
  SetString(types, 103, u"100", 0x409);
  const auto& blocks = types.at(ResourceKey::Id(kTypeString));
  EXPECT_EQ(blocks.size(), 3u);  // blocks 1, 2 and 7
  const StringBlock first = DecodeStringBlock(blocks.at(ResourceKey::Id(1)).at(0x409).Load());
  EXPECT_EQ(first[0], u"x86");
  EXPECT_EQ(first[15], u"fifteen");
  EXPECT_EQ(DecodeStringBlock(blocks.at(ResourceKey::Id(7)).at(0x409).Load())[103 % 16], u"100");
  // Each of the 16 places costs a 2-byte length even when empty, then 2 bytes a character: 32 + 2
  // * (3 + 7) = 52 bytes for "x86" and "fifteen".
  EXPECT_EQ(blocks.at(ResourceKey::Id(1)).at(0x409).size, 2u * 16 + 2u * (3 + 7));

  SetString(types, 16, u"", 0x409);  // emptying a block's last entry removes the block
  EXPECT_FALSE(types.at(ResourceKey::Id(kTypeString)).count(ResourceKey::Id(2)));
  const auto table = ReadStringTable(types, "strings.exe");
  // Empty places in a block do not show up as entries, so the table read back holds just the three
  // strings that are left.
  EXPECT_EQ(table, (std::map<std::uint32_t, std::u16string>{{0, u"x86"}, {15, u"fifteen"}, {103, u"100"}}));
  // Ids end at 65535; 70000 has no block that a 16-bit lookup could reach.
  EXPECT_THROW(SetString(types, 70000, u"x", 0x409), PackError);
}

// The PE checksum the slow way: every byte by itself, the field as zeros.
std::uint32_t ReferenceChecksum(const Bytes& file, std::uint64_t field) {
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < file.size(); ++i) {
    if (i >= field && i < field + 4) continue;
    // The checksum adds little-endian 16-bit words. A byte at an even offset is the low half of
    // its word, one at an odd offset the high half, which also covers a last byte without a
    // partner.
    sum += (i & 1) ? std::uint64_t{file[i]} << 8 : file[i];
  }
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  // The sum has been folded to 16 bits by now, carries added back in until none is left: 0x1FFFF
  // becomes 0x10000 and then 1. The file's length is added after the folding, so the result may
  // exceed 16 bits.
  return static_cast<std::uint32_t>(sum + file.size());
}

// Feeds one file in different cuts and compares with the plain byte-by-byte sum. A fixed seed
// gives the same noise on each run, so a failure can be repeated.
TEST(PeChecksumTest, PiecesOfAnySizeGiveTheChecksumOfTheWholeFile) {
  std::mt19937 random(7);
  Bytes noise(300000);
  for (auto& byte : noise) byte = static_cast<std::uint8_t>(random());
  // All ones is the largest sum a run of words can reach: more words than a
  // 32-bit total holds must still add up.
  const Bytes ones(3 * 65536 * 2 + 3, 0xFF);
  // The file is held by reference, so noise and ones must outlive the table. A row's pieces may
  // not add up to more than its file, because the remainder is computed by subtraction.
  struct Case {
    const char* name;
    const Bytes& file;
    std::uint64_t field;
    std::vector<std::size_t> pieces;  // sizes fed in turn; the rest at once
  };
  const Case cases[] = {
      {"whole, field early", noise, 216, {}},
      {"odd pieces across the field", noise, 216, {1, 214, 3, 2, 5, 7}},
      {"field at an odd offset", noise, 1001, {999, 4, 1}},
      {"field in the last bytes", noise, noise.size() - 4, {65535}},
      {"field beyond the end", noise, noise.size() + 10, {3}},
      {"all ones in one piece", ones, 64, {}},
      {"all ones after an odd byte", ones, 64, {1}},
  };
  for (const Case& c : cases) {
    // With the field at 216, pieces of 1 and 214 bytes end at 215; the next covers 215 to 217 and
    // the one after 218 and 219, so the field is split over two calls. At 1001 it is spread over
    // three: 1001 and 1002, then 1003, then 1004.
    PeChecksumAccumulator checksum(c.field);
    std::size_t at = 0;
    for (const std::size_t piece : c.pieces) {
      checksum.Add(c.file.data() + at, piece);
      at += piece;
    }
    // Feeds what the listed pieces left over. For a row without pieces this is the whole file in a
    // single call.
    checksum.Add(c.file.data() + at, c.file.size() - at);
    EXPECT_EQ(checksum.Finish(), ReferenceChecksum(c.file, c.field)) << c.name;
  }
}

// The last literals are split in two because a hex escape takes each hex digit that follows:
// written together, the "b" would become part of the character before it.
TEST(TextTest, Utf8AndUtf16BothWays) {
  const std::string utf8 = "a\xC3\xA9\xE2\x84\xA2\xF0\x9F\x98\x80";  // a, e-acute, trade mark, an emoji
  const std::u16string utf16 = u"a\u00E9\u2122\U0001F600";
  EXPECT_EQ(Utf8ToUtf16(utf8), utf16);
  EXPECT_EQ(Utf16ToUtf8(utf16), utf8);
  EXPECT_EQ(WideToUtf16(Utf16ToWide(utf16)), utf16);
  // In turn: a two-byte sequence cut short, a byte that UTF-8 does not use, a three-byte sequence
  // cut short, a lead byte followed by a plain character, and a surrogate encoded as if it were a
  // character. Each must throw rather than be replaced silently.
  for (const char* malformed : {"\xC3", "\xFF", "\xE2\x84", "\xC3\x28", "\xED\xA0\x80"}) {
    EXPECT_THROW(Utf8ToUtf16(malformed), PackError) << malformed;
  }
  // A string table may hold a lone surrogate; what is printed stays UTF-8.
  EXPECT_EQ(Utf16ToUtf8(u"a\xD800" u"b\xDC00"), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
}


// The packer writes the manifest and the bootstrapper parses it, so the two must agree. The
// records include an empty file, a name with a folder and a name with a blank.
TEST(ManifestTest, WriterAndTheBootstrappersParserAgree) {
  const std::vector<payload::CResourceFile> records = {
      {102, 6831892, L"install.exe"}, {103, 0, L"sub\\empty.dat"}, {104, 12, L"a b.txt"}};
  payload::ManifestMap parsed;
  ASSERT_EQ(payload::ParseManifest(payload::WriteManifest(records), parsed), payload::ManifestParse::kOk);
  ASSERT_EQ(parsed.size(), records.size());
  for (const auto& record : records) {
    EXPECT_EQ(parsed.at(record.m_dwID).m_strFileName, record.m_strFileName);
    EXPECT_EQ(parsed.at(record.m_dwID).m_lSize, record.m_lSize);
  }
  // Pins the text itself: writer and parser could change together and still agree, while
  // installers already built keep the old form. The order is id, name, size, with a star between
  // fields and none at the end.
  EXPECT_EQ(payload::WriteManifest(records), L"102*install.exe*6831892*103*sub\\empty.dat*0*104*a b.txt*12");
}

// Runs of stars count as one separator, and a number is read from its leading digits: "102x" gives
// 102, "zz" gives 0. A name with no size after it is an error, whereas a lone id at the end is
// dropped.
TEST(ManifestTest, ParserReadsTheFormatsCorners) {
  struct Case {
    std::wstring text;
    payload::ManifestParse status;
    std::map<std::uint32_t, std::pair<std::wstring, std::int32_t>> expected;
  };
  using P = payload::ManifestParse;
  const Case cases[] = {
      {L"102*a.dll*10*103*b.exe*20", P::kOk, {{102, {L"a.dll", 10}}, {103, {L"b.exe", 20}}}},
      {L"**102**a.dll*10**", P::kOk, {{102, {L"a.dll", 10}}}},
      {L"102*a.dll*10*103", P::kOk, {{102, {L"a.dll", 10}}}},           // a dangling id is dropped
      {L"102*a*1*102*b*2", P::kOk, {{102, {L"b", 2}}}},                 // the later record wins
      {L"  102x*a*1*zz*b*2", P::kOk, {{102, {L"a", 1}}, {0, {L"b", 2}}}},
      {L"", P::kOk, {}},
      {L"102*a.dll", P::kMissingSize, {}},
      {L"102*a.dll*", P::kMissingSize, {}},
  };
  for (const Case& c : cases) {
    payload::ManifestMap parsed;
    EXPECT_EQ(payload::ParseManifest(c.text, parsed), c.status) << std::string(c.text.begin(), c.text.end());
    // The parsed map is not looked at after an error, so these rows promise nothing about what it
    // then holds.
    if (c.status != P::kOk) continue;
    EXPECT_EQ(parsed.size(), c.expected.size());
    for (const auto& [id, record] : c.expected) {
      ASSERT_TRUE(parsed.count(id));
      EXPECT_EQ(parsed.at(id).m_strFileName, record.first);
      EXPECT_EQ(parsed.at(id).m_lSize, record.second);
    }
  }
}

// A program is recognised by ".exe" anywhere after the first character, letter case aside:
// "app.exe.config" counts, while ".exe" alone has no name in front of it. The second half covers
// names that could leave the workspace or mean something other than a file.
TEST(ManifestTest, ProgramFilesAndNamesThatStayInTheWorkspace) {
  EXPECT_TRUE(payload::IsProgramFile(L"app.exe"));
  EXPECT_TRUE(payload::IsProgramFile(L"app.exe.config"));
  EXPECT_TRUE(payload::IsProgramFile(L"SETUP.EXE"));
  EXPECT_FALSE(payload::IsProgramFile(L".exe"));
  EXPECT_FALSE(payload::IsProgramFile(L"app.ex"));

  // The wide name cannot go to the message as it is, so its length identifies the row.
  for (const wchar_t* good : {L"a.txt", L"sub\\b.dll", L"x y\\z.bin"}) {
    EXPECT_FALSE(payload::PayloadNameProblem(good).has_value()) << std::wstring(good).size();
  }
  // Covers an empty name, the manifest's separator, drive, root and server paths, dot elements,
  // streams, doubled separators, endings that Windows drops, wildcards, and device names with or
  // without an extension. The superscript digits are there because Windows takes COM and LPT
  // followed by one of them as devices too.
  for (const wchar_t* bad : {L"", L"a*b", L"C:\\x", L"C:x", L"\\x", L"\\\\server\\share\\x", L"..\\x", L"a\\..\\..\\x",
                             L".\\x", L"a:stream", L"a\\\\b", L"a.", L"a ", L"con", L"sub\\NUL.txt", L"a?b", L"a/b",
                             L"CONIN$", L"conout$.log", L"COM\u00B9", L"lpt\u00B2.txt", L"sub\\com\u00B3"}) {
    EXPECT_TRUE(payload::PayloadNameProblem(bad).has_value()) << std::string(bad, bad + std::wcslen(bad));
  }
  // The longest name that a standard workspace can take, and one more.
  EXPECT_FALSE(payload::PayloadNameProblem(std::wstring(payload::kMaxPayloadNameLength, L'n')).has_value());
  EXPECT_TRUE(payload::PayloadNameProblem(std::wstring(payload::kMaxPayloadNameLength + 1, L'n')).has_value());
  // Near misses of the device names. COM0 is not among them, and "console" merely begins like one:
  // the whole element up to its extension has to match.
  EXPECT_FALSE(payload::PayloadNameProblem(L"COM0").has_value());
  EXPECT_FALSE(payload::PayloadNameProblem(L"console.txt").has_value());
}

// Makes the folders on the way, so a test can name a nested file directly. Content defaults to one
// byte for tests in which just the name matters.
void MakeFile(const fs::path& path, const std::string& content = "x") {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// The payload folder is added to, not emptied: files that a test puts there before the build are
// packed as well. With one program in it no program has to be named. Nothing is built yet, so a
// test can still change the options.
BuildOptions PackTest::PlainBuild() {
  testing::PeLayout plain;
  plain.resources = SampleResources();
  testing::WritePe(dir / "stub.exe", plain);
  MakeFile(dir / "payload" / "setup.exe", "program");
  BuildOptions options;
  options.stub = dir / "stub.exe";
  options.output = dir / "out.exe";
  options.payload = dir / "payload";
  return options;
}

// Goes around the payload plan, which would refuse many of these manifests. The manifest's ids and
// sizes are not compared with the resources here: the caller lists the ids that need one byte, and
// may state a wrong size on purpose.
BuildOptions PackTest::RawManifestBuild(const std::string& manifest, const std::vector<std::uint32_t>& oneByteIds) {
  testing::PeLayout plain;
  plain.resources = SampleResources();
  testing::WritePe(dir / "stub.exe", plain);
  MakeFile(dir / "manifest.txt", manifest);
  MakeFile(dir / "setup.exe", "program");
  MakeFile(dir / "one", "1");
  BuildOptions options;
  options.stub = dir / "stub.exe";
  options.output = dir / "out.exe";
  options.rawManifest = dir / "manifest.txt";
  options.rawResources = {{102, dir / "setup.exe"}};
  for (const std::uint32_t id : oneByteIds) options.rawResources[id] = dir / "one";
  return options;
}

// The program has to be named because "setup.exe.config" contains ".exe" too. It takes id 102
// although "b.dll" sorts before it; the others follow from 103 in name order. The empty file keeps
// its record, with size 0.
TEST_F(PackTest, PayloadPlanPutsTheProgramFirstAndNamesEveryFile) {
  MakeFile(dir / "p" / "b.dll", "bb");
  MakeFile(dir / "p" / "setup.exe", "program");
  MakeFile(dir / "p" / "setup.exe.config", "cfg");
  MakeFile(dir / "p" / "sub" / "deep" / "a.txt", "");
  const PayloadPlan plan = PlanPayload(dir / "p", std::string("setup.exe"));
  ASSERT_EQ(plan.files.size(), 4u);
  EXPECT_EQ(plan.files[0].name, L"setup.exe");
  EXPECT_EQ(plan.files[0].id, 102u);
  EXPECT_EQ(plan.manifest, "102*setup.exe*7*103*b.dll*2*104*setup.exe.config*3*105*sub\\deep\\a.txt*0");
}

// The names are made as real files, so the test needs a file system that allows stars, colons and
// names that differ just in letter case. Each row has its own folder, which keeps one row's files
// out of another's plan.
TEST_F(PackTest, PayloadPlanRefusesWhatTheInstallerCouldNotUse) {
  struct Case {
    const char* name;
    std::vector<std::string> files;
    std::optional<std::string> program;
    const char* reason;
  };
  const Case cases[] = {
      {"star", {"a.exe", "b*c.txt"}, std::nullopt, "separates"},
      {"case twins", {"a.exe", "Data.txt", "data.TXT"}, std::nullopt, "letter case"},
      {"no program", {"a.txt"}, std::nullopt, "no program"},
      {"two programs", {"a.exe", "b.exe"}, std::nullopt, "several programs"},
      {"program not runnable", {"run.bat"}, std::string("run.bat"), "contains \".exe\""},
      {"program missing", {"a.exe"}, std::string("b.exe"), "no such file"},
      {"non-ASCII", {"a.exe", "caf\xC3\xA9.txt"}, std::nullopt, "ASCII"},
      {"stream colon", {"a.exe", "bc:d.txt"}, std::nullopt, "stream"},
      {"trailing dot", {"a.exe", "b."}, std::nullopt, "trailing dot"},
      // The installer refuses these too: the packer asks the same check.
      {"console device", {"a.exe", "CONIN$"}, std::nullopt, "device"},
      // Two names Windows folds into one path: a file, and a folder of it.
      {"file and folder", {"a.exe", "Tools", "tools/x.dll"}, std::nullopt, "\"Tools\" is also the folder"},
      {"too long for a workspace", {"a.exe", std::string(100, 'd') + "/" + std::string(100, 'e')}, std::nullopt,
       "longer than 119"},
  };
  // The program is passed as it stands in the row; without one the plan has to find exactly one
  // candidate, which is why both no program and two programs are refused. The long name has 100 +
  // 1 + 100 = 201 characters, against a limit of 119.
  for (const Case& c : cases) {
    const fs::path folder = dir / c.name;
    for (const std::string& file : c.files) MakeFile(folder / file);
    ExpectRefusal([&] { PlanPayload(folder, c.program); }, c.reason, c.name);
  }
  EXPECT_THROW(PlanPayload(dir / "missing", std::nullopt), PackError);
}

// The bootstrapper's scan over a file of |size| bytes ending in |tail|.
std::optional<Bytes> Scan(const Bytes& file) {
  // Files below the minimum are not searched at all. Above it, the window is the last 4117 bytes
  // without the very last one, so 4116 bytes are looked at.
  if (file.size() < payload::kInfoMinFileSize) return std::nullopt;
  const Bytes window(file.end() - static_cast<std::ptrdiff_t>(payload::kInfoMinFileSize), file.end() - 1);
  const auto found = payload::FindEmbeddedInfo(window);
  if (!found) return std::nullopt;
  // The offset found counts from the start of the window, not of the file.
  return Bytes(window.begin() + static_cast<std::ptrdiff_t>(found->offset),
               window.begin() + static_cast<std::ptrdiff_t>(found->offset + found->length));
}

// Builds the trailer with the packer's code and finds it with the bootstrapper's, which keeps the
// two in step on the marker and on the bytes that must follow the block.
TEST(InfoBlockTest, TheScannerFindsWhatTheTrailerCarries) {
  const Bytes text = Text("<info>20 bytes here</info>");
  Bytes file(5000, 'x');
  const Bytes trailer = MakeInfoTrailer(text);
  file.insert(file.end(), trailer.begin(), trailer.end());
  EXPECT_EQ(Scan(file), text);

  // The largest block is 4106 bytes. With a 4-byte marker and 6 bytes after it the trailer has
  // 4116, one less than a file must have to be scanned, so a few bytes are put in front.
  Bytes longest = MakeInfoTrailer(Bytes(payload::kInfoMaxBlock, 'a'));
  longest.insert(longest.begin(), 10, 'x');
  EXPECT_EQ(Scan(longest)->size(), payload::kInfoMaxBlock);
}

// The size given to withTail is that of the whole file, tail included, so a tail may not be longer
// than it. The filler holds no marker, which leaves the tail as the one place where a block can be
// found.
TEST(InfoBlockTest, EdgesOfTheScan) {
  auto withTail = [](std::size_t size, const Bytes& tail) {
    Bytes file(size - tail.size(), 'x');
    file.insert(file.end(), tail.begin(), tail.end());
    return file;
  };
  // The same trailer goes into both files, so the one byte of difference in size decides the
  // result.
  const Bytes trailer = MakeInfoTrailer(Text("ab"));
  EXPECT_FALSE(Scan(withTail(4116, trailer)).has_value()) << "4116 bytes are not scanned";
  EXPECT_TRUE(Scan(withTail(4117, trailer)).has_value());
  // Five bytes after the marker leave no block.
  EXPECT_FALSE(Scan(withTail(5000, Text("MRDC12345"))).has_value());
  // Two markers: the one nearer the end wins.
  EXPECT_EQ(Scan(withTail(5000, Text("MRDCfirstMRDCsecond123456"))), Text("second"));
  // A marker starting 4117 bytes before the end is out of reach.
  Bytes far = Text("MRDC");
  // Marker and filler come to 4117 bytes, which puts the marker on the window's first byte. One
  // byte nearer the end it would be found.
  far.resize(4117, 'y');
  EXPECT_FALSE(Scan(withTail(6000, far)).has_value());
  // A zero byte inside the block is kept.
  EXPECT_EQ(Scan(withTail(5000, MakeInfoTrailer(Bytes{'a', 0, 'b'}))), (Bytes{'a', 0, 'b'}));
}

// An empty block cannot be told from none, and one over the limit would push its marker out of
// reach. With the marker inside the text, the scan would take the later one and return just what
// follows it, here "b".
TEST(InfoBlockTest, BlocksTheInstallerCouldNotFindAreRefused) {
  EXPECT_THROW(MakeInfoTrailer({}), PackError);
  EXPECT_THROW(MakeInfoTrailer(Bytes(payload::kInfoMaxBlock + 1, 'a')), PackError);
  EXPECT_THROW(MakeInfoTrailer(Text("aMRDCb")), PackError);
}

// In a shared output folder someone may plant links at the temporary names:
// the output is made as a new file under a name that is free, and the
// link's target is never written.
TEST_F(PackTest, ATemporaryNameTakenByALinkIsPassedOver) {
  // The victim's content is checked at the end: opening the first temporary name without insisting
  // on a new file would follow the link and overwrite it.
  MakeFile(dir / "victim", "keep me");
  fs::create_symlink(dir / "victim", dir / "out.exe.taken1");
  fs::create_symlink(dir / "nowhere", dir / "out.exe.taken2");  // a link to nothing is taken too
  std::vector<std::string> asked;
  const std::vector<std::string> suffixes = {".taken1", ".taken2", ".free"};
  {
    // The naming function is called again each time a name proves to be taken. A fourth call would
    // throw from at(), so the test also fails if the free name is not accepted.
    OutputFile out(dir / "out.exe", [&] {
      asked.push_back(suffixes.at(asked.size()));
      return asked.back();
    });
    out.stream() << "installer";
    out.Commit();
  }
  // The block above has ended and the output's destructor has run, so what is in the folder now is
  // what a finished build leaves behind.
  EXPECT_EQ(asked.size(), 3u);
  EXPECT_EQ(FileBytes(dir / "victim"), Text("keep me"));
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
  // The content is under the final name and the temporary name is gone: Commit moves the finished
  // file into place, so a reader does not see half of it.
  EXPECT_EQ(FileBytes(dir / "out.exe"), Text("installer"));
  EXPECT_FALSE(fs::exists(dir / "out.exe.free"));
  EXPECT_TRUE(fs::is_symlink(dir / "out.exe.taken1")) << "what was planted is not ours to remove";
}

TEST_F(PackTest, BadInputsEndWithAClearErrorAndNoOutputFile) {
  testing::PeLayout plain;
  plain.resources = SampleResources();
  testing::WritePe(dir / "stub.exe", plain);
  testing::PeLayout bare;
  bare.withResources = false;
  testing::WritePe(dir / "bare.exe", bare);
  testing::WritePe(dir / "signed.exe", [&] {
    testing::PeLayout signedLayout = plain;
    signedLayout.certificate = Text("pkcs7-signature");
    return signedLayout;
  }());
  WriteBytes(dir / "text.exe", Text("just text, no PE header at all, long enough to be read"));
  MakeFile(dir / "payload" / "setup.exe", "program");
  MakeFile(dir / "badpayload" / "setup.exe", "program");
  MakeFile(dir / "badpayload" / "a*b", "x");
  WriteBytes(dir / "info-with-marker", Text("xxMRDCxx"));

  struct Case {
    const char* name;
    fs::path stub;
    fs::path payload;
    std::optional<fs::path> info;
    const char* reason;
  };
  const Case cases[] = {
      {"missing stub", dir / "none.exe", dir / "payload", std::nullopt, "no such file"},
      {"not a PE file", dir / "text.exe", dir / "payload", std::nullopt, "not a PE file"},
      {"no resource section", dir / "bare.exe", dir / "payload", std::nullopt, "no resource section"},
      {"signed stub", dir / "signed.exe", dir / "payload", std::nullopt, "is signed"},
      {"bad payload name", dir / "stub.exe", dir / "badpayload", std::nullopt, "a*b"},
      {"unfindable block", dir / "stub.exe", dir / "payload", dir / "info-with-marker", "marker"},
  };
  for (const Case& c : cases) {
    BuildOptions options;
    options.stub = c.stub;
    options.output = dir / "out.exe";
    options.payload = c.payload;
    if (c.info) options.info = GivenFile{*c.info, "--info"};
    ExpectRefusal([&] { Build(options); }, c.reason, c.name);
    for (const auto& entry : fs::directory_iterator(dir)) {
      EXPECT_EQ(entry.path().filename().string().rfind("out.exe", 0), std::string::npos)
          << c.name << " left " << entry.path();
    }
  }
}

// Build and inspect share one limit: the packer never writes a manifest it
// cannot read back.
TEST_F(PackTest, TheLargestManifestBuildTakesIsOneInspectReads) {
  std::string manifest = "102*setup.exe*7";
  manifest.resize(kMaxManifestBytes, '*');
  BuildOptions options = RawManifestBuild(manifest, {});
  Build(options);
  std::ostringstream text;
  EXPECT_NO_THROW(Inspect(dir / "out.exe", false, text));
  EXPECT_NE(text.str().find("102\t7 bytes\tok\tsetup.exe"), std::string::npos) << text.str().substr(0, 2000);

  fs::remove(dir / "out.exe");
  MakeFile(dir / "manifest.txt", manifest + "*");
  ExpectRefusal([&] { Build(options); }, "--raw-manifest: " + (dir / "manifest.txt").string() + ": larger than " +
                                             std::to_string(kMaxManifestBytes) + " bytes");
  EXPECT_FALSE(fs::exists(dir / "out.exe"));
}

// "a" and "a\\b" in one manifest: one of them can never be written.
TEST_F(PackTest, AFileThatIsAlsoAFolderIsFlaggedAndNothingIsExtracted) {
  // The two names differ in letter case, "a" against "A", since Windows would still take them for
  // one path. The records have to go in as a raw manifest, because the payload plan refuses such a
  // pair.
  BuildOptions options = RawManifestBuild("102*setup.exe*7*103*a*1*104*A\\b.txt*1", {103, 104});
  Build(options);
  std::ostringstream text;
  Inspect(dir / "out.exe", false, text);
  // The file is flagged and not the one inside the folder, which stays "ok". In the JSON the flag
  // is left out where it does not apply, so a reader must treat an absent key as false.
  EXPECT_NE(text.str().find("103\t1 bytes\tALSO A FOLDER of another file"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("104\t1 bytes\tok\tA\\b.txt"), std::string::npos) << text.str();
  std::ostringstream json;
  Inspect(dir / "out.exe", true, json);
  const auto records = nlohmann::json::parse(json.str()).at("inspected").at("manifest").at("records");
  EXPECT_EQ(records[1].value("alsoAFolder", false), true) << json.str();
  EXPECT_FALSE(records[2].contains("alsoAFolder")) << json.str();

  ExpectRefusal([&] { Extract(dir / "out.exe", dir / "extracted"); }, "\"a\" is also the folder");
  // The program is the first record and has nothing wrong with it. Its absence shows that the
  // names are checked as a set before the first file is written.
  EXPECT_FALSE(fs::exists(dir / "extracted" / "setup.exe")) << "nothing written before the refusal";
}

// Inspecting must succeed on an installer that would refuse to unpack, or its author could not
// find out why. The name is reported with the reason beside it.
TEST_F(PackTest, InspectShowsTheNamesTheInstallerWouldRefuse) {
  BuildOptions options = RawManifestBuild("102*setup.exe*7*103*CONIN$*1", {103});
  options.strings = {{150, "lone \xEF\xBF\xBD"}};
  Build(options);
  std::ostringstream text;
  Inspect(dir / "out.exe", false, text);
  EXPECT_NE(text.str().find("102\t7 bytes\tok\tsetup.exe"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("103\t1 bytes\tNAME REFUSED by the installer: the element names a device\tCONIN$"),
            std::string::npos)
      << text.str();
  std::ostringstream json;
  Inspect(dir / "out.exe", true, json);
  const auto records = nlohmann::json::parse(json.str()).at("inspected").at("manifest").at("records");
  ASSERT_EQ(records.size(), 2u) << json.str();
  // Compared as a whole object, so a key added to a record breaks this test, as does a changed
  // value. The project file reader meets these records again under "inspected".
  EXPECT_EQ(records[1], nlohmann::json::parse(R"({"id": 103, "name": "CONIN$", "size": 1, "resourceSize": 1,
                                                  "matches": true, "nameProblem": "the element names a device"})"));
}

// What an installer holds reaches the terminal as text: nothing in a name, a
// string or the information block can clear the screen or rewrite a line.
TEST(TerminalSafeTest, EscapesWhatATerminalWouldActOn) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"setup.exe", "setup.exe"},
      {"docs\\readme \xE2\x84\xA2.txt", "docs\\readme \xE2\x84\xA2.txt"},  // backslash and U+2122 as they are
      {"a\tb\r\nc", "a\\tb\\r\\nc"},
      {"\x1B[2J\x07", "\\x1B[2J\\x07"},
      {std::string("nul\0end", 7), "nul\\x00end"},
      {"del\x7F", "del\\x7F"},
      {"csi\xC2\x9B" "31m", "csi\\u009B31m"},                 // C1 control
      {"rtl\xE2\x80\xAE" "exe.txt", "rtl\\u202Eexe.txt"},     // right-to-left override
      {"line\xE2\x80\xA8" "sep", "line\\u2028sep"},
      {"bad\xFF\xC0\xAF", "bad\\xFF\\xC0\\xAF"},           // not UTF-8, overlong '/'
      {"cut\xE2\x84", "cut\\xE2\\x84"},
      {"surrogate\xED\xA0\x80", "surrogate\\xED\\xA0\\x80"},
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(TerminalSafe(text), shown) << shown;
}

// Puts control sequences into the places that inspect prints from: names in the manifest,
// string-table entries and the information block.
TEST_F(PackTest, InspectPrintsNoControlCharacterFromTheInstaller) {
  BuildOptions options = RawManifestBuild("102*setup\x1B[2K.exe*7*103*ok\x1B[1A\rSIZE.txt*1", {103});
  options.strings = {{1, "Quelby\x1B]0;owned\x07"}, {150, "csi\xC2\x9B" "2J"}};
  options.infoText = "<i>\x1B[2J</i>";
  Build(options);
  std::ostringstream text;
  Inspect(dir / "out.exe", false, text);
  const std::string shown = text.str();
  // A line feed is not in this list, as the report's own lines end with one. The failure message
  // escapes the character it names, so a failing run does not act on the terminal either.
  for (const char* acting : {"\x1B", "\x07", "\r", "\xC2\x9B"}) {
    EXPECT_EQ(shown.find(acting), std::string::npos) << "raw " << TerminalSafe(acting) << " in\n" << shown;
  }
  // The escaped form must be there as well; otherwise a report that left the text out would pass.
  for (const char* escaped : {"setup\\x1B[2K.exe", "ok\\x1B[1A\\rSIZE.txt", "Quelby\\x1B]0;owned\\x07",
                              "csi\\u009B2J", "<i>\\x1B[2J</i>"}) {
    EXPECT_NE(shown.find(escaped), std::string::npos) << escaped << " in\n" << shown;
  }
}

// A stub's headers are checked before anything is read through them, and
// the message names the field.
TEST_F(PackTest, HostileStubHeadersAreRefusedByName) {
  // One good stub is made and each row damages a copy in one field. The offsets come from the
  // parsed image, so the rows hit the right field wherever the headers lie.
  testing::PeLayout plain;
  plain.resources = SampleResources();
  testing::WritePe(dir / "stub.exe", plain);
  const Bytes good = FileBytes(dir / "stub.exe");
  const PeImage image(dir / "stub.exe");
  const std::size_t optional = static_cast<std::size_t>(image.optionalHeaderOffset());
  const std::size_t table = static_cast<std::size_t>(image.sectionTableOffset());
  struct Case {
    const char* name;
    std::function<void(Bytes&)> damage;
    const char* reason;
  };
  // Offsets 32, 36 and 60 in the optional header are SectionAlignment, FileAlignment and
  // SizeOfHeaders. A section header has 40 bytes, with the size of its raw data at 16, so swapping
  // the first 40 bytes with the next 40 exchanges two sections.
  const Case cases[] = {
      {"a 1 GiB file alignment", [&](Bytes& b) { WriteU32(&b[optional + 36], 1u << 30); }, "FileAlignment"},
      {"a file alignment that is no power of two", [&](Bytes& b) { WriteU32(&b[optional + 36], 0x300); },
       "FileAlignment"},
      {"a section alignment below the file alignment", [&](Bytes& b) { WriteU32(&b[optional + 32], 0x100); },
       "SectionAlignment"},
      {"no header size", [&](Bytes& b) { WriteU32(&b[optional + 60], 0); }, "SizeOfHeaders"},
      {"sections out of address order",
       [&](Bytes& b) { std::swap_ranges(b.begin() + static_cast<std::ptrdiff_t>(table),
                                        b.begin() + static_cast<std::ptrdiff_t>(table + 40),
                                        b.begin() + static_cast<std::ptrdiff_t>(table + 40)); },
       "starts below the end of the section before it"},
      {"raw data beyond the file", [&](Bytes& b) { WriteU32(&b[table + 16], 0x7FFFFFF0); }, "outside the file"},
  };
  for (const Case& c : cases) {
    Bytes bytes = good;
    c.damage(bytes);
    WriteBytes(dir / "hostile.exe", bytes);
    // Constructing the image is already refused, so no later reader has to cope with these values.
    ExpectRefusal([&] { const PeImage hostile(dir / "hostile.exe"); }, c.reason, c.name);
  }
}

// A 17 KB tree whose two thousand entries per level all lead to one shared
// directory took hours to walk; one whose entries all name the same large
// data took the memory. Every directory is read once, and all data together
// fits the section.
TEST_F(PackTest, ResourceTreesNoCompilerWritesAreRefusedAtOnce) {
  constexpr std::uint32_t kEntries = 2000;
  constexpr std::uint32_t kSubdirectory = 0x80000000u;
  // Writes a directory with ids 1 to the given count, each leading to the same target. Offsets are
  // counted from the section's start, so the caller has to know where the next piece will land.
  auto directory = [](Bytes& out, std::uint32_t entries, std::uint32_t target) {
    for (int i = 0; i < 12; ++i) out.push_back(0);
    AppendU16(out, 0);
    AppendU16(out, static_cast<std::uint16_t>(entries));
    for (std::uint32_t i = 0; i < entries; ++i) {
      AppendU32(out, i + 1);
      AppendU32(out, target);
    }
  };
  // One level takes 16 + 8 * 2000 = 16,016 bytes, so the second starts at 16,016, the third at
  // 32,032 and the data entry at 48,048. Followed entry by entry, the three levels would give 2000
  // * 2000 * 2000, eight thousand million leaves.
  const std::uint32_t level = 16 + 8 * kEntries;
  Bytes shared;
  directory(shared, kEntries, kSubdirectory | level);      // types -> one name directory
  directory(shared, kEntries, kSubdirectory | 2 * level);  // names -> one language directory
  directory(shared, kEntries, 3 * level);                  // languages -> one data entry
  // The one data entry: address, size, code page and a reserved field. It is well formed, so the
  // refusal can come just from the shared directories.
  AppendU32(shared, testing::kResourceRva);
  AppendU32(shared, 4);
  AppendU32(shared, 0);
  AppendU32(shared, 0);

  Bytes greedy;  // distinct directories, every data entry naming the whole section
  directory(greedy, 1, kSubdirectory | 24);
  directory(greedy, 1, kSubdirectory | 48);
  directory(greedy, 64, 72 + 8 * 64);
  // Brings the section to its final size of 1,608 bytes before the loop, which uses that size as
  // the length of each piece of data. The 64 entries then claim 102,912 bytes out of a section of
  // 1,608, though each one alone would fit.
  greedy.resize(72 + 8 * 64 + 16 * 64, 0);
  for (std::uint32_t i = 0; i < 64; ++i) {
    WriteU32(&greedy[72 + 8 * 64 + 16 * i], testing::kResourceRva);
    WriteU32(&greedy[72 + 8 * 64 + 16 * i + 4], static_cast<std::uint32_t>(greedy.size()));
  }
  for (const Bytes& section : {shared, greedy}) {
    testing::PeLayout layout;
    layout.rawResources = section;
    testing::WritePe(dir / "hostile.exe", layout);
    // The image is opened outside the refusal check: its headers are fine, and it is the walk of
    // the tree that must stop.
    const PeImage image(dir / "hostile.exe");
    ExpectRefusal([&] { ReadResourceTree(image); }, "malformed");
  }
}

TEST_F(PackTest, ATreeOfMoreResourcesThanAnyInstallerIsRefusedBeforeItFillsMemory) {
  constexpr std::uint32_t kSubdirectory = 0x80000000u;
  constexpr std::uint32_t kLanguages = 50001;  // two names of these: more than 100,000 in all
  // A directory header of 16 bytes with ids alone. The count field has 16 bits, so one directory
  // holds at most 65,535 entries, and two names are needed to pass 100,000 in all.
  auto header = [](Bytes& out, std::uint32_t ids) {
    out.resize(out.size() + 14, 0);
    AppendU16(out, static_cast<std::uint16_t>(ids));
  };
  Bytes section;
  header(section, 1);  // one type
  AppendU32(section, 1);
  AppendU32(section, kSubdirectory | 24);
  header(section, 2);  // two names
  // The type directory takes 24 bytes and the name directory 16 + 2 * 8 = 32, so the language
  // directories start at 56. Each of those takes 16 + 8 * 50,001 bytes, which puts the data entry
  // at 800,104.
  const std::uint32_t languages = 24 + 16 + 16;
  const std::uint32_t data = languages + 2 * (16 + 8 * kLanguages);
  for (std::uint32_t name = 0; name < 2; ++name) {
    AppendU32(section, name + 1);
    // Each name gets a language directory of its own: sharing one would be refused for that, and
    // the limit on the count would not be reached.
    AppendU32(section, kSubdirectory | (languages + name * (16 + 8 * kLanguages)));
  }
  for (std::uint32_t name = 0; name < 2; ++name) {
    header(section, kLanguages);
    for (std::uint32_t language = 0; language < kLanguages; ++language) {
      AppendU32(section, language);
      AppendU32(section, data);  // every one the same empty data
    }
  }
  // The address lies just behind the entry and the size is zero, so the shared data adds nothing
  // to the total and the limit on data does not come in first.
  AppendU32(section, testing::kResourceRva + data + 16);
  AppendU32(section, 0);
  AppendU32(section, 0);
  AppendU32(section, 0);
  // Confirms that the offsets computed ahead match what was written. If they did not, the tree
  // would be refused as malformed and the test would fail for a confusing reason.
  ASSERT_EQ(section.size(), data + 16u);
  testing::PeLayout layout;
  layout.rawResources = section;
  testing::WritePe(dir / "many.exe", layout);
  const PeImage image(dir / "many.exe");
  ExpectRefusal([&] { ReadResourceTree(image); }, "resources, more than any installer");
}

// Names, manifest records and string-table blocks beyond what a stub or a
// build writes: a small file could claim gigabytes of them. Refused with the
// file, the resource and the limit named; what is just within is read.
TEST_F(PackTest, WhatNoInstallerHoldsIsRefusedNamingTheResourceAndTheLimit) {
  const ResourceKey toolkit = ResourceKey::Name(u"TOOLKIT");
  auto manifestOf = [](std::uint32_t records, const std::string& name) {
    std::string text = "102*setup.exe*7";
    for (std::uint32_t record = 1; record < records; ++record) text += "*" + std::to_string(record) + "*" + name + "*1";
    return ResourceData::FromBytes(Text(text));
  };
  const ResourceData one = ResourceData::FromBytes(Text("x"));
  auto addBlock = [](TypeMap& t, std::uint16_t number) {
    t[ResourceKey::Id(kTypeString)][ResourceKey::Id(number)][0x409] =
        ResourceData::FromBytes(EncodeStringBlock(StringBlock{u"text"}));
  };
  struct Case {
    const char* name;
    std::function<void(TypeMap&)> change;
    const char* reason;  // null: read
  };
  const Case cases[] = {
      {"a resource name of 256 characters",
       [&](TypeMap& t) { t[toolkit][ResourceKey::Name(std::u16string(256, u'N'))][0x409] = one; },
       "a resource of type TOOLKIT has a name of 256 characters, starting \"NNNN"},
      {"a type name of 256 characters",
       [&](TypeMap& t) { t[ResourceKey::Name(std::u16string(256, u'T'))][ResourceKey::Id(1)][0x409] = one; },
       "a resource type has a name of 256 characters"},
      {"a resource name of 255 characters",
       [&](TypeMap& t) { t[toolkit][ResourceKey::Name(std::u16string(255, u'N'))][0x409] = one; },
       nullptr},
      {"a manifest of 65,536 records",
       [&](TypeMap& t) { t[toolkit][ResourceKey::Id(101)][0x409] = manifestOf(65536, "a"); },
       "its payload manifest (resource TOOLKIT 101) holds more than 65535 records"},
      {"a manifest of 65,535 records",
       [&](TypeMap& t) { t[toolkit][ResourceKey::Id(101)][0x409] = manifestOf(65535, "a"); },
       nullptr},
      {"a manifest field of 260 characters",
       [&](TypeMap& t) { t[toolkit][ResourceKey::Id(101)][0x409] = manifestOf(3, std::string(260, 'n')); },
       "record 2 has a field of more than 259 characters"},
      {"a file name of 259 characters, which inspect shows the installer refusing",
       [&](TypeMap& t) { t[toolkit][ResourceKey::Id(101)][0x409] = manifestOf(3, std::string(259, 'n')); },
       nullptr},
      {"a manifest longer than 65,535 of the longest records",
       [&](TypeMap& t) {
         Bytes text = Text("102*setup.exe*7");
         text.resize(kMaxManifestBytes + 1, '*');
         t[toolkit][ResourceKey::Id(101)][0x409] = ResourceData::FromBytes(std::move(text));
       },
       "has 18218731 bytes, more than the 18218730"},
      {"string-table block 4097",
       [&](TypeMap& t) { addBlock(t, 4097); },
       "string-table block 4097 holds ids 65536 to 65551, beyond the last id (65535)"},
      {"string-table block 4096", [&](TypeMap& t) { addBlock(t, 4096); }, nullptr},
      {"a list of replaced pictures longer than a build writes",
       [&](TypeMap& t) {
         t[PictureType()][ResourceKey::Id(IDP_BANNER_100)][0x409] = ResourceData::FromBytes(Text("picture"));
         t[ResourceKey::Name(u"VARNOXPACK")][ResourceKey::Name(u"BRANDING")][0x409] =
             ResourceData::FromBytes(Text("banner\nsplash\nicon\nicon\n"));
       },
       "resource VARNOXPACK BRANDING has 24 bytes; the list of replaced pictures a build writes has at most 19"},
      {"a list of every picture",
       [&](TypeMap& t) {
         t[PictureType()][ResourceKey::Id(IDP_BANNER_100)][0x409] = ResourceData::FromBytes(Text("picture"));
         t[ResourceKey::Name(u"VARNOXPACK")][ResourceKey::Name(u"BRANDING")][0x409] =
             ResourceData::FromBytes(Text("banner\nsplash\nicon\n"));
       },
       nullptr},
  };
  for (const Case& c : cases) {
    testing::PeLayout layout;
    layout.resources[toolkit][ResourceKey::Id(101)][0x409] = ResourceData::FromBytes(Text("102*setup.exe*7"));
    layout.resources[toolkit][ResourceKey::Id(102)][0x409] = ResourceData::FromBytes(Text("program"));
    c.change(layout.resources);
    testing::WritePe(dir / "case.exe", layout);
    std::ostringstream shown;
    if (!c.reason) {
      EXPECT_NO_THROW(Inspect(dir / "case.exe", false, shown)) << c.name;
      continue;
    }
    ExpectRefusal([&] { Inspect(dir / "case.exe", false, shown); }, c.reason, c.name);
    ExpectRefusal([&] { Inspect(dir / "case.exe", false, shown); }, (dir / "case.exe").string() + ": ", c.name);
  }
}

// The lookup of a file's folders among the other names, letter case aside:
// what lies between a name and its folder's files in sorted order ("a.txt"
// sorts between "a" and "a\\x") must not hide them.
TEST(FilesUsedAsFoldersTest, EveryFolderThatIsAlsoAFileIsFound) {
  // The answers come out in lower case: "X\\Y" is reported as "x\\y". A shared beginning is not
  // enough, so "ab\\c" and "a.d\\e" do not make "a" a folder, and neither does the same name given
  // twice.
  const std::vector<std::pair<std::vector<std::wstring_view>, std::set<std::wstring>>> cases = {
      {{L"a", L"a.txt", L"a!b", L"a-c", L"A\\x"}, {L"a"}},
      {{L"a", L"ab\\c", L"a.d\\e"}, {}},
      {{L"x\\y\\z", L"X\\Y", L"x"}, {L"x", L"x\\y"}},
      {{L"d\\e", L"d\\e\\f\\g", L"d"}, {L"d", L"d\\e"}},
      {{L"same", L"same"}, {}},
  };
  for (const auto& [names, folders] : cases) EXPECT_EQ(FilesUsedAsFolders(names), folders) << names.size();
}

// The linked file and folder lie outside the payload. Their names in the plan come from the links,
// "linked.txt" and "sub", and their sizes from the targets, 6 and 5 bytes.
TEST_F(PackTest, LinksInThePayloadArePackedAsWhatTheyPointToUnderTheirOwnNames) {
  MakeFile(dir / "payload" / "setup.exe", "program");
  MakeFile(dir / "outside" / "target.txt", "target");
  MakeFile(dir / "outside" / "folder" / "inner.txt", "inner");
  fs::create_symlink(dir / "outside" / "target.txt", dir / "payload" / "linked.txt");
  fs::create_directory_symlink(dir / "outside" / "folder", dir / "payload" / "sub");
  const PayloadPlan plan = PlanPayload(dir / "payload", std::nullopt);
  std::map<std::wstring, std::uint64_t> sizes;
  for (const PayloadFile& file : plan.files) sizes[file.name] = file.size;
  EXPECT_EQ(sizes, (std::map<std::wstring, std::uint64_t>{{L"setup.exe", 7}, {L"linked.txt", 6}, {L"sub\\inner.txt", 5}}));

  // This link leads back to the folder that contains it, so following it would yield ever longer
  // names without end.
  fs::create_directory_symlink(dir / "payload", dir / "payload" / "loop");
  ExpectRefusal([&] { PlanPayload(dir / "payload", std::nullopt); }, "link loop");
  // The loop is removed so that the dangling link is the one thing left to refuse. Leaving it out
  // of the plan silently would build an installer that lacks a file.
  fs::remove(dir / "payload" / "loop");
  fs::create_symlink(dir / "nowhere", dir / "payload" / "dangling.txt");
  EXPECT_THROW(PlanPayload(dir / "payload", std::nullopt), PackError);
}

TEST_F(PackTest, ExtractWritesAsTheInstallerDoesAndLeavesNoPartialFiles) {
  BuildOptions options = PlainBuild();
  MakeFile(dir / "payload" / "info.xml", "the payload's own");
  MakeFile(dir / "payload" / "data" / "d.bin", std::string(5000, 'd'));  // big enough to carry a block
  MakeFile(dir / "block.xml", "<block/>");
  options.info = GivenFile{dir / "block.xml", "--info"};
  Build(options);
  Extract(dir / "out.exe", dir / "extracted");
  // The information block is written first, so the payload's file wins.
  EXPECT_EQ(FileBytes(dir / "extracted" / "info.xml"), Text("the payload's own"));
  EXPECT_EQ(FileBytes(dir / "extracted" / "data" / "d.bin"), Text(std::string(5000, 'd')));
  for (const auto& entry : fs::recursive_directory_iterator(dir / "extracted")) {
    EXPECT_EQ(entry.path().filename().string().find(".partial"), std::string::npos) << entry.path();
  }
}

// Every file is written to a temporary file first, made new beside it: its
// name is neither one that is there already nor one of the payload's, so no
// file of the payload, nor anything else in the folder, is ever written
// over or through.
TEST_F(PackTest, ExtractWritesEveryPayloadFileAndNothingElseWhateverTheNames) {
  const std::vector<std::vector<std::string>> payloads = {
      {"x.txt", "x.txt.partial"},
      {"x.txt", "x.txt.partial", "x.txt.partial1", "x.txt.partial2"},
      {"x.txt.partial", "x.txt.partial.partial", "x.txt"},
      {"x.txt", "x.txt.partial/inner.txt", "x.txt.partial1/inner.txt"},  // temporary names that are folders
      {"sub/x.txt", "sub/x.txt.partial"},
  };
  MakeFile(dir / "victim", "the link's target");
  for (const bool compressed : {false, true}) {
    for (const std::vector<std::string>& names : payloads) {
      const std::string context = (compressed ? "compressed: " : "stored: ") + names.back();
      fs::remove_all(dir / "payload");
      fs::remove_all(dir / "extracted");
      std::map<std::string, std::string> expected;
      for (const std::string& name : names) {
        // Long runs, so that a compressed build puts them in a block.
        expected[name] = std::string(4000, name.back()) + name;
        MakeFile(dir / "payload" / name, expected[name]);
      }
      expected["setup.exe"] = "program";
      BuildOptions options = PlainBuild();
      options.compress = compressed ? Compression::kLzma : Compression::kNone;
      Build(options);
      // What someone left where the program's temporary file would go: a
      // file of their own, and a link to somewhere else.
      MakeFile(dir / "extracted" / "setup.exe.partial", "not the payload's");
      fs::create_symlink(dir / "victim", dir / "extracted" / "setup.exe.partial1");

      Extract(dir / "out.exe", dir / "extracted", true);
      std::map<std::string, std::string> found;
      for (const auto& entry : fs::recursive_directory_iterator(dir / "extracted")) {
        if (entry.is_directory() && !entry.is_symlink()) continue;
        const std::string name = entry.path().lexically_relative(dir / "extracted").generic_string();
        const Bytes bytes = entry.is_symlink() ? Text("a link") : FileBytes(entry.path());
        found[name] = std::string(bytes.begin(), bytes.end());
      }
      expected["setup.exe.partial"] = "not the payload's";
      expected["setup.exe.partial1"] = "a link";
      EXPECT_EQ(found, expected) << context;
      EXPECT_EQ(FileBytes(dir / "victim"), Text("the link's target")) << context;
    }
  }
}

// A crafted installer's names and texts reach the terminal through extract's
// refusals as well: ESC sequences and U+009B (a one-character CSI) come out
// escaped on every one of them.
TEST_F(PackTest, ExtractRefusalsShowNoControlCharacterFromTheInstaller) {
  struct Case {
    const char* name;
    std::string manifest;  // bytes: 0x9B is U+009B to the installer
    bool compressed;
    std::function<void()> prepare;  // before extracting
    const char* reason;
  };
  const Case cases[] = {
      {"a name the installer refuses", "102*setup.exe*7*103*\x1B[2Jbad\x9B" "2J.txt*1", false, {}, "does not allow"},
      {"a size that differs", "102*setup.exe*7*103*size\x9B" "2J.txt*5", false, {}, "has 1 bytes, the manifest says 5"},
      {"a file that is also a folder", "102*setup.exe*7*103*d\x9B*1*104*d\x9B\\f.txt*1", false, {},
       "is also the folder of another"},
      {"a record unlike its block index", "102*setup.exe*7*103*index\x9B" "2J.txt*99", true, {},
       "does not match its block index"},
      // Named by the path it would have.
      {"a folder that cannot be made", "102*setup.exe*7*103*f\x9B\\x.txt*1", false,
       [&] { MakeFile(dir / "extracted" / "f\xC2\x9B", "a file where the folder would go"); },
       "f\\u009B/x.txt: cannot be written"},
  };
  for (const Case& c : cases) {
    fs::remove_all(dir / "extracted");
    BuildOptions options = RawManifestBuild(c.manifest, {103, 104});
    if (c.compressed) {
      options.rawResources.clear();
      MakeFile(dir / "payload" / "setup.exe", "program");
      MakeFile(dir / "payload" / "data.txt", std::string(4000, 'd'));
      options.payload = dir / "payload";
      options.compress = Compression::kLzma;
    }
    Build(options);
    // The installer's own name may hold them too.
    const fs::path installer = dir / "in\x1B]0;title\x07.exe";
    fs::rename(dir / "out.exe", installer);
    if (c.prepare) c.prepare();
    std::string message;
    try {
      Extract(installer, dir / "extracted");
      ADD_FAILURE() << c.name << ": extracted";
    } catch (const PackError& error) {
      message = error.what();
    }
    const testing::PackerRun run =
        testing::RunPackerCommand({"extract", installer.string(), "-o", (dir / "extracted").string()});
    EXPECT_EQ(run.status, 1) << c.name;
    for (const std::string& shown : {message, run.err}) {
      EXPECT_NE(shown.find(c.reason), std::string::npos) << c.name << ": " << TerminalSafe(shown);
      for (const char* acting : {"\x1B", "\x07", "\x9B", "\xC2\x9B"}) {
        EXPECT_EQ(shown.find(acting), std::string::npos) << c.name << ": raw " << TerminalSafe(acting) << " in "
                                                         << TerminalSafe(shown);
      }
      EXPECT_NE(shown.find("\\u009B"), std::string::npos) << c.name << ": " << shown;
      if (shown.find("cannot be written") == std::string::npos) {
        EXPECT_NE(shown.find("in\\x1B]0;title\\x07.exe"), std::string::npos) << c.name << ": " << shown;
      }
    }
  }
}

// The same inputs are used in each row and just the output changes. The raw manifest is among them
// to show that inputs other than the stub and the payload are protected as well.
TEST_F(PackTest, OutputsThatWouldDestroyAnInputOrADeviceAreRefused) {
  testing::PeLayout plain;
  plain.resources = SampleResources();
  testing::WritePe(dir / "stub.exe", plain);
  MakeFile(dir / "payload" / "setup.exe", "program");
  MakeFile(dir / "manifest.txt", "102*setup.exe*7");
  // Taken before the builds, for comparison afterwards: a refusal that came after the output was
  // opened would already have emptied the stub.
  const Bytes stub = FileBytes(dir / "stub.exe");
  struct Case {
    const char* name;
    fs::path output;
    const char* reason;
  };
  const Case cases[] = {
      {"the stub", dir / "stub.exe", "also an input"},
      {"a payload file", dir / "payload" / "setup.exe", "also an input"},
      {"the raw manifest", dir / "manifest.txt", "also an input"},
      {"a folder", dir / "payload", "not a regular file"},
      {"a device", "/dev/null", "not a regular file"},
  };
  for (const Case& c : cases) {
    BuildOptions options;
    options.stub = dir / "stub.exe";
    options.output = c.output;
    options.payload = dir / "payload";
    options.rawManifest = dir / "manifest.txt";
    ExpectRefusal([&] { Build(options); }, c.reason, c.name);
  }
  EXPECT_EQ(FileBytes(dir / "stub.exe"), stub);
  EXPECT_EQ(FileBytes(dir / "payload" / "setup.exe"), Text("program"));
  // A build puts its finished file in place of the output's name, so run with enough rights it
  // could replace the device with a regular file.
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST_F(PackTest, AnInformationBlockIsReadNoFurtherThanTheLargestOneThatCanBeFound) {
  BuildOptions options = PlainBuild();
  MakeFile(dir / "large.xml", "");
  fs::resize_file(dir / "large.xml", 1u << 30);  // sparse: only what is read costs
  options.info = GivenFile{dir / "large.xml", "--info"};
  ExpectRefusal([&] { Build(options); }, "larger than 4106 bytes");
}

// A FIFO would hold the build until something writes to it; a device may
// never end.
TEST_F(PackTest, PicturesAndInformationBlocksAreRegularFilesOnly) {
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  const std::vector<std::pair<const char*, std::function<void(BuildOptions&)>>> cases = {
      {"an information block from a FIFO", [&](BuildOptions& o) { o.info = GivenFile{dir / "fifo", "--info"}; }},
      {"a banner from a FIFO", [&](BuildOptions& o) { o.branding.banner = GivenFile{dir / "fifo", "--banner"}; }},
      {"an icon from a device", [&](BuildOptions& o) { o.branding.icon = GivenFile{"/dev/zero", "--icon"}; }},
      {"an information block that is a folder", [&](BuildOptions& o) { o.info = GivenFile{dir, "--info"}; }},
  };
  for (const auto& [what, change] : cases) {
    BuildOptions options = PlainBuild();
    change(options);
    ExpectRefusal([&] { Build(options); }, "not a regular file", what);
  }
}

// The size taken when the payload was planned is the one the manifest
// records, so the file must still have it when it is streamed.
TEST_F(PackTest, A32BitInstallerIsRefusedAPayloadItCouldNotMap) {
  BuildOptions options = PlainBuild();
  // Sparse: nothing is read before the refusal.
  fs::resize_file(dir / "payload" / "setup.exe", std::uint64_t{1017} << 20);
  ExpectRefusal([&] { Build(options); },
                "a 32-bit installer maps its whole image into memory and cannot start above 1017 MB");
  // The size is known from the plan, so the refusal comes before an output is made.
  EXPECT_FALSE(fs::exists(options.output));
}

TEST_F(PackTest, AFileThatChangesAfterPlanningFailsTheBuild) {
  // The plan below says 3 bytes; one file has 5 and the other 2. Packing either would give a
  // resource whose length contradicts the manifest, or shift what follows it.
  MakeFile(dir / "grew.bin", "12345");
  MakeFile(dir / "shrank.bin", "12");
  for (const char* name : {"grew.bin", "shrank.bin"}) {
    TypeMap types;
    types[ResourceKey::Id(10)][ResourceKey::Id(102)][0x409] = ResourceData::FromFile(dir / name, 3);
    // Laying out the section succeeds, because it works from the planned sizes and does not look
    // at the files. The difference can be noticed just when the data is streamed.
    const ResourceSectionLayout layout = LayoutResourceSection(types, 0x3000);
    struct Discard final : ByteSink {
      void Write(const void*, std::size_t) override {}
    } sink;
    EXPECT_THROW(WriteResourceSection(sink, layout), PackError) << name;
  }
}

// Any change to a signed file makes its signature invalid, so keeping it would produce an
// installer that fails verification. Without the option this stub is refused.
TEST_F(PackTest, ASignedStubIsPackedOnlyWithItsSignatureStripped) {
  testing::PeLayout layout;
  layout.resources = SampleResources();
  layout.certificate = Text("pkcs7-signature");
  testing::WritePe(dir / "signed.exe", layout);
  MakeFile(dir / "payload" / "setup.exe", "program");
  BuildOptions options;
  options.stub = dir / "signed.exe";
  options.output = dir / "out.exe";
  options.payload = dir / "payload";
  options.stripSignature = true;
  Build(options);
  const PeImage out(dir / "out.exe");
  EXPECT_EQ(out.directory(kDirectorySecurity).size, 0u);
  const Bytes bytes = FileBytes(dir / "out.exe");
  // Clearing the directory would be enough to make the file count as unsigned. This checks that
  // the certificate's bytes are gone as well and do not remain as data behind the image.
  EXPECT_EQ(std::search(bytes.begin(), bytes.end(), layout.certificate.begin(), layout.certificate.end()), bytes.end());
}

TEST_F(PackTest, AStubIsRecognisedInItsInstallersByAllButWhatABuildChanges) {
  const BuildOptions options = PlainBuild();
  Build(options);
  // The untouched installer must match first, or the changed ones would prove nothing.
  ASSERT_EQ(StubDifference(options.output, options.stub), std::nullopt);
  const PeImage built(options.output);
  // The name must exist, as the search result is used without a check. The section is returned as
  // a copy.
  const auto section = [&built](const std::string& name) {
    return *std::find_if(built.sections().begin(), built.sections().end(),
                         [&name](const Section& s) { return s.name == name; });
  };
  const Bytes trailer = MakeInfoTrailer(Text("<info/>"), 0);
  const TypeMap resources = ReadResourceTree(built);
  // A reference into the tree above, which therefore has to stay alive. Its file offset tells the
  // payload row which byte to change.
  const ResourceData& program = resources.at(ResourceKey::Name(u"TOOLKIT")).at(ResourceKey::Id(102)).at(0x409);
  struct Case {
    const char* what;
    std::function<void(Bytes&)> change;
    std::optional<std::string> difference;  // nothing: still the stub's
  };
  // The rows with a reason change bytes that a build copies from the stub; those without change
  // what a build writes itself. Offsets in the reasons count from the section's start, so byte 40
  // of the resources is reported as 0x28.
  const Case cases[] = {
      {"a byte of code", [&](Bytes& b) { b[section(".text").rawOffset + 5] ^= 1; },
       "section .text, offset 0x5"},
      {"the relocations, moved behind the resources", [&](Bytes& b) { b[section(".reloc").rawOffset] ^= 1; },
       "section .reloc, offset 0x0"},
      {"the link time", [&](Bytes& b) { b[built.fileHeaderOffset() + 4] ^= 1; }, "TimeDateStamp"},
      {"a byte of the payload", [&](Bytes& b) { b[program.fileOffset] ^= 1; }, std::nullopt},
      {"a byte of the resource directory", [&](Bytes& b) { b[section(".rsrc").rawOffset + 40] ^= 1; },
       "the resource directory, offset 0x28"},
      {"the checksum", [&](Bytes& b) { b[built.checksumOffset()] ^= 1; }, std::nullopt},
      {"an information block behind it", [&](Bytes& b) { b.insert(b.end(), trailer.begin(), trailer.end()); },
       std::nullopt},
      {"other bytes behind it", [](Bytes& b) { b.insert(b.end(), {'j', 'u', 'n', 'k'}); },
       "not an information block"},
  };
  for (const Case& c : cases) {
    // Each row starts from the installer as built, so the changes do not add up.
    Bytes bytes = FileBytes(options.output);
    c.change(bytes);
    WriteBytes(dir / "changed.exe", bytes);
    const auto difference = StubDifference(dir / "changed.exe", options.stub);
    if (!c.difference) {
      EXPECT_EQ(difference, std::nullopt) << c.what;
    } else {
      ASSERT_TRUE(difference) << c.what;
      EXPECT_NE(difference->find(*c.difference), std::string::npos) << c.what << ": " << *difference;
    }
  }
}

// A loader that moves the image applies the relocations its directory
// names; the manifest says which rights the installer asks for and which
// DLLs it loads. Those are the stub's on both architectures, and so is
// every other resource a build does not write. Each refusal below but the
// two of the directory's size was once accepted.
TEST_F(PackTest, AnInstallerKeepsTheStubsRelocationsAndEveryResourceABuildDoesNotWrite) {
  const auto id = [](std::uint16_t value) { return ResourceKey::Id(value); };
  const auto data = [](Bytes bytes) { return ResourceData::FromBytes(std::move(bytes)); };
  const std::string manifest =
      "<assembly><requestedExecutionLevel level=\"requireAdministrator\"/></assembly>";
  const std::string asInvoker = "<assembly><requestedExecutionLevel level=\"asInvoker\"/></assembly>";
  const std::string withDll = "<assembly><requestedExecutionLevel level=\"requireAdministrator\"/>"
                              "<file name=\"version.dll\"/></assembly>";
  constexpr std::uint16_t kTypeVersion = 16;
  constexpr std::uint16_t kTypeRcData = 10;
  for (const bool is64 : {false, true}) {
    SCOPED_TRACE(is64 ? "x64" : "i686");
    testing::PeLayout layout;
    layout.is64 = is64;
    layout.resources = SampleResources();
    layout.resources[id(kTypeManifest)][id(1)][0x409] = data(Text(manifest));
    layout.resources[id(kTypeVersion)][id(1)][0x409] = data(Text("1.0.0.0"));
    layout.resources[id(kTypeString)][id(1)][0x409] = data(EncodeStringBlock({u"x86"}));
    testing::WritePe(dir / "stub.exe", layout);
    MakeFile(dir / "payload" / "setup.exe", "program");
    // As long as the stub's relocations, with other places to patch.
    WriteBytes(dir / "table.bin", {0x00, 0x10, 0, 0, 0x0C, 0, 0, 0, 0x10, 0x30, 0x14, 0x30});
    BuildOptions options;
    options.stub = dir / "stub.exe";
    options.output = dir / "out.exe";
    options.payload = dir / "payload";
    options.strings = {{1, "Quelby"}, {40, "A message"}};
    options.rawResources = {{200, dir / "table.bin"}};
    options.compress = Compression::kLzma;
    options.infoText = "<info/>";
    Build(options);
    ASSERT_EQ(StubDifference(options.output, options.stub), std::nullopt);

    const PeImage built(options.output);
    const Section& text = built.sections()[0];
    const Section& rsrc = built.sections()[1];
    const DataDirectory relocations = built.directory(kDirectoryBaseReloc);
    const std::uint64_t relocField = built.directoryOffset(kDirectoryBaseReloc);
    const std::uint64_t relocEntry = built.sectionTableOffset() + 2 * 40;
    const TypeMap tree = ReadResourceTree(built);
    const ResourceData& table = tree.at(ResourceKey::Name(u"TOOLKIT")).at(id(200)).at(0x409);
    const std::uint32_t tableRva = rsrc.virtualAddress + static_cast<std::uint32_t>(table.fileOffset - rsrc.rawOffset);
    ASSERT_LT(rsrc.virtualSize, rsrc.rawSize) << "zeros behind the resources";

    const auto patch = [&](std::function<void(Bytes&)> change) {
      return [&, change](const fs::path& to) {
        Bytes bytes = FileBytes(options.output);
        change(bytes);
        WriteBytes(to, bytes);
      };
    };
    const auto retree = [&](std::function<void(TypeMap&)> change) {
      return [&, change](const fs::path& to) { testing::WriteWithChangedResources(options.output, to, change); };
    };
    const auto setManifest = [&](const std::string& xml) {
      return retree([&, xml](TypeMap& t) { t[id(kTypeManifest)][id(1)][0x409] = data(Text(xml)); });
    };
    const std::string relocationDirectory = "data directory 5, the base relocations), not where a build puts it";
    const std::string manifestResource = "resource MANIFEST 1 (language 1033)";
    struct Case {
      const char* what;
      std::function<void(const fs::path&)> make;
      std::optional<std::string> difference;  // nothing: still the stub's
    };
    const Case cases[] = {
        {"the relocation directory's address zeroed", patch([&](Bytes& b) { WriteU32(&b[relocField], 0); }),
         relocationDirectory},
        {"the relocation directory zeroed", patch([&](Bytes& b) { std::fill_n(&b[relocField], 8, 0); }),
         "data directory 5, the base relocations"},
        {"the relocation directory shifted by 8",
         patch([&](Bytes& b) { WriteU32(&b[relocField], relocations.rva + 8); }), relocationDirectory},
        {"the relocation directory pointed into .text",
         patch([&](Bytes& b) { WriteU32(&b[relocField], text.virtualAddress + 0x20); }), relocationDirectory},
        {"the relocation directory pointed at a table among the resources",
         patch([&](Bytes& b) { WriteU32(&b[relocField], tableRva); }), relocationDirectory},
        {"the relocation directory 8 bytes longer",
         patch([&](Bytes& b) { WriteU32(&b[relocField + 4], relocations.size + 8); }),
         "data directory 5, the base relocations"},
        {"the relocation section a page further, its directory and the image size following",
         patch([&](Bytes& b) {
           WriteU32(&b[relocEntry + 12], ReadU32(&b[relocEntry + 12]) + 0x1000);
           WriteU32(&b[relocField], relocations.rva + 0x1000);
           WriteU32(&b[built.sizeOfImageOffset()], ReadU32(&b[built.sizeOfImageOffset()]) + 0x1000);
         }),
         ", not where a build puts it"},
        {"the manifest asking for no rights", setManifest(asInvoker), manifestResource},
        {"the manifest naming a DLL", setManifest(withDll), manifestResource},
        {"the version changed",
         retree([&](TypeMap& t) { t[id(kTypeVersion)][id(1)][0x409] = data(Text("6.6.6.6")); }),
         "resource VERSION 1 (language 1033)"},
        {"the version removed", retree([&](TypeMap& t) { t.erase(id(kTypeVersion)); }),
         "resource VERSION 1 (language 1033), which the installer lacks"},
        {"a code page changed", retree([&](TypeMap& t) { t[id(kTypeVersion)][id(1)][0x409].codePage = 1252; }),
         "resource VERSION 1 (language 1033), its code page"},
        {"an icon of another language changed",
         retree([&](TypeMap& t) { t[id(3)][id(1)][0x407] = data(Text("GERMAN")); }),
         "resource ICON 1 (language 1031)"},
        {"a resource of a type a build never writes added",
         retree([&](TypeMap& t) { t[id(kTypeRcData)][id(1)][0x409] = data(Text("x")); }),
         "resource RCDATA 1 (language 1033), which the stub does not carry"},
        {"a bitmap a build never writes added",
         retree([&](TypeMap& t) { t[id(kTypeBitmap)][id(131)][0x409] = data(Text("x")); }),
         "resource BITMAP 131 (language 1033), which the stub does not carry"},
        {"strings in another language than the stub's",
         retree([&](TypeMap& t) { t[id(kTypeString)][id(1)][0x407] = data(EncodeStringBlock({u"x"})); }),
         "resource STRING 1 (language 1031), which the stub does not carry"},
        {"the root directory's last two entries swapped", patch([&](Bytes& b) {
           const std::size_t root = rsrc.rawOffset;
           const std::size_t count = ReadU16(&b[root + 12]) + ReadU16(&b[root + 14]);
           std::swap_ranges(&b[root + 16 + 8 * (count - 2)], &b[root + 16 + 8 * (count - 1)],
                            &b[root + 16 + 8 * (count - 1)]);
         }),
         "the resource directory"},
        {"a byte in the zeros before the resource section", patch([&](Bytes& b) { b[rsrc.rawOffset - 8] = 1; }),
         "in the zeros a build writes around section .rsrc"},
        {"a byte in the zeros behind the resource section",
         patch([&](Bytes& b) { b[rsrc.rawOffset + rsrc.rawSize - 1] = 1; }),
         "in the zeros a build writes around section .rsrc"},
        // What a build writes: the payload, the string table in its language.
        {"other settings", retree([&](TypeMap& t) { SetString(t, 3, u"other", 0x409); }), std::nullopt},
        {"another payload",
         retree([&](TypeMap& t) { t[ResourceKey::Name(u"TOOLKIT")][id(300)][0x409] = data(Text("x")); }),
         std::nullopt},
        {"a byte of the payload", patch([&](Bytes& b) { b[table.fileOffset] ^= 1; }), std::nullopt},
    };
    for (const Case& c : cases) {
      fs::remove(dir / "changed.exe");
      c.make(dir / "changed.exe");
      const auto difference = StubDifference(dir / "changed.exe", options.stub);
      if (!c.difference) {
        EXPECT_EQ(difference, std::nullopt) << c.what;
      } else if (!difference) {
        ADD_FAILURE() << c.what << ": accepted";
      } else {
        EXPECT_NE(difference->find(*c.difference), std::string::npos) << c.what << ": " << *difference;
      }
    }
  }
}

TEST_F(PackTest, TaggingGrowsTheLastCertificateAndTheBlockIsFound) {
  testing::PeLayout layout;
  layout.resources = SampleResources();
  layout.certificate = Text("pkcs7-signature-bytes");
  testing::WritePe(dir / "small.exe", layout);
  WriteBytes(dir / "info.xml", Text("<tag>campaign-42</tag>"));
  // The installer never scans a file this small: refused.
  EXPECT_THROW(Tag(dir / "small.exe", dir / "info.xml", dir / "tagged.exe"), PackError);
  layout.certificate.resize(3000, 0x30);  // a signature of realistic size
  testing::WritePe(dir / "signed.exe", layout);
  Tag(dir / "signed.exe", dir / "info.xml", dir / "tagged.exe");

  const PeImage before(dir / "signed.exe");
  const PeImage after(dir / "tagged.exe");
  const DataDirectory table = after.directory(kDirectorySecurity);
  EXPECT_EQ(table.rva, before.directory(kDirectorySecurity).rva);
  EXPECT_EQ(std::uint64_t{table.rva} + table.size, after.fileSize());
  EXPECT_EQ(table.size % 8, 0u);
  EXPECT_EQ(ReadU32(after.ReadAt(table.rva, 4).data()), table.size) << "the single entry spans the whole table";
  const Bytes bytes = FileBytes(dir / "tagged.exe");
  EXPECT_EQ(Scan(bytes), Text("<tag>campaign-42</tag>"));
  // Everything before the certificate table is unchanged but the checksum
  // and the directory's size.
  const Bytes original = FileBytes(dir / "signed.exe");
  Bytes a(original.begin(), original.begin() + table.rva);
  Bytes b(bytes.begin(), bytes.begin() + table.rva);
  for (const std::uint64_t field : {after.checksumOffset(), after.directoryOffset(kDirectorySecurity) + 4}) {
    std::fill_n(a.begin() + static_cast<std::ptrdiff_t>(field), 4, 0);
    std::fill_n(b.begin() + static_cast<std::ptrdiff_t>(field), 4, 0);
  }
  EXPECT_EQ(a, b);

  testing::PeLayout unsignedLayout;
  unsignedLayout.resources = SampleResources();
  testing::WritePe(dir / "plain.exe", unsignedLayout);
  EXPECT_THROW(Tag(dir / "plain.exe", dir / "info.xml", dir / "x.exe"), PackError);
  EXPECT_FALSE(fs::exists(dir / "x.exe"));

  // A certificate table of four bytes has no room for an entry's header.
  Bytes cut = FileBytes(dir / "signed.exe");
  const PeImage signedImage(dir / "signed.exe");
  WriteU32(&cut[signedImage.directoryOffset(kDirectorySecurity) + 4], 4);
  cut.resize(signedImage.directory(kDirectorySecurity).rva + 4);
  WriteBytes(dir / "cut.exe", cut);
  ExpectRefusal([&] { Tag(dir / "cut.exe", dir / "info.xml", dir / "x.exe"); }, "shorter than a certificate's header");

  // A table that starts inside the image and still ends the file: tagging
  // would patch the image's own bytes, as building would.
  Bytes inside = FileBytes(dir / "signed.exe");
  const DataDirectory signedTable = signedImage.directory(kDirectorySecurity);
  const std::uint32_t reach = 64;
  ASSERT_LT(signedImage.storedImageEnd(), std::uint64_t{signedTable.rva} + 1);
  ASSERT_GT(std::uint64_t{signedTable.rva}, signedImage.storedImageEnd() - reach);
  WriteU32(&inside[signedImage.directoryOffset(kDirectorySecurity)], signedTable.rva - reach);
  WriteU32(&inside[signedImage.directoryOffset(kDirectorySecurity) + 4], signedTable.size + reach);
  WriteBytes(dir / "inside.exe", inside);
  ExpectRefusal([&] { Tag(dir / "inside.exe", dir / "info.xml", dir / "x.exe"); }, "not at the end of the file");
  EXPECT_FALSE(fs::exists(dir / "x.exe"));

  // A table larger than any signature is not read into memory.
  testing::PeLayout huge = layout;
  huge.certificate.assign((kMaxBytesLoaded) + 8, 0x30);
  testing::WritePe(dir / "huge.exe", huge);
  ExpectRefusal([&] { Tag(dir / "huge.exe", dir / "info.xml", dir / "x.exe"); }, "larger than any signature");
  EXPECT_FALSE(fs::exists(dir / "x.exe"));
}

}  // namespace
}  // namespace varnox::pack
