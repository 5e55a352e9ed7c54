// The payload manifest, as the packer writes it and the installer reads it.
#include "tests/unit/pack_fixture.h"

namespace varnox::pack {
namespace {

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
  EXPECT_EQ(payload::WriteManifest(records), L"102*install.exe*6831892*103*sub\\empty.dat*0*104*a b.txt*12");
}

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
    if (c.status != P::kOk) continue;
    EXPECT_EQ(parsed.size(), c.expected.size());
    for (const auto& [id, record] : c.expected) {
      ASSERT_TRUE(parsed.count(id));
      EXPECT_EQ(parsed.at(id).m_strFileName, record.first);
      EXPECT_EQ(parsed.at(id).m_lSize, record.second);
    }
  }
}

TEST(ManifestTest, ProgramFilesAndNamesThatStayInTheWorkspace) {
  EXPECT_TRUE(payload::IsProgramFile(L"app.exe"));
  EXPECT_TRUE(payload::IsProgramFile(L"app.exe.config"));
  EXPECT_TRUE(payload::IsProgramFile(L"SETUP.EXE"));
  EXPECT_FALSE(payload::IsProgramFile(L".exe"));
  EXPECT_FALSE(payload::IsProgramFile(L"app.ex"));

  for (const wchar_t* good : {L"a.txt", L"sub\\b.dll", L"x y\\z.bin"}) {
    EXPECT_FALSE(payload::PayloadNameProblem(good).has_value()) << std::wstring(good).size();
  }
  for (const wchar_t* bad : {L"", L"a*b", L"C:\\x", L"C:x", L"\\x", L"\\\\server\\share\\x", L"..\\x", L"a\\..\\..\\x",
                             L".\\x", L"a:stream", L"a\\\\b", L"a.", L"a ", L"con", L"sub\\NUL.txt", L"a?b", L"a/b",
                             L"CONIN$", L"conout$.log", L"COM\u00B9", L"lpt\u00B2.txt", L"sub\\com\u00B3"}) {
    EXPECT_TRUE(payload::PayloadNameProblem(bad).has_value()) << std::string(bad, bad + std::wcslen(bad));
  }
  // The longest name that a standard workspace can take, and one more.
  EXPECT_FALSE(payload::PayloadNameProblem(std::wstring(payload::kMaxPayloadNameLength, L'n')).has_value());
  EXPECT_TRUE(payload::PayloadNameProblem(std::wstring(payload::kMaxPayloadNameLength + 1, L'n')).has_value());
  EXPECT_FALSE(payload::PayloadNameProblem(L"COM0").has_value());
  EXPECT_FALSE(payload::PayloadNameProblem(L"console.txt").has_value());
}

}  // namespace
}  // namespace varnox::pack
