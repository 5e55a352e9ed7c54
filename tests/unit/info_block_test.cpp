// The information block at the end of a file: what the packer writes and
// what the installer's scan finds.
#include "tests/unit/pack_fixture.h"

namespace varnox::pack {
namespace {

TEST(InfoBlockTest, TheScannerFindsWhatTheTrailerCarries) {
  const Bytes text = Text("<info>20 bytes here</info>");
  Bytes file(5000, 'x');
  const Bytes trailer = MakeInfoTrailer(text);
  file.insert(file.end(), trailer.begin(), trailer.end());
  EXPECT_EQ(Scan(file), text);

  Bytes longest = MakeInfoTrailer(Bytes(payload::kInfoMaxBlock, 'a'));
  longest.insert(longest.begin(), 10, 'x');
  EXPECT_EQ(Scan(longest)->size(), payload::kInfoMaxBlock);
}

TEST(InfoBlockTest, EdgesOfTheScan) {
  auto withTail = [](std::size_t size, const Bytes& tail) {
    Bytes file(size - tail.size(), 'x');
    file.insert(file.end(), tail.begin(), tail.end());
    return file;
  };
  const Bytes trailer = MakeInfoTrailer(Text("ab"));
  EXPECT_FALSE(Scan(withTail(4116, trailer)).has_value()) << "4116 bytes are not scanned";
  EXPECT_TRUE(Scan(withTail(4117, trailer)).has_value());
  // Five bytes after the marker leave no block.
  EXPECT_FALSE(Scan(withTail(5000, Text("MRDC12345"))).has_value());
  // Two markers: the one nearer the end wins.
  EXPECT_EQ(Scan(withTail(5000, Text("MRDCfirstMRDCsecond123456"))), Text("second"));
  // A marker starting 4117 bytes before the end is out of reach.
  Bytes far = Text("MRDC");
  far.resize(4117, 'y');
  EXPECT_FALSE(Scan(withTail(6000, far)).has_value());
  // A zero byte inside the block is kept.
  EXPECT_EQ(Scan(withTail(5000, MakeInfoTrailer(Bytes{'a', 0, 'b'}))), (Bytes{'a', 0, 'b'}));
}

TEST(InfoBlockTest, BlocksTheInstallerCouldNotFindAreRefused) {
  EXPECT_THROW(MakeInfoTrailer({}), PackError);
  EXPECT_THROW(MakeInfoTrailer(Bytes(payload::kInfoMaxBlock + 1, 'a')), PackError);
  EXPECT_THROW(MakeInfoTrailer(Text("aMRDCb")), PackError);
}

}  // namespace
}  // namespace varnox::pack
