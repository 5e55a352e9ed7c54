// varnox-pack build: what it writes, and the inputs and outputs it refuses.
#include "tests/unit/pack_fixture.h"
#include "tools/pack/resources/program_machine.h"

namespace varnox::pack {
namespace {

// In a shared output folder someone may plant links at the temporary names:
// the output is made as a new file under a name that is free, and the
// link's target is never written.
TEST_F(PackTest, ATemporaryNameTakenByALinkIsPassedOver) {
  MakeFile(dir / "victim", "keep me");
  fs::create_symlink(dir / "victim", dir / "out.exe.taken1");
  fs::create_symlink(dir / "nowhere", dir / "out.exe.taken2");  // a link to nothing is taken too
  std::vector<std::string> asked;
  const std::vector<std::string> suffixes = {".taken1", ".taken2", ".free"};
  {
    OutputFile out(dir / "out.exe", [&] {
      asked.push_back(suffixes.at(asked.size()));
      return asked.back();
    });
    out.stream() << "installer";
    out.Commit();
  }
  EXPECT_EQ(asked.size(), 3u);
  EXPECT_EQ(FileBytes(dir / "victim"), Text("keep me"));
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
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

TEST_F(PackTest, OutputsThatWouldDestroyAnInputOrADeviceAreRefused) {
  testing::PeLayout plain;
  plain.resources = SampleResources();
  testing::WritePe(dir / "stub.exe", plain);
  MakeFile(dir / "payload" / "setup.exe", "program");
  MakeFile(dir / "manifest.txt", "102*setup.exe*7");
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
  EXPECT_FALSE(fs::exists(options.output));
}

TEST_F(PackTest, AFileThatChangesAfterPlanningFailsTheBuild) {
  MakeFile(dir / "grew.bin", "12345");
  MakeFile(dir / "shrank.bin", "12");
  for (const char* name : {"grew.bin", "shrank.bin"}) {
    TypeMap types;
    types[ResourceKey::Id(10)][ResourceKey::Id(102)][0x409] = ResourceData::FromFile(dir / name, 3);
    const ResourceSectionLayout layout = LayoutResourceSection(types, 0x3000);
    struct Discard final : ByteSink {
      void Write(const void*, std::size_t) override {}
    } sink;
    EXPECT_THROW(WriteResourceSection(sink, layout), PackError) << name;
  }
}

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
  EXPECT_EQ(std::search(bytes.begin(), bytes.end(), layout.certificate.begin(), layout.certificate.end()), bytes.end());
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

}  // namespace
}  // namespace varnox::pack

namespace varnox::pack {
namespace {

// A program as the payload's: native or .NET (with its CLR header's
// flags), for a machine.
Bytes ProgramImage(bool is64, std::uint16_t machine, std::optional<std::uint32_t> clrFlags, const fs::path& scratch) {
  testing::PeLayout layout;
  layout.is64 = is64;
  testing::WritePe(scratch, layout);
  Bytes image = FileBytes(scratch);
  WriteU16(&image[0x44], machine);
  if (clrFlags) {
    const PeImage pe(scratch);
    const Section& text = pe.sections().front();
    constexpr std::uint32_t kClrAt = 0x100;  // inside .text
    WriteU32(&image[pe.directoryOffset(14)], text.virtualAddress + kClrAt);
    WriteU32(&image[pe.directoryOffset(14) + 4], 72);
    std::uint8_t* clr = &image[text.rawOffset + kClrAt];
    WriteU32(clr, 72);
    WriteU32(clr + 16, *clrFlags);
  }
  return image;
}

// The installer decides by its program type alone how to start the
// program: a type the program's own header contradicts is warned of.
TEST_F(PackTest, AProgramTypeTheProgramsHeaderContradictsIsWarnedOf) {
  constexpr std::uint32_t kIlOnly = 0x1, k32BitRequired = 0x2, k32BitPreferred = 0x20000;
  struct Case {
    const char* name;
    bool is64;
    std::uint16_t machine;
    std::optional<std::uint32_t> clr;
    const char* programType;  // null: the stub's own (none in this stub: Any)
    const char* warning;      // null: none
  } cases[] = {
      {"64-bit as x86", true, 0x8664, std::nullopt, "x86", "is a 64-bit program, but the installer has program type \"x86\""},
      {"64-bit as Any", true, 0x8664, std::nullopt, "Any", "on 32-bit Windows it cannot start it"},
      {"64-bit as the stub's", true, 0x8664, std::nullopt, nullptr, "program type \"\""},
      {"64-bit as x64", true, 0x8664, std::nullopt, "x64", nullptr},
      {"64-bit .NET as x32Only", true, 0x8664, kIlOnly, "x32Only", "is a 64-bit .NET program"},
      {"32-bit as x64", false, 0x14C, std::nullopt, "x64", "is a 32-bit program, but the installer has program type \"x64\""},
      {"32-bit as x86", false, 0x14C, std::nullopt, "x86", nullptr},
      {"32-bit as Any", false, 0x14C, std::nullopt, "Any", nullptr},
      {"32-bit .NET as x64", false, 0x14C, kIlOnly | k32BitRequired, "x64", "is a 32-bit .NET program"},
      {"mixed-mode .NET as x64", false, 0x14C, 0u, "x64", "is a 32-bit .NET program"},
      {"AnyCPU .NET as x64", false, 0x14C, kIlOnly, "x64", "a .NET program for any processor"},
      {"AnyCPU 32-bit preferred as x64", false, 0x14C, kIlOnly | k32BitRequired | k32BitPreferred, "x64",
       "a .NET program for any processor"},
      {"AnyCPU .NET as Any", false, 0x14C, kIlOnly, "Any", nullptr},
      {"AnyCPU .NET as x86", false, 0x14C, kIlOnly, "x86", nullptr},
      {"ARM64 as Any", true, 0xAA64, std::nullopt, "Any", "built for machine 0xAA64"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BuildOptions options = PlainBuild();
    testing::WriteBytes(dir / "payload" / "setup.exe", ProgramImage(c.is64, c.machine, c.clr, dir / "scratch.exe"));
    if (c.programType) options.strings[0] = c.programType;
    fs::remove(options.output);
    std::ostringstream warnings;
    Build(options, nullptr, &warnings);
    if (c.warning) {
      EXPECT_NE(warnings.str().find(std::string("warning: the program setup.exe ")), std::string::npos) << warnings.str();
      EXPECT_NE(warnings.str().find(c.warning), std::string::npos) << warnings.str();
    } else {
      EXPECT_EQ(warnings.str(), "");
    }
    EXPECT_TRUE(fs::exists(options.output)) << "a warning, not a refusal";
  }
  // A program that is no PE image says nothing of its machine.
  BuildOptions options = PlainBuild();
  options.strings[0] = "x64";
  std::ostringstream warnings;
  Build(options, nullptr, &warnings);
  EXPECT_EQ(warnings.str(), "");
}

// Every read of a program's header stays within what it holds.
TEST(ProgramMachineTest, CutOrCraftedHeadersAreReadWithinTheirBytes) {
  const fs::path dir = testing::TempDir("ProgramMachineTest");
  Bytes image = ProgramImage(false, 0x14C, 0x1u, dir / "p.exe");
  ASSERT_EQ(ReadProgramBuild(image.data(), image.size())->machine, ProgramMachine::kAnyCpu);
  for (std::size_t size = 0; size < image.size(); size += 7) {
    const auto build = ReadProgramBuild(image.data(), size);  // must not read past |size|
    if (build) {
      EXPECT_NE(build->machine, ProgramMachine::kX64);
    }
  }
  WriteU32(&image[0x3C], 0xFFFFFFF0u);  // the PE header beyond the file
  EXPECT_FALSE(ReadProgramBuild(image.data(), image.size()));
}

}  // namespace
}  // namespace varnox::pack
