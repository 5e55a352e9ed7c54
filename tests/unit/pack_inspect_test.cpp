// varnox-pack inspect: what it shows of an installer, and what it refuses
// to read.
#include "tests/unit/pack_fixture.h"
#include "tools/pack/codecs/signer_names.h"

namespace varnox::pack {
namespace {

// "a" and "a\\b" in one manifest: one of them can never be written.
TEST_F(PackTest, AFileThatIsAlsoAFolderIsFlaggedAndNothingIsExtracted) {
  BuildOptions options = RawManifestBuild("102*setup.exe*7*103*a*1*104*A\\b.txt*1", {103, 104});
  Build(options);
  std::ostringstream text;
  Inspect(dir / "out.exe", false, text);
  EXPECT_NE(text.str().find("103\t1 byte\tALSO A FOLDER of another file"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("104\t1 byte\tok\tA\\b.txt"), std::string::npos) << text.str();
  std::ostringstream json;
  Inspect(dir / "out.exe", true, json);
  const auto records = nlohmann::json::parse(json.str()).at("inspected").at("manifest").at("records");
  EXPECT_EQ(records[1].value("alsoAFolder", false), true) << json.str();
  EXPECT_FALSE(records[2].contains("alsoAFolder")) << json.str();

  ExpectRefusal([&] { Extract(dir / "out.exe", dir / "extracted"); }, "\"a\" is also the folder");
  EXPECT_FALSE(fs::exists(dir / "extracted" / "setup.exe")) << "nothing written before the refusal";
}

TEST_F(PackTest, InspectShowsTheNamesTheInstallerWouldRefuse) {
  BuildOptions options = RawManifestBuild("102*setup.exe*7*103*CONIN$*1", {103});
  options.strings = {{150, "lone \xEF\xBF\xBD"}};
  Build(options);
  std::ostringstream text;
  Inspect(dir / "out.exe", false, text);
  EXPECT_NE(text.str().find("102\t7 bytes\tok\tsetup.exe"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("103\t1 byte\tNAME REFUSED by the installer: the element names a device\tCONIN$"),
            std::string::npos)
      << text.str();
  std::ostringstream json;
  Inspect(dir / "out.exe", true, json);
  const auto records = nlohmann::json::parse(json.str()).at("inspected").at("manifest").at("records");
  ASSERT_EQ(records.size(), 2u) << json.str();
  EXPECT_EQ(records[1], nlohmann::json::parse(R"({"id": 103, "name": "CONIN$", "size": 1, "resourceSize": 1,
                                                  "matches": true, "nameProblem": "the element names a device"})"));
}

TEST_F(PackTest, InspectPrintsNoControlCharacterFromTheInstaller) {
  BuildOptions options = RawManifestBuild("102*setup\x1B[2K.exe*7*103*ok\x1B[1A\rSIZE.txt*1", {103});
  options.strings = {{1, "Quelby\x1B]0;owned\x07"}, {150, "csi\xC2\x9B" "2J"}};
  options.infoText = "<i>\x1B[2J</i>";
  Build(options);
  std::ostringstream text;
  Inspect(dir / "out.exe", false, text);
  const std::string shown = text.str();
  for (const char* acting : {"\x1B", "\x07", "\r", "\xC2\x9B"}) {
    EXPECT_EQ(shown.find(acting), std::string::npos) << "raw " << TerminalSafe(acting) << " in\n" << shown;
  }
  for (const char* escaped : {"setup\\x1B[2K.exe", "ok\\x1B[1A\\rSIZE.txt", "Quelby\\x1B]0;owned\\x07",
                              "csi\\u009B2J", "<i>\\x1B[2J</i>"}) {
    EXPECT_NE(shown.find(escaped), std::string::npos) << escaped << " in\n" << shown;
  }

  // JSON escapes them as JSON does, C1 and bidirectional controls too, and
  // reads back as they were.
  options.strings[500] = "csi\xC2\x9B" "2J";
  options.strings[501] = "rtl\xE2\x80\xAE" "exe.txt";
  options.strings[502] = "del\x7F";
  Build(options);
  std::ostringstream json;
  Inspect(dir / "out.exe", true, json);
  for (const char* acting : {"\x1B", "\x07", "\xC2\x9B", "\xE2\x80\xAE", "\x7F"}) {
    EXPECT_EQ(json.str().find(acting), std::string::npos) << "raw " << TerminalSafe(acting) << " in\n" << json.str();
  }
  const auto strings = nlohmann::json::parse(json.str()).at("strings");
  EXPECT_EQ(strings.at("500"), "csi\xC2\x9B" "2J");
  EXPECT_EQ(strings.at("501"), "rtl\xE2\x80\xAE" "exe.txt");
  EXPECT_EQ(strings.at("502"), "del\x7F");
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

// A fake stub signed by osslsigncode with a leaf certificate (O=Quelby Ltd,
// CN=Quelby Ltée Signing, serial 0x0102030405) that a CA (O=Varnox,
// CN=Varnox Fixture CA) issued; both certificates are in the signature:
//   openssl req -x509 ... -subj "/O=Varnox/CN=Varnox Fixture CA" -set_serial 7
//   openssl x509 -req ... -CA ca.pem -set_serial 0x0102030405 (extendedKeyUsage=codeSigning)
//   osslsigncode sign -certs leaf.pem -ac ca.pem -key leaf.key -n Fixture -in stub.exe -out signed.exe
const fs::path kSignedFixture = fs::path(VARNOX_SOURCE_DIR) / "tests" / "unit" / "fixtures" / "signed-by-fixture-ca.exe";

// The SignedData of the fixture's certificate table.
Bytes SignedDataOf(const fs::path& file) {
  const PeImage image(file);
  const DataDirectory table = image.directory(kDirectorySecurity);
  const Bytes header = image.ReadAt(table.rva, 8);
  return image.ReadAt(table.rva + 8, ReadU32(&header[0]) - 8);
}

TEST_F(PackTest, InspectNamesWhoSignedAndIssuedTheSigningCertificate) {
  std::ostringstream text;
  Inspect(kSignedFixture, false, text);
  EXPECT_NE(text.str().find("signed by \"Quelby Lt\xC3\xA9" "e Signing\" (issued by \"Varnox Fixture CA\""),
            std::string::npos)
      << text.str();
  std::ostringstream json;
  Inspect(kSignedFixture, true, json);
  const auto signer = nlohmann::json::parse(json.str())["inspected"]["certificateTable"]["signer"];
  EXPECT_EQ(signer["subject"], "Quelby Lt\xC3\xA9" "e Signing");
  EXPECT_EQ(signer["issuer"], "Varnox Fixture CA");

  // Tagging grows the entry behind its SignedData: the signer stays.
  MakeFile(dir / "tag.xml", "<tag/>");
  Tag(kSignedFixture, dir / "tag.xml", dir / "tagged.exe");
  std::ostringstream tagged;
  Inspect(dir / "tagged.exe", false, tagged);
  EXPECT_NE(tagged.str().find("(issued by \"Varnox Fixture CA\""), std::string::npos) << tagged.str();
}

// Every cut of the SignedData, and every byte of it changed, is read within
// its bytes: the signer, or a reason.
TEST_F(PackTest, ADamagedSignatureGivesAReasonAndIsReadWithinItsBytes) {
  const Bytes signedData = SignedDataOf(kSignedFixture);
  ASSERT_TRUE(std::holds_alternative<SignerNames>(ReadSignerNames(signedData)));
  // The entry is padded to 8 bytes behind the ContentInfo (30 82 LL LL).
  const std::size_t contentInfo = 4 + (std::size_t{signedData[2]} << 8 | signedData[3]);
  ASSERT_LE(contentInfo, signedData.size());
  for (std::size_t size = 0; size < contentInfo; size += 3) {
    const Bytes cut(signedData.begin(), signedData.begin() + static_cast<std::ptrdiff_t>(size));
    const auto read = ReadSignerNames(cut);
    EXPECT_TRUE(std::holds_alternative<std::string>(read)) << "cut at " << size;
  }
  for (std::size_t at = 0; at < signedData.size(); at += 5) {
    Bytes changed = signedData;
    changed[at] ^= 0xA5;
    ReadSignerNames(changed);  // any answer, read within |changed| (the sanitizers watch)
  }
  struct Case {
    std::size_t at;
    std::uint8_t value;
    const char* reason;
  } cases[] = {
      {0, 0x31, "not a DER ContentInfo"},
      {1, 0x80, "not a DER ContentInfo"},  // an indefinite length: BER, not DER
      {14, 0x03, "not PKCS#7 SignedData"},  // the content type's last arc: envelopedData
  };
  for (const Case& c : cases) {
    Bytes changed = signedData;
    changed[c.at] = c.value;
    const auto read = ReadSignerNames(changed);
    ASSERT_TRUE(std::holds_alternative<std::string>(read)) << c.reason;
    EXPECT_EQ(std::get<std::string>(read), c.reason);
  }
}

}  // namespace
}  // namespace varnox::pack
