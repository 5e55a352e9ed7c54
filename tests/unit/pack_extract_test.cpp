// varnox-pack extract: the payload written as the installer writes it.
#include "tests/unit/pack_fixture.h"

namespace varnox::pack {
namespace {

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
    int status = 1;
  };
  const Case cases[] = {
      {"a name the installer refuses", "102*setup.exe*7*103*\x1B[2Jbad\x9B" "2J.txt*1", false, {}, "does not allow"},
      {"a size that differs", "102*setup.exe*7*103*size\x9B" "2J.txt*5", false, {}, "has 1 byte, the manifest says 5"},
      {"a file that is also a folder", "102*setup.exe*7*103*d\x9B*1*104*d\x9B\\f.txt*1", false, {},
       "is also the folder of another"},
      {"a record unlike its block index", "102*setup.exe*7*103*index\x9B" "2J.txt*99", true, {},
       "does not match its block index"},
      // Named by the path it would have.
      {"a folder that cannot be made", "102*setup.exe*7*103*f\x9B\\x.txt*1", false,
       [&] { MakeFile(dir / "extracted" / "f\xC2\x9B", "a file where the folder would go"); },
       "f\\u009B/x.txt: cannot be written", 4},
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
    EXPECT_EQ(run.status, c.status) << c.name;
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

}  // namespace
}  // namespace varnox::pack
