// What an installer carries as the packer plans it: string tables, the
// payload plan and its names.
#include "tests/unit/pack_fixture.h"

namespace varnox::pack {
namespace {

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
  EXPECT_EQ(blocks.at(ResourceKey::Id(1)).at(0x409).size, 2u * 16 + 2u * (3 + 7));

  SetString(types, 16, u"", 0x409);  // emptying a block's last entry removes the block
  EXPECT_FALSE(types.at(ResourceKey::Id(kTypeString)).count(ResourceKey::Id(2)));
  const auto table = ReadStringTable(types, "strings.exe");
  EXPECT_EQ(table, (std::map<std::uint32_t, std::u16string>{{0, u"x86"}, {15, u"fifteen"}, {103, u"100"}}));
  EXPECT_THROW(SetString(types, 70000, u"x", 0x409), PackError);

  // The base block gone, copies in a translation and in the base language
  // without its region: the installer reads none of them, and neither does
  // the packer.
  types.at(ResourceKey::Id(kTypeString)).at(ResourceKey::Id(7)).erase(0x409);
  SetString(types, 103, u"99999999", 0x0401);
  SetString(types, 103, u"99999999", 0x0009);
  EXPECT_EQ(ReadStringTable(types, "strings.exe"),
            (std::map<std::uint32_t, std::u16string>{{0, u"x86"}, {15, u"fifteen"}}));
}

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
  for (const Case& c : cases) {
    const fs::path folder = dir / c.name;
    for (const std::string& file : c.files) MakeFile(folder / file);
    ExpectRefusal([&] { PlanPayload(folder, c.program); }, c.reason, c.name);
  }
  EXPECT_THROW(PlanPayload(dir / "missing", std::nullopt), PackError);
}

// The lookup of a file's folders among the other names, letter case aside:
// what lies between a name and its folder's files in sorted order ("a.txt"
// sorts between "a" and "a\\x") must not hide them.
TEST(FilesUsedAsFoldersTest, EveryFolderThatIsAlsoAFileIsFound) {
  const std::vector<std::pair<std::vector<std::wstring_view>, std::set<std::wstring>>> cases = {
      {{L"a", L"a.txt", L"a!b", L"a-c", L"A\\x"}, {L"a"}},
      {{L"a", L"ab\\c", L"a.d\\e"}, {}},
      {{L"x\\y\\z", L"X\\Y", L"x"}, {L"x", L"x\\y"}},
      {{L"d\\e", L"d\\e\\f\\g", L"d"}, {L"d", L"d\\e"}},
      {{L"same", L"same"}, {}},
  };
  for (const auto& [names, folders] : cases) EXPECT_EQ(FilesUsedAsFolders(names), folders) << names.size();
}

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

  fs::create_directory_symlink(dir / "payload", dir / "payload" / "loop");
  ExpectRefusal([&] { PlanPayload(dir / "payload", std::nullopt); }, "link loop");
  fs::remove(dir / "payload" / "loop");
  fs::create_symlink(dir / "nowhere", dir / "payload" / "dangling.txt");
  EXPECT_THROW(PlanPayload(dir / "payload", std::nullopt), PackError);
}

}  // namespace
}  // namespace varnox::pack
