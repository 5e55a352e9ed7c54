// The .NET Framework redistributable a build carries: what the packer
// refuses (one table), the release it reads from the version resource or
// takes as stated, and how build, inspect, extract, verify-stub, tag and a
// compressed build treat the resources it is stored in.
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "payload/redistributable.h"
#include "tests/unit/packer_run.h"
#include "tests/unit/pe_fixture.h"
#include "tools/pack/codecs/signer_names.h"
#include "tools/pack/pe/pe_image.h"
#include "tools/pack/pe/resource_tree.h"
#include "tools/pack/pe/version_resource.h"
#include "tools/pack/resources/packed_installer.h"
#include "tools/pack/resources/redistributable.h"

namespace varnox::pack {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Creates the parent folders because the tests write into folders such as payload and again that
// nothing else has made yet.
void Write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Low byte first, as PE structures store numbers. Bits above the sixteenth are dropped, which
// Put32 relies on for its upper half.
void Put16(Bytes& bytes, std::uint32_t value) {
  bytes.push_back(static_cast<std::uint8_t>(value));
  bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}
// The low half goes first, so 0xFEEF04BD becomes the bytes BD 04 EF FE.
void Put32(Bytes& bytes, std::uint32_t value) {
  Put16(bytes, value & 0xFFFF);
  Put16(bytes, value >> 16);
}

// VS_VERSIONINFO with its fixed part and nothing after it, as a resource
// compiler writes it for a product version of |v|.
Bytes VersionBlock(std::array<std::uint16_t, 4> v) {
  // For any version the block comes to 92 bytes: 6 of header, 32 for the name with its closing
  // zero, 2 of padding up to a multiple of four, and 52 for the fixed part.
  Bytes block;
  Put16(block, 0);   // length, set below
  // Thirteen words of four bytes, the |fixed| array below; the two have to change together.
  Put16(block, 52);  // the fixed part's size
  Put16(block, 0);   // binary
  for (char16_t unit : std::u16string_view(u"VS_VERSION_INFO")) Put16(block, unit);
  Put16(block, 0);
  while (block.size() % 4) block.push_back(0);
  const std::uint32_t fixed[13] = {0xFEEF04BD, 0x10000, 0x00010000, 0, static_cast<std::uint32_t>(v[0] << 16 | v[1]),
                                   static_cast<std::uint32_t>(v[2] << 16 | v[3]), 0x3F, 0, 4, 1, 0, 0, 0};
  for (std::uint32_t word : fixed) Put32(block, word);
  // The length includes the header itself and is known only now, so it is written over the zero
  // put there first: 92 gives 5C 00.
  block[0] = static_cast<std::uint8_t>(block.size());
  block[1] = static_cast<std::uint8_t>(block.size() >> 8);
  return block;
}

// DER, enough for a signature's outline.
Bytes Der(std::uint8_t tag, const Bytes& content) {
  // Content below 128 bytes has its length in one byte. Longer content gets 0x82 and two length
  // bytes, high byte first, so 300 bytes are announced as 82 01 2C. Two bytes hold lengths up to
  // 65535.
  Bytes element{tag};
  if (content.size() < 0x80) {
    element.push_back(static_cast<std::uint8_t>(content.size()));
  } else {
    element.push_back(0x82);
    element.push_back(static_cast<std::uint8_t>(content.size() >> 8));
    element.push_back(static_cast<std::uint8_t>(content.size()));
  }
  element.insert(element.end(), content.begin(), content.end());
  return element;
}
// Joins elements that are already encoded, to form the content of a sequence or set. The order
// given is the order in the file, and DER readers find untagged fields by that order.
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}
Bytes Name(const std::string& commonName) {
  const Bytes cn = Der(0x06, {0x55, 0x04, 0x03});
  return Der(0x30, Der(0x31, Der(0x30, Cat({cn, Der(0x0C, Bytes(commonName.begin(), commonName.end()))}))));
}
// Has the fields of an X.509 certificate in their places, with nothing in the validity, the public
// key or the signature. It is enough for finding a name, not for verifying anything. |serial|
// stays below 0x80, since a DER integer with its top bit set is negative.
Bytes Certificate(std::uint8_t serial, const std::string& issuer, const std::string& subject) {
  const Bytes algorithm = Der(0x30, Der(0x06, {0x2A, 0x86, 0x48}));
  // The empty sequences for validity and key keep the subject at its proper position behind the
  // issuer.
  const Bytes tbs = Der(0x30, Cat({Der(0xA0, Der(0x02, {2})), Der(0x02, {serial}), algorithm, Name(issuer),
                                   Der(0x30, {}), Name(subject), Der(0x30, {})}));
  return Der(0x30, Cat({tbs, algorithm, Der(0x03, {0})}));
}
// PKCS #7 signed data whose signer is the certificate with |signerSerial|,
// among a chain that holds its issuer too.
Bytes Signature(std::uint8_t signerSerial, const std::string& signer) {
  // The root is put first, so code that simply took the first certificate would report "Test Root"
  // for every file.
  const Bytes certificates =
      Der(0xA0, Cat({Certificate(1, "Test Root", "Test Root"), Certificate(signerSerial, "Test Root", signer)}));
  // Names the signer the way PKCS #7 does, by issuer and serial number together. Both certificates
  // have the issuer "Test Root", so only the serial tells them apart.
  const Bytes signerInfo = Der(0x30, Cat({Der(0x02, {1}), Der(0x30, Cat({Name("Test Root"), Der(0x02, {signerSerial})}))}));
  const Bytes signedData = Der(0x30, Cat({Der(0x02, {1}), Der(0x31, {}), Der(0x30, Der(0x06, {0x2A})), certificates,
                                          Der(0x31, signerInfo)}));
  // The object identifier is 1.2.840.113549.1.7.2, signed data; the content follows under an
  // explicit tag 0.
  return Der(0x30, Cat({Der(0x06, {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x02}), Der(0xA0, signedData)}));
}

// The tests fill this by position, as in {version, false} for an unsigned file, so a new field
// belongs at the end.
struct Redist {
  std::optional<std::array<std::uint16_t, 4>> version;
  bool signedFile = true;
  bool dll = false;
  std::size_t padding = 0;  // bytes of a resource that makes it that much larger
};

// Writes a small PE file that has just the traits the packer looks at: a version resource, a
// signature and the executable or library flag. No version resource is written where |version| is
// empty.
void WriteRedist(const fs::path& path, const Redist& redist) {
  testing::PeLayout layout;
  if (redist.version) {
    layout.resources[ResourceKey::Id(kTypeVersion)][ResourceKey::Id(1)][0x409] =
        ResourceData::FromBytes(VersionBlock(*redist.version));
  }
  if (redist.padding) {
    layout.resources[ResourceKey::Id(10)][ResourceKey::Id(1)][0x409] = ResourceData::FromBytes(Bytes(redist.padding, 7));
  }
  // Present in every file, so that one without a version still has resources and is refused for
  // the missing version alone.
  layout.resources[ResourceKey::Id(10)][ResourceKey::Id(2)][0x409] = ResourceData::FromBytes({1, 2, 3});
  if (redist.signedFile) layout.certificate = Signature(9, "Test Redistributor");
  testing::WritePe(path, layout);
  if (redist.dll) {
    Bytes bytes = testing::FileBytes(path);
    // Sets the library flag, 0x2000, in the file header's characteristics: they lie 18 bytes into
    // that header, and the flag is in their high byte. 0x44 is where the header starts when the PE
    // signature is at 0x40, so this depends on where the fixture places it.
    bytes[0x44 + 18 + 1] |= 0x20;
    testing::WriteBytes(path, bytes);
  }
}

// |path| with a certificate table at its end, as a signing tool leaves it.
void AppendSignature(const fs::path& path) {
  // Appending at the end moves nothing, so the place of the directory entry found here still holds
  // when it is filled in below.
  const std::uint64_t directory = PeImage(path).directoryOffset(kDirectorySecurity);
  Bytes bytes = testing::FileBytes(path);
  while (bytes.size() % 8) bytes.push_back(0);
  // Taken after the padding above, because a certificate table starts at a multiple of eight.
  // Unlike the other data directories, this one holds an offset in the file and not an address in
  // the loaded image.
  const auto offset = static_cast<std::uint32_t>(bytes.size());
  Bytes entry;
  const Bytes signature = Signature(5, "Quelby Publisher");
  // The entry's own length counts its 8 byte header and the signature but not the padding behind
  // them, while the directory's size, set below, includes that padding.
  Put32(entry, static_cast<std::uint32_t>(8 + signature.size()));
  Put16(entry, 0x200);
  // Type 2 says that a PKCS #7 signature follows.
  Put16(entry, 2);
  entry.insert(entry.end(), signature.begin(), signature.end());
  while (entry.size() % 8) entry.push_back(0);
  bytes.insert(bytes.end(), entry.begin(), entry.end());
  Bytes place;
  Put32(place, offset);
  Put32(place, static_cast<std::uint32_t>(entry.size()));
  // Overwrites the eight bytes of the directory entry, offset and then size, without changing the
  // file's length.
  std::copy(place.begin(), place.end(), bytes.begin() + static_cast<std::ptrdiff_t>(directory));
  testing::WriteBytes(path, bytes);
}

// Each test starts with a stub, a payload of one program and a signed redistributable of version
// 4.8.3761.0 that a build accepts. Tests write further files beside these when they need a bad or
// a different one.
class PackRedistributableTest : public ::testing::Test {
 protected:
  PackRedistributableTest() {
    testing::WritePe(stub, testing::PeLayout{});
    Write(dir / "payload" / "Setup.exe", "program");
    WriteRedist(dir / "ndp48.exe", {std::array<std::uint16_t, 4>{4, 8, 3761, 0}});
  }

  // Returns the outcome unchecked, because some tests expect the build to be refused. |more|
  // follows the arguments all builds share.
  testing::PackerRun Build(std::vector<std::string> more) const {
    std::vector<std::string> args = {"build", "--stub", stub.string(), "-o", output.string(), "--payload",
                                     (dir / "payload").string()};
    args.insert(args.end(), more.begin(), more.end());
    return testing::RunPackerCommand(testing::NamedBuild(args));
  }

  fs::path dir = testing::TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
  // Declared after |dir| because members are initialised in the order of their declaration, and
  // both paths are made from it.
  fs::path stub = dir / "stub.exe";
  fs::path output = dir / "out.exe";
};

// Each file is wrong in one respect, and the stated release or the --dotnet option supplies the
// remaining conflicts. Every refusal must leave no output file behind.
TEST_F(PackRedistributableTest, TheFilesABuildCannotCarryAreRefusedWithTheReason) {
  Write(dir / "text.exe", "just text, no PE header at all, long enough to be read as one");
  WriteRedist(dir / "unsigned.exe", {std::array<std::uint16_t, 4>{4, 8, 3761, 0}, false});
  WriteRedist(dir / "library.exe", {std::array<std::uint16_t, 4>{4, 8, 3761, 0}, true, true});
  WriteRedist(dir / "noversion.exe", {std::nullopt});
  WriteRedist(dir / "ndp45.exe", {std::array<std::uint16_t, 4>{4, 5, 51209, 0}});
  WriteRedist(dir / "ndp472.exe", {std::array<std::uint16_t, 4>{4, 7, 3062, 0}});
  WriteRedist(dir / "ndp462.exe", {std::array<std::uint16_t, 4>{4, 6, 1590, 0}});
  // The text file is named in a project file this time, so the error has to point to the project
  // and its key instead of an option.
  Write(dir / "bad.json", R"({"dotnetRedist": "text.exe"})");
  struct Case {
    std::vector<std::string> args;
    // 3 where the file does not exist, 2 where the options do not fit together, 1 for a file or
    // project the build refuses.
    int status;
    // A piece of the message, looked for anywhere in the error output, so it may leave out what
    // comes before or after.
    const char* reason;
  } cases[] = {
      {{"--dotnet-redist", (dir / "none.exe").string()}, 3, "none.exe"},
      {{"--dotnet-redist", (dir / "text.exe").string()}, 1, "text.exe: not a .NET Framework redistributable: not a PE executable"},
      {{"--dotnet-redist", (dir / "library.exe").string()}, 1, "library.exe: not a .NET Framework redistributable: not a PE executable"},
      {{"--dotnet-redist", (dir / "unsigned.exe").string()}, 1, "unsigned.exe: not signed"},
      {{"--dotnet-redist", (dir / "noversion.exe").string()}, 1,
       "noversion.exe: no version resource tells which .NET Framework it installs; state the release"},
      {{"--dotnet-redist", (dir / "ndp45.exe").string()}, 1,
       "ndp45.exe: version 4.5.51209.0 is not a .NET Framework redistributable this tool knows (4.6.2 to 4.8.1)"},
      {{"--dotnet-redist", (dir / "ndp48.exe").string(), "--dotnet-redist-release", "461808"}, 1,
       "ndp48.exe: it installs .NET Framework 4.8 (release 528040), not the release 461808 stated for it"},
      {{"--dotnet-redist", (dir / "noversion.exe").string(), "--dotnet-redist-release", "379893"}, 1,
       "the release 379893 stated for it is older than 4.6.2 (release 394802)"},
      {{"--dotnet-redist", (dir / "ndp472.exe").string(), "--dotnet", "4.0-full=8"}, 1,
       "ndp472.exe: it installs .NET Framework 4.7.2 (release 461808), which this build does not accept: it needs "
       ".NET Framework 4.8 or later (servicing level 8)"},
      {{"--dotnet-redist", (dir / "ndp462.exe").string(), "--dotnet", "4.7.2-full=0"}, 1,
       "it installs .NET Framework 4.6.2 (release 394802), which this build does not accept"},
      // 3.5 is a release of its own: no 4.x setup installs it.
      {{"--dotnet-redist", (dir / "ndp48.exe").string(), "--dotnet", "3.5=0"}, 1,
       "which this build does not accept: it needs .NET Framework 3.5"},
      {{"--dotnet-redist-release", "528040"}, 2, "--dotnet-redist-release states the release of --dotnet-redist FILE"},
      {{"--config", (dir / "bad.json").string()}, 1, "bad.json: dotnetRedist "},
  };
  for (const Case& c : cases) {
    // Takes the first two arguments without checking, so every case needs at least two. The third
    // is added where there is one, to tell apart cases that use the same file.
    const std::string name = c.args.front() + " " + c.args.at(1) + (c.args.size() > 2 ? " " + c.args.at(2) : "");
    // Removed before each build, so that the check at the end of the loop speaks of this case and
    // not of an earlier one.
    fs::remove(output);
    const auto outcome = Build(c.args);
    EXPECT_EQ(outcome.status, c.status) << name << outcome.err;
    EXPECT_NE(outcome.err.find(c.reason), std::string::npos) << name << "\n" << outcome.err;
    EXPECT_FALSE(fs::exists(output)) << name;
  }
}

// Builds with each file, then checks the release in three places: what build prints, what the
// output's resources hold, and what inspect prints.
TEST_F(PackRedistributableTest, TheReleaseIsReadFromTheVersionThroughTheTableOrAsStated) {
  struct Case {
    std::optional<std::array<std::uint16_t, 4>> version;
    std::vector<std::string> stated;
    // A stated release is kept as the exact number given: 528049 stays 528049 although its name,
    // 4.8, is the one that 528040 has.
    std::uint32_t release;
    const char* name;
  } cases[] = {
      {std::array<std::uint16_t, 4>{4, 6, 1590, 0}, {}, 394802, "4.6.2"},
      {std::array<std::uint16_t, 4>{4, 7, 2558, 0}, {}, 461308, "4.7.1"},
      // A later build of a release is that release, up to the next one's first.
      {std::array<std::uint16_t, 4>{4, 7, 3081, 0}, {}, 461808, "4.7.2"},
      {std::array<std::uint16_t, 4>{4, 8, 4115, 0}, {}, 528040, "4.8"},
      {std::array<std::uint16_t, 4>{4, 8, 9032, 0}, {}, 533320, "4.8.1"},
      {std::array<std::uint16_t, 4>{4, 8, 3761, 0}, {"--dotnet-redist-release", "528040"}, 528040, "4.8"},
      {std::nullopt, {"--dotnet-redist-release", "528049"}, 528049, "4.8"},
      {std::array<std::uint16_t, 4>{4, 9, 100, 0}, {"--dotnet-redist-release", "540000"}, 540000, "4.8.1 or later"},
  };
  for (const Case& c : cases) {
    const std::string name = c.version ? std::to_string((*c.version)[1]) + "." + std::to_string((*c.version)[2])
                                       : std::string("stated");
    // Written anew for each case under the same name. The fields left out keep their defaults, so
    // the file is signed and is no library.
    WriteRedist(dir / "redist.exe", {c.version});
    std::vector<std::string> args = {"--dotnet-redist", (dir / "redist.exe").string()};
    args.insert(args.end(), c.stated.begin(), c.stated.end());
    const auto built = Build(args);
    // Stops the test on failure, since the output of the case before would still be there and
    // would be read as if it were this one's.
    ASSERT_EQ(built.status, 0) << name << built.err;
    // The whole line with its newline, expected in the same words from build and inspect. The size
    // is measured on the file, because it differs between cases with and without a version
    // resource.
    const std::string line = ".NET Framework redistributable: " + std::string(c.name) + " (release " +
                             std::to_string(c.release) + "), " + std::to_string(fs::file_size(dir / "redist.exe")) +
                             " bytes, signed by Test Redistributor\n";
    EXPECT_NE(built.out.find(line), std::string::npos) << name << "\n" << built.out;
    const auto carried = CarriedRedistributable(PackedInstaller(output).resources());
    ASSERT_TRUE(carried.has_value()) << name;
    EXPECT_EQ(carried->release, c.release) << name;
    EXPECT_NE(testing::RunPackerCommand({"inspect", output.string()}).out.find(line), std::string::npos) << name;
  }
}

// Stored as given, beside the payload and outside its manifest, in a
// compressed build too; verify-stub names it, extract writes it, tag keeps
// it, and inspect's project builds the same installer again.
TEST_F(PackRedistributableTest, ItIsCarriedAsItIsAndComesBackOutTheSame) {
  const auto built = Build({"--dotnet-redist", (dir / "ndp48.exe").string(), "--compress", "lzma"});
  ASSERT_EQ(built.status, 0) << built.err;
  const PackedInstaller installer(output);
  const ResourceData* file = RedistributableFile(installer.resources());
  ASSERT_NE(file, nullptr);
  // The bytes match the input even though the build compresses its payload, so the redistributable
  // is stored outside the compressed blocks.
  EXPECT_EQ(file->Load(), testing::FileBytes(dir / "ndp48.exe"));
  for (const auto& [id, record] : installer.records()) EXPECT_NE(record.name, L"ndp48.exe");
  // The payload's Setup.exe is the only record.
  EXPECT_EQ(installer.records().size(), 1u);

  const auto verified = testing::RunPackerCommand({"verify-stub", output.string(), "--stub", stub.string()});
  EXPECT_EQ(verified.status, 0) << verified.out;
  EXPECT_NE(verified.out.find("  .NET Framework redistributable\n"), std::string::npos) << verified.out;
  // Another resource of the type is none a build writes.
  testing::WriteWithChangedResources(output, dir / "forged.exe", [](TypeMap& types) {
    types[RedistributableType()][ResourceKey::Id(3)][0x409] = ResourceData::FromBytes({1});
  });
  // Status 5 is how verify-stub reports the changed installer. The genuine one passed with 0 just
  // above, so the added resource alone accounts for the difference.
  EXPECT_EQ(testing::RunPackerCommand({"verify-stub", (dir / "forged.exe").string(), "--stub", stub.string()}).status,
            5);

  Write(dir / "campaign.xml", "<campaign/>");
  // A copy is signed and tagged, because |output| must stay as built: the rebuilt installer is
  // compared with it below.
  fs::copy_file(output, dir / "signed.exe");
  AppendSignature(dir / "signed.exe");
  ASSERT_EQ(testing::RunPackerCommand({"tag", (dir / "signed.exe").string(), "--info", (dir / "campaign.xml").string(), "-o",
                                       (dir / "tagged.exe").string()})
                .status,
            0);
  ASSERT_TRUE(CarriedRedistributable(PackedInstaller(dir / "tagged.exe").resources()).has_value());

  const auto inspected = testing::RunPackerCommand({"inspect", output.string(), "--json"});
  ASSERT_EQ(inspected.status, 0) << inspected.err;
  const auto json = nlohmann::json::parse(inspected.out);
  EXPECT_EQ(json["inspected"]["dotnetRedist"]["release"], 528040);
  EXPECT_EQ(json["inspected"]["dotnetRedist"]["signer"], "Test Redistributor");
  // What inspect prints serves as the project file. It is saved in the folder that the payload and
  // the redistributable are extracted to next, so that the project finds both beside it.
  Write(dir / "again" / "installer.json", inspected.out);
  const auto extracted = testing::RunPackerCommand({"extract", output.string(), "-o", (dir / "again" / "payload").string(),
                                                    "--payload-only", "--dotnet-redist",
                                                    (dir / "again" / kRedistributableFileName).string()});
  ASSERT_EQ(extracted.status, 0) << extracted.err;
  EXPECT_EQ(testing::FileBytes(dir / "again" / kRedistributableFileName), testing::FileBytes(dir / "ndp48.exe"));
  const fs::path second = dir / "second.exe";
  // Only the stub, the project and the output are given, so everything else about the installer,
  // its names included, has to come from the project.
  const auto rebuilt = testing::RunPackerCommand(
      {"build", "--stub", stub.string(), "--config", (dir / "again" / "installer.json").string(), "-o", second.string()});
  ASSERT_EQ(rebuilt.status, 0) << rebuilt.err;
  // Equal byte for byte, which also means that a build may write nothing that changes from run to
  // run, such as the current time.
  EXPECT_EQ(testing::FileBytes(second), testing::FileBytes(output));

  // Packed again without it, an installer carries none.
  ASSERT_EQ(testing::RunPackerCommand(testing::NamedBuild({"build", "--stub", output.string(), "-o",
                                                           (dir / "plain.exe").string(), "--payload",
                                                           (dir / "payload").string()}))
                .status,
            0);
  EXPECT_FALSE(CarriedRedistributable(PackedInstaller(dir / "plain.exe").resources()).has_value());
  EXPECT_NE(testing::RunPackerCommand({"extract", (dir / "plain.exe").string(), "-o", (dir / "x").string(),
                                       "--dotnet-redist", (dir / "x.exe").string()})
                .err.find("carries no .NET Framework redistributable"),
            std::string::npos);
}

TEST_F(PackRedistributableTest, ItCountsAgainstThe32BitCeiling) {
  // The last field adds 2 MB of padding, which is large beside the 64 KB allowed for alignment
  // below.
  WriteRedist(dir / "large.exe", {std::array<std::uint16_t, 4>{4, 8, 3761, 0}, true, false, 2u << 20});
  // The image the installer maps grows by the redistributable's size (less
  // what the resource section's alignment had spare).
  auto imageSize = [](const fs::path& installer) {
    // SizeOfImage is four bytes, low byte first, and tells how much address space the loaded
    // installer takes.
    const Bytes size = PeImage(installer).ReadAt(PeImage(installer).sizeOfImageOffset(), 4);
    return static_cast<std::uint32_t>(size[0] | size[1] << 8 | size[2] << 16 | size[3] << 24);
  };
  ASSERT_EQ(Build({}).status, 0);
  // Read before the next build, which writes to the same path.
  const std::uint32_t without = imageSize(output);
  ASSERT_EQ(Build({"--dotnet-redist", (dir / "large.exe").string()}).status, 0);
  EXPECT_GE(imageSize(output) - without, fs::file_size(dir / "large.exe") - (64u << 10));
  // Removed so that the last check shows the refused build wrote nothing.
  fs::remove(output);

  // Sparse: the refusal comes before anything is read. A payload of
  // 1016 MB fits alone; the redistributable takes it over the ceiling.
  fs::resize_file(dir / "payload" / "Setup.exe", std::uint64_t{1016} << 20);
  // 1016 MB of payload and 2 MB of redistributable make 1018 MB, just above the 1017 MB that the
  // message names.
  const auto refused = Build({"--dotnet-redist", (dir / "large.exe").string()});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("cannot start above 1017 MB"), std::string::npos) << refused.err;
  EXPECT_FALSE(fs::exists(output));
}

TEST(SignerNameTest, TheSignersCommonNameIsTheCertificateItsIssuerAndSerialName) {
  // A certificate table entry as it stands in a signed file: its length with the 8 byte header,
  // revision, type, then the signature.
  auto table = [](const Bytes& signature) {
    Bytes entry;
    Put32(entry, static_cast<std::uint32_t>(8 + signature.size()));
    Put16(entry, 0x200);
    Put16(entry, 2);
    entry.insert(entry.end(), signature.begin(), signature.end());
    return entry;
  };
  // Serial 9 belongs to the second certificate in the chain, so the name is found by matching the
  // serial and not by position.
  EXPECT_EQ(SignerCommonName(table(Signature(9, "Test Redistributor"))), "Test Redistributor");
  // The root comes first in the chain; the signer is the one named.
  EXPECT_EQ(SignerCommonName(table(Signature(1, "Test Root"))), "Test Root");
  // Half the entry is gone while its length fields still claim all of it. The reader must give no
  // name, without reading past the end.
  Bytes cut = table(Signature(9, "Test Redistributor"));
  cut.resize(cut.size() / 2);
  EXPECT_EQ(SignerCommonName(cut), std::nullopt);
  // An entry whose length field is 0 and which holds no signature gives no name either.
  EXPECT_EQ(SignerCommonName(Bytes(16, 0)), std::nullopt);
}

}  // namespace
}  // namespace varnox::pack
