// varnox-pack tag: an information block added to a signed installer.
#include "tests/unit/pack_fixture.h"

namespace varnox::pack {
namespace {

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
