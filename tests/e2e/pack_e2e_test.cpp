// varnox-pack against the real bootstrapper builds: what it writes loads
// under Wine and reads back exactly, signatures survive tagging, and the
// Windows build of the packer writes the same bytes as the Linux one.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>

#include "res/string_table.h"
#include "tests/e2e/wine_harness.h"

namespace varnox::e2e {
namespace {

namespace fs = std::filesystem;

// Packs a small payload made from a fixed generator, then checks the result with other programs
// than the one that wrote it: vxres under Wine reads strings, resources, checksum and trust, and
// osslsigncode checks the signature. Pack runs the Linux packer and hands back its status and
// output, which each test judges itself. The steps build on one another: a stub is packed, then
// signed, then tagged, since packing a signed file is refused. The generator gives the same bytes
// for the same size and seed, so files can be compared byte for byte between runs and between
// packers.
std::string Pseudorandom(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  for (auto& c : bytes) {
    // Unsigned arithmetic wraps at 32 bits by definition, so the sequence is the same with every
    // compiler that has a 32-bit unsigned.
    seed = seed * 1103515245u + 12345u;
    // Takes bits 16 to 23, as the lowest bits of such a generator repeat after a few steps. Seed 1
    // becomes 0x41C67EA6, and the first byte is 0xC6.
    c = static_cast<char>(seed >> 16);
  }
  return bytes;
}

// A payload with a program, a sub-folder, an empty file and binary data.
fs::path MakePayload(const fs::path& work) {
  const fs::path payload = work / "payload";
  // A seed of its own for each binary file, so that two files swapped or mixed up would not
  // compare equal.
  MakeFile(payload / "Setup.exe", Pseudorandom(70000, 1));
  MakeFile(payload / "Setup.exe.config", "<configuration/>");
  // 4099 is no multiple of 2, 4 or 8, so padding counted as content would show in the size.
  MakeFile(payload / "data" / "table.bin", Pseudorandom(4099, 2));
  MakeFile(payload / "empty.txt", "");
  return payload;
}

// Maps the number of each string, as text, to its value as the Windows resource functions see it.
// If vxres fails, the failure is recorded and the map may be empty; at() then throws and ends the
// test.
std::map<std::string, std::string> Strings(const fs::path& executable) {
  const ProgramOutput run = RunWindowsProgram(Win64Dir() / "vxres.exe", {"strings", WindowsPath(executable)});
  EXPECT_EQ(run.status, 0) << run.output;
  std::map<std::string, std::string> entries;
  std::istringstream lines(run.output);
  for (std::string line; std::getline(lines, line);) {
    const auto equals = line.find('=');
    // Splits at the first '=' only, so a value may hold more of them. Line breaks inside a text
    // arrive escaped, which is why one line is one entry.
    if (equals != std::string::npos) entries[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return entries;
}

// A text as vxres prints it: UTF-8, with \n, \r, \t and \\ escaped.
std::string EscapedUtf8(const std::wstring& text) {
  std::string out;
  for (const wchar_t c : text) {
    // On Linux wchar_t has 32 bits, so the value is taken as one code point and compared without a
    // sign.
    const auto unit = static_cast<std::uint32_t>(c);
    if (c == L'\n' || c == L'\r' || c == L'\t' || c == L'\\') {
      out += '\\';
      out += c == L'\n' ? 'n' : c == L'\r' ? 'r' : c == L'\t' ? 't' : '\\';
    } else if (unit < 0x80) {
      out += static_cast<char>(unit);
    } else if (unit < 0x800) {
      // The shift binds tighter than the '|', so the top bits go into the lead byte: U+00FC gives
      // C3 BC.
      out += static_cast<char>(0xC0 | unit >> 6);
      out += static_cast<char>(0x80 | (unit & 0x3F));
    } else {
      // Three bytes reach up to U+FFFF: U+2122 gives E2 84 A2, the bytes the product name below is
      // written with.
      out += static_cast<char>(0xE0 | unit >> 12);
      out += static_cast<char>(0x80 | (unit >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (unit & 0x3F));
    }
  }
  return out;
}

ProgramOutput Pack(const std::vector<std::string>& arguments) { return RunHostProgram(HostPacker(), arguments); }

// Packs MakePayload's folder into |installer| with the x86_64 stub.
ProgramOutput PackPayload(const fs::path& work, const fs::path& installer) {
  // Leaves the payload in work / "payload", where a test can use it again for a second build.
  return Pack(NamedBuild({"build", "--stub", (Win64Dir() / "VarnoxInstaller.exe").string(), "-o", installer.string(),
                          "--payload", MakePayload(work).string(), "--program", "Setup.exe"}));
}

// Runs each test once per stub, with the parameter naming the build. The work folder is set up as
// the fixture is constructed, when the parameter and the current test are already known.
class PackedInstallerTest : public ::testing::TestWithParam<const char*> {
 protected:
  fs::path Stub() const { return (std::string(GetParam()) == "win32" ? Win32Dir() : Win64Dir()) / "VarnoxInstaller.exe"; }
  // A folder of each test's own: ctest runs the tests of both stubs at once,
  // and a test that made the folder afresh took away another's files.
  fs::path work = FreshWorkDir(std::string("Pack-") + GetParam() + "-" + TestName());

 private:
  // The name of a parameterised test ends in a slash and its instance, such as "/0". The slash
  // would make a sub-folder, so the name is cut there; the parameter already tells the two folders
  // apart. A name without a slash stays whole.
  static std::string TestName() {
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    return name.substr(0, name.find('/'));
  }
};

TEST_P(PackedInstallerTest, LoadsUnderWineAndReadsBackExactly) {
  const fs::path payload = MakePayload(work);
  MakeFile(work / "info.xml", "<info campaign=\"42\"/>");
  const fs::path installer = work / "installer.exe";
  const ProgramOutput packed =
      Pack({"build", "--stub", Stub().string(), "-o", installer.string(), "--payload", payload.string(), "--program",
            "Setup.exe", "--product-name", "Quelby Pro \xE2\x84\xA2", "--program-type", "Any", "--disk-mb", "250",
            "--admin-required", "no", "--dotnet", "4.7.2-full=-1", "--help-url", "https://help.test/x", "--set",
            "112=Exit code 0x%08x", "--info", (work / "info.xml").string()});
  ASSERT_EQ(packed.status, 0) << packed.output;

  // The string table: the settings in place, everything else as built.
  const auto strings = Strings(installer);
  // Each number is the string that one option above sets: 0 the program type, 1 the product name,
  // 103 the disk space, 145 the admin setting, with "no" stored as 0.
  EXPECT_EQ(strings.at("0"), "Any");
  EXPECT_EQ(strings.at("1"), "Quelby Pro \xE2\x84\xA2");
  EXPECT_EQ(strings.at("103"), "250");
  EXPECT_EQ(strings.at("145"), "0");
  EXPECT_EQ(strings.at("148"), "-1");
  EXPECT_EQ(strings.at("149"), "https://help.test/x");
  EXPECT_EQ(strings.at("112"), "Exit code 0x%08x");
  // Naming one .NET row, the build accepts no other row.
  EXPECT_EQ(strings.at("142"), "-1");
  // The same strings read from the bare stub. Comparing with them catches a packer that loses or
  // shifts entries it was not asked to change.
  const auto original = Strings(Stub());
  for (const char* untouched : {"138", "113", "114", "137", "200"}) {
    EXPECT_EQ(strings.at(untouched), original.at(untouched)) << untouched;
  }

  // The payload through FindResourceW/LoadResource, byte for byte.
  const fs::path dump = work / "dump";
  fs::create_directories(dump);
  const ProgramOutput read =
      RunWindowsProgram(Win64Dir() / "vxres.exe", {"toolkit", WindowsPath(installer), WindowsPath(dump)});
  ASSERT_EQ(read.status, 0) << read.output;
  // Resource 101 is the list of files: number, name and size, all joined by '*'. Numbers run on
  // from 102, a sub-folder is written with a backslash, and the empty file keeps its entry with
  // size 0.
  EXPECT_EQ(ReadFile(dump / "101"), "102*Setup.exe*70000*103*Setup.exe.config*16*104*data\\table.bin*4099*105*empty.txt*0");
  EXPECT_EQ(ReadFile(dump / "102"), ReadFile(payload / "Setup.exe"));
  EXPECT_EQ(ReadFile(dump / "103"), ReadFile(payload / "Setup.exe.config"));
  EXPECT_EQ(ReadFile(dump / "104"), ReadFile(payload / "data" / "table.bin"));
  EXPECT_EQ(ReadFile(dump / "105"), "");

  const ProgramOutput checksum = RunWindowsProgram(Win64Dir() / "vxres.exe", {"checksum", WindowsPath(installer)});
  ASSERT_EQ(checksum.status, 0) << checksum.output;
  const auto split = checksum.output.find(' ');
  // The output holds two values, each after a label: the first starts at 7 and ends at the space,
  // the second starts 10 past the space. With the space at 17, both are 10 characters long, at 7
  // and at 27. The stored checksum must equal the computed one.
  EXPECT_EQ(checksum.output.substr(7, split - 7), checksum.output.substr(split + 10, split - 7)) << checksum.output;

  const ProgramOutput inspect = Pack({"inspect", installer.string()});
  ASSERT_EQ(inspect.status, 0) << inspect.output;
  EXPECT_NE(inspect.output.find("Program the installer runs: Setup.exe (resource 102)"), std::string::npos)
      << inspect.output;
  EXPECT_NE(inspect.output.find("104\t4099 bytes\tok\tdata\\table.bin"), std::string::npos) << inspect.output;
  // The 21 bytes are the length of info.xml's text, without a terminator or padding.
  EXPECT_NE(inspect.output.find("Information block: 21 bytes: \"<info campaign=\"42\"/>\""), std::string::npos)
      << inspect.output;

  const fs::path extracted = work / "extracted";
  // The way back with the packer itself: the files return to their sub-folders, and the
  // information block comes out as info.xml beside them.
  ASSERT_EQ(Pack({"extract", installer.string(), "-o", extracted.string()}).status, 0);
  EXPECT_EQ(ReadFile(extracted / "data" / "table.bin"), ReadFile(payload / "data" / "table.bin"));
  EXPECT_EQ(ReadFile(extracted / "info.xml"), "<info campaign=\"42\"/>");
}

// The stub's string table, as Windows reads it, holds every text of the one
// list in its English: the resource script is made from that list too.
TEST_P(PackedInstallerTest, TheStubHoldsEveryTextsEnglish) {
  const auto strings = Strings(Stub());
  // The list is included with a macro that keeps only the number and the English text of each
  // entry and pastes an L in front to make it a wide literal. New entries are thus tested without
  // a change here.
  const std::pair<int, std::wstring> texts[] = {
#define VARNOX_TEXT(id, key, english, length, note) {id, L##english},
#include "res/texts.def"
#undef VARNOX_TEXT
  };
  for (const auto& [id, english] : texts) {
    // Checked before at(), so a text that is absent fails with its number instead of an exception.
    ASSERT_TRUE(strings.count(std::to_string(id))) << id;
    EXPECT_EQ(strings.at(std::to_string(id)), EscapedUtf8(english)) << id;
  }
}

INSTANTIATE_TEST_SUITE_P(Stubs, PackedInstallerTest, ::testing::Values("win64", "win32"));

TEST(PackE2eTest, ThePackedInstallerStillRuns) {
  const fs::path work = FreshWorkDir("PackRuns");
  const fs::path installer = work / "installer.exe";
  ASSERT_EQ(PackPayload(work, installer).status, 0);
  // Setup.exe is no program at all here, and the installer is unsigned: an
  // unattended run that only extracts goes as far as that.
  const RunResult run = RunWindowsCommand("\"" + WindowsPath(installer) + "\" /IAgreeToTheEULA /dontrun log " +
                                          WindowsPath(work / "run.log"));
  ASSERT_EQ(run.exitCode, 0u) << run.runnerOutput;
  EXPECT_NE(ReadFile(work / "run.log").find("Not running so extract anyway\r\n"), std::string::npos);
  EXPECT_NE(ReadFile(work / "run.log").find("Setup.exe written Ok"), std::string::npos);
  // The log's closing entry: the run came to its end and did not stop after writing the files.
  EXPECT_NE(ReadFile(work / "run.log").find("Ended "), std::string::npos);
}

TEST(PackE2eTest, TaggingASignedInstallerKeepsItsSignature) {
  const fs::path work = FreshWorkDir("PackTag");
  const fs::path installer = work / "installer.exe";
  ASSERT_EQ(PackPayload(work, installer).status, 0);
  const fs::path signedFile = work / "signed.exe";
  // Signing comes after packing, because a signature covers the bytes the packer writes. Only
  // tagging may follow it.
  SignInstaller(installer, signedFile);
  MakeFile(work / "tag.xml", "<tag source=\"web\"/>");
  const fs::path tagged = work / "tagged.exe";
  const ProgramOutput tag = Pack({"tag", signedFile.string(), "--info", (work / "tag.xml").string(), "-o", tagged.string()});
  ASSERT_EQ(tag.status, 0) << tag.output;

  const ProgramOutput verify = RunHostProgram(
      HostTool("osslsigncode"), {"verify", "-CAfile", SigningCertificate().string(), "-in", tagged.string()});
  EXPECT_NE(verify.output.find("Signature verification: ok"), std::string::npos) << verify.output;
  // The signed file is tried as well as the tagged one, so a failure shows whether the signature
  // was bad from the start or the tag spoilt it.
  for (const fs::path& file : {signedFile, tagged}) {
    const ProgramOutput trust = RunWindowsProgram(Win64Dir() / "vxres.exe", {"trust", WindowsPath(file)});
    EXPECT_EQ(trust.output, "0x00000000\n") << file;
  }
  const ProgramOutput inspect = Pack({"inspect", tagged.string(), "--json"});
  // With exceptions turned off, bad JSON gives a discarded value. That has to be ruled out before
  // the fields below are read.
  const auto inspected = nlohmann::json::parse(inspect.output, nullptr, false);
  ASSERT_FALSE(inspected.is_discarded()) << inspect.output;
  EXPECT_EQ(inspected["infoText"], "<tag source=\"web\"/>");
  // The tag's text is 19 bytes long: the size counts the text alone.
  EXPECT_EQ(inspected["inspected"]["infoBlock"]["size"], 19);
  EXPECT_TRUE(inspected["inspected"]["certificateTable"].is_object()) << inspect.output;
  // Who signed, from the signature osslsigncode made, before and after the tag.
  EXPECT_EQ(inspected["inspected"]["certificateTable"]["signer"]["subject"], "Varnox Test Signer") << inspect.output;
  EXPECT_EQ(inspected["inspected"]["certificateTable"]["signer"]["issuer"], "Varnox Test Signer") << inspect.output;
  EXPECT_NE(Pack({"inspect", signedFile.string()}).output.find(
                "signed by \"Varnox Test Signer\" (issued by \"Varnox Test Signer\""),
            std::string::npos);

  // Packing the signed file again would break its signature: refused.
  const ProgramOutput repack =
      Pack(NamedBuild({"build", "--stub", signedFile.string(), "-o", (work / "again.exe").string(), "--payload",
                       (work / "payload").string(), "--program", "Setup.exe"}));
  // Refusing means status 1, a message that gives the reason and, checked last, no output file
  // left behind.
  EXPECT_EQ(repack.status, 1);
  EXPECT_NE(repack.output.find("is signed"), std::string::npos) << repack.output;
  EXPECT_FALSE(fs::exists(work / "again.exe"));
}

// Whoever holds the stub, rebuilt from the tagged commit, can show that a
// shipped installer runs that code: signing, tagging and compression change
// only what a build may change.
TEST(PackE2eTest, EveryInstallerIsVerifiedAgainstItsStubAndOneWithAPatchedByteIsNot) {
  const fs::path work = FreshWorkDir("PackVerifyStub");
  const fs::path stub = Win64Dir() / "VarnoxInstaller.exe";
  const fs::path payload = MakePayload(work);
  MakeFile(work / "info.xml", "<info build=\"7\"/>");
  MakeFile(work / "tag.xml", "<tag source=\"web\"/>");
  std::vector<fs::path> installers;
  // Each pass adds three files: the built one, the signed one and the tagged one. That makes six,
  // the last being the tagged, compressed installer.
  for (const bool compressed : {false, true}) {
    const fs::path built = work / (compressed ? "compressed.exe" : "plain.exe");
    std::vector<std::string> build = {"build", "--stub", stub.string(), "-o", built.string(), "--payload",
                                      payload.string(), "--program", "Setup.exe"};
    // Only the compressed build starts out with an information block, so tagging replaces a block
    // there and adds the first one to the plain build.
    if (compressed) build.insert(build.end(), {"--compress", "lzma", "--info", (work / "info.xml").string()});
    ASSERT_EQ(Pack(NamedBuild(build)).status, 0);
    const fs::path signedFile = work / ("signed-" + built.filename().string());
    SignInstaller(built, signedFile);
    const fs::path tagged = work / ("tagged-" + built.filename().string());
    ASSERT_EQ(Pack({"tag", signedFile.string(), "--info", (work / "tag.xml").string(), "-o", tagged.string()}).status,
              0);
    installers.insert(installers.end(), {built, signedFile, tagged});
  }
  for (const fs::path& installer : installers) {
    const ProgramOutput verified = Pack({"verify-stub", installer.string(), "--stub", stub.string()});
    EXPECT_EQ(verified.status, 0) << verified.output;
    EXPECT_NE(verified.output.find("was built from"), std::string::npos) << verified.output;
    // The stub for the other architecture must be turned down with status 5. Without this, a check
    // that accepts everything would pass as well.
    EXPECT_EQ(Pack({"verify-stub", installer.string(), "--stub", (Win32Dir() / "VarnoxInstaller.exe").string()}).status,
              5)
        << installer;
  }
  // One byte of code changed in the tagged, signed installer.
  std::string bytes = ReadFile(installers.back());
  // The section's data starts at 0x400 in the file, so this is file offset 0x500. The message
  // expected below counts from the start of the section and says 0x100.
  const std::size_t code = 0x400 + 0x100;  // inside .text, the first section
  // Flipping a bit changes the byte whatever its value was, which writing a fixed value would not
  // ensure.
  bytes[code] = static_cast<char>(bytes[code] ^ 0x01);
  MakeFile(work / "patched.exe", bytes);
  const ProgramOutput patched = Pack({"verify-stub", (work / "patched.exe").string(), "--stub", stub.string()});
  EXPECT_EQ(patched.status, 5) << patched.output;
  EXPECT_NE(patched.output.find("first differ in section .text, offset 0x100"), std::string::npos) << patched.output;
}

TEST(PackE2eTest, TheWindowsPackerWritesTheSameBytes) {
  const fs::path work = FreshWorkDir("PackOnWindows");
  const fs::path payload = MakePayload(work);
  const fs::path stub = Win64Dir() / "VarnoxInstaller.exe";
  // A PNG banner: both decode it with their own build of zlib.
  const fs::path banner = SourceDir() / "tests" / "unit" / "fixtures" / "pictures" / "banner-rgba.png";
  ASSERT_EQ(Pack({"build", "--stub", stub.string(), "-o", (work / "linux.exe").string(), "--payload", payload.string(),
                  "--program", "Setup.exe", "--product-name", "Same Bytes", "--help-url", "none", "--banner",
                  banner.string()})
                .status,
            0);
  // The options are the same as above except that paths are in Windows form, so a path that found
  // its way into the output would make the files differ.
  const ProgramOutput windows = RunWindowsProgram(
      Win64Dir() / "varnox-pack.exe", {"build", "--stub", WindowsPath(stub), "-o", WindowsPath(work / "windows.exe"),
                                       "--payload", WindowsPath(payload), "--program", "Setup.exe", "--product-name",
                                       "Same Bytes", "--help-url", "none", "--banner", WindowsPath(banner)});
  ASSERT_EQ(windows.status, 0) << windows.output;
  const std::string packedOnLinux = ReadFile(work / "linux.exe");
  // Two empty or unchanged files would be equal too; this makes sure that something was packed.
  EXPECT_GT(packedOnLinux.size(), fs::file_size(stub));
  // Compared inside EXPECT_TRUE, since EXPECT_EQ would print both binaries when they differ.
  EXPECT_TRUE(packedOnLinux == ReadFile(work / "windows.exe"));
}

}  // namespace
}  // namespace varnox::e2e
