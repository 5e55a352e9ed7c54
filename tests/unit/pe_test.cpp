// The packer's PE images: reading and writing resource trees, the checksum,
// and the refusal of headers and trees no compiler writes.
#include "tests/unit/pack_fixture.h"

namespace varnox::pack {
namespace {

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
    WriteWithResources(stub, grown, dir / "out.exe", {});

    const PeImage out(dir / "out.exe");
    EXPECT_EQ(out.is64(), is64);
    ExpectSameTree(ReadResourceTree(out), grown);
    const Bytes outBytes = FileBytes(dir / "out.exe");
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
    EXPECT_EQ(Bytes(outBytes.begin() + 0x600, outBytes.begin() + 0x1000), Bytes(0xA00, 0));
    EXPECT_GE(reloc.virtualAddress, rsrc.virtualAddress + rsrc.virtualSize);
    EXPECT_EQ(reloc.virtualAddress % stub.sectionAlignment(), 0u);
    EXPECT_EQ(reloc.rawOffset, rsrc.rawOffset + rsrc.rawSize);
    EXPECT_EQ(out.directory(kDirectoryBaseReloc).rva, reloc.virtualAddress);
    EXPECT_EQ(out.ReadSection(reloc), stub.ReadSection(stub.sections()[2]));
    EXPECT_EQ(out.directory(kDirectoryResource).size, rsrc.virtualSize);
    const Bytes sizeOfImage = out.ReadAt(out.sizeOfImageOffset(), 4);
    EXPECT_EQ(ReadU32(sizeOfImage.data()), reloc.virtualAddress + 0x1000);
  }
}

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
  EXPECT_EQ(ReadU16(&section[toolkit + 12]), 2);
  EXPECT_EQ(ReadU16(&section[toolkit + 14]), 2);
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
    const int count = ReadU16(&section[offset + 12]) + ReadU16(&section[offset + 14]);
    for (int i = 0; i < count; ++i) {
      const std::uint32_t target = ReadU32(&section[offset + 16 + 8 * static_cast<std::uint32_t>(i) + 4]);
      if (depth < 2) {
        walk(target & 0x7FFFFFFF, depth + 1);
      } else {
        const std::uint32_t rva = ReadU32(&section[target]);
        EXPECT_EQ(rva % 8, 0u);
        EXPECT_LE(rva - testing::kResourceRva + ReadU32(&section[target + 4]), section.size());
      }
    }
  };
  walk(0, 0);
}

// The PE checksum the slow way: every byte by itself, the field as zeros.
std::uint32_t ReferenceChecksum(const Bytes& file, std::uint64_t field) {
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < file.size(); ++i) {
    if (i >= field && i < field + 4) continue;
    sum += (i & 1) ? std::uint64_t{file[i]} << 8 : file[i];
  }
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<std::uint32_t>(sum + file.size());
}

TEST(PeChecksumTest, PiecesOfAnySizeGiveTheChecksumOfTheWholeFile) {
  std::mt19937 random(7);
  Bytes noise(300000);
  for (auto& byte : noise) byte = static_cast<std::uint8_t>(random());
  // All ones is the largest sum a run of words can reach: more words than a
  // 32-bit total holds must still add up.
  const Bytes ones(3 * 65536 * 2 + 3, 0xFF);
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
    PeChecksumAccumulator checksum(c.field);
    std::size_t at = 0;
    for (const std::size_t piece : c.pieces) {
      checksum.Add(c.file.data() + at, piece);
      at += piece;
    }
    checksum.Add(c.file.data() + at, c.file.size() - at);
    EXPECT_EQ(checksum.Finish(), ReferenceChecksum(c.file, c.field)) << c.name;
  }
}

// A stub's headers are checked before anything is read through them, and
// the message names the field.
TEST_F(PackTest, HostileStubHeadersAreRefusedByName) {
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
  auto directory = [](Bytes& out, std::uint32_t entries, std::uint32_t target) {
    for (int i = 0; i < 12; ++i) out.push_back(0);
    AppendU16(out, 0);
    AppendU16(out, static_cast<std::uint16_t>(entries));
    for (std::uint32_t i = 0; i < entries; ++i) {
      AppendU32(out, i + 1);
      AppendU32(out, target);
    }
  };
  const std::uint32_t level = 16 + 8 * kEntries;
  Bytes shared;
  directory(shared, kEntries, kSubdirectory | level);      // types -> one name directory
  directory(shared, kEntries, kSubdirectory | 2 * level);  // names -> one language directory
  directory(shared, kEntries, 3 * level);                  // languages -> one data entry
  AppendU32(shared, testing::kResourceRva);
  AppendU32(shared, 4);
  AppendU32(shared, 0);
  AppendU32(shared, 0);

  Bytes greedy;  // distinct directories, every data entry naming the whole section
  directory(greedy, 1, kSubdirectory | 24);
  directory(greedy, 1, kSubdirectory | 48);
  directory(greedy, 64, 72 + 8 * 64);
  greedy.resize(72 + 8 * 64 + 16 * 64, 0);
  for (std::uint32_t i = 0; i < 64; ++i) {
    WriteU32(&greedy[72 + 8 * 64 + 16 * i], testing::kResourceRva);
    WriteU32(&greedy[72 + 8 * 64 + 16 * i + 4], static_cast<std::uint32_t>(greedy.size()));
  }
  for (const Bytes& section : {shared, greedy}) {
    testing::PeLayout layout;
    layout.rawResources = section;
    testing::WritePe(dir / "hostile.exe", layout);
    const PeImage image(dir / "hostile.exe");
    ExpectRefusal([&] { ReadResourceTree(image); }, "malformed");
  }
}

TEST_F(PackTest, ATreeOfMoreResourcesThanAnyInstallerIsRefusedBeforeItFillsMemory) {
  constexpr std::uint32_t kSubdirectory = 0x80000000u;
  constexpr std::uint32_t kLanguages = 50001;  // two names of these: more than 100,000 in all
  auto header = [](Bytes& out, std::uint32_t ids) {
    out.resize(out.size() + 14, 0);
    AppendU16(out, static_cast<std::uint16_t>(ids));
  };
  Bytes section;
  header(section, 1);  // one type
  AppendU32(section, 1);
  AppendU32(section, kSubdirectory | 24);
  header(section, 2);  // two names
  const std::uint32_t languages = 24 + 16 + 16;
  const std::uint32_t data = languages + 2 * (16 + 8 * kLanguages);
  for (std::uint32_t name = 0; name < 2; ++name) {
    AppendU32(section, name + 1);
    AppendU32(section, kSubdirectory | (languages + name * (16 + 8 * kLanguages)));
  }
  for (std::uint32_t name = 0; name < 2; ++name) {
    header(section, kLanguages);
    for (std::uint32_t language = 0; language < kLanguages; ++language) {
      AppendU32(section, language);
      AppendU32(section, data);  // every one the same empty data
    }
  }
  AppendU32(section, testing::kResourceRva + data + 16);
  AppendU32(section, 0);
  AppendU32(section, 0);
  AppendU32(section, 0);
  ASSERT_EQ(section.size(), data + 16u);
  testing::PeLayout layout;
  layout.rawResources = section;
  testing::WritePe(dir / "many.exe", layout);
  const PeImage image(dir / "many.exe");
  ExpectRefusal([&] { ReadResourceTree(image); }, "resources, more than any installer");
}

}  // namespace
}  // namespace varnox::pack
