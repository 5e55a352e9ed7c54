// The run's payload side against fakes: workspace, extraction, information
// block, processor mode and launch.
#include <gtest/gtest.h>

#include <functional>

#include "checks/processor_mode.h"
#include "launch/program_launch.h"
#include "payload/extraction.h"
#include "payload/workspace.h"
#include "payload/workspace_security.h"
#include "tests/unit/fakes.h"
#include "tests/unit/payload_fakes.h"

namespace varnox::payload {
namespace {

using testing::FakeDisk;

// Runs the real workspace, extraction, processor-mode and launch code against in-memory fakes, and
// judges it by result codes, by what is left on the fake disk and by the exact log text. The rigs
// build one disk and one log and pass both to the workspace, so a test arranges trouble on the
// disk and reads the outcome there and in the log. Order matters: the temporary folder is probed
// first, then the workspace is made on the first request for it, then files are written or a
// program started, and removal comes last. One budget of waiting time is shared by launch and
// removal.
constexpr platform::Guid kGuid = testing::kTestGuid;
// Matches the name that formatting kGuid gives under C:\Temp, so tests can compare paths without
// asking the workspace for its folder first.
const std::wstring kWorkspace = testing::kTestWorkspace;

// The workspace on a fake disk, with the log it writes.
struct PayloadRig {
  // The fake hands GUIDs out in order and then has none. The probe takes one and the workspace
  // another; with equal values the workspace gets the same name whichever one it draws.
  PayloadRig() { disk.guids = {kGuid, kGuid, kGuid, kGuid}; }
  // Reads the text the log still holds in memory. It covers the whole life of the rig, so a test
  // that acts twice sees the lines of both steps.
  std::wstring Log() const { return log.PendingText(); }

  // Members are built in the order they are declared and destroyed in reverse. The disk, file
  // system and codec must stand above the log and the workspace, which are constructed from them.
  FakeDisk disk;
  testing::FakeFileSystem unused;
  testing::FakeCodec codec;
  log::DiagnosticLog log{unused, codec};
  Workspace workspace{disk, log};
  // Milliseconds of waiting for things in use, for the whole run and not for each file: what a
  // launch spends here is missing from the removal afterwards.
  toolkit::RetryBudget inUseWait{10000};
};

// The rig is a base and not a member so that tests can name the disk and the workspace directly.
// GoogleTest builds a new fixture object for each test, so nothing on the disk carries over.
class PayloadTest : public ::testing::Test, protected PayloadRig {};

TEST(GuidTest, RegistryFormat) {
  // The first three fields are stored with their low byte first: 78 56 34 12 prints as 12345678,
  // 34 12 as 1234 and 78 56 as 5678. The last eight bytes print in stored order, 9A BC and then DE
  // F0 12 34 56 78.
  EXPECT_EQ(FormatGuid(kGuid), L"{12345678-1234-5678-9ABC-DEF012345678}");
  EXPECT_EQ(FormatGuid({}), L"{00000000-0000-0000-0000-000000000000}");
}

TEST_F(PayloadTest, ProbeMakesOneMissingLevelAndNoMore) {
  EXPECT_EQ(workspace.ProbeTempFolder(L"C:\\Temp\\new"), kOk);
  EXPECT_TRUE(disk.IsFolder(L"C:\\Temp\\new"));
  // Here C:\Temp\a is missing as well, so two levels would have to be made. The probe must fail
  // without leaving the upper one behind.
  EXPECT_EQ(workspace.ProbeTempFolder(L"C:\\Temp\\a\\b"), kFail);
  EXPECT_FALSE(disk.IsFolder(L"C:\\Temp\\a"));
  // The path goes in without a trailing backslash, yet the expected log line has one before the
  // name: the probe adds the separator itself. The search stops at the opening brace, so it does
  // not depend on the GUID drawn.
  disk.unwritableFolders.insert(L"D:");
  EXPECT_EQ(workspace.ProbeTempFolder(L"D:"), kFail);
  EXPECT_NE(Log().find(L"Failed to create temp file 'D:\\{"), std::wstring::npos) << Log();
}

TEST(WorkspaceSecurityTest, OnlyTheSystemAdministratorsAndAnUnelevatedInstallersUserMayWrite) {
  // In this descriptor language P shuts out entries inherited from the parent folder, and OICI
  // passes each entry on to files and folders made inside. The system (SY) and administrators (BA)
  // get full access, everyone (WD) only reading and execution. An elevated installer is covered by
  // BA, so the user's own SID does not appear.
  EXPECT_EQ(WorkspaceSecurityDescriptor({true, L"S-1-5-21-7-8-9-1001"}),
            L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FRFX;;;WD)");
  // Without elevation the installer would not be covered by the administrators' entry and could
  // not write its own files, so the user's SID gets a full-access entry at the end.
  EXPECT_EQ(WorkspaceSecurityDescriptor({false, L"S-1-5-21-7-8-9-1001"}),
            L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FRFX;;;WD)(A;OICI;FA;;;S-1-5-21-7-8-9-1001)");
}

TEST_F(PayloadTest, WorkspaceIsMadeOnceWithItsSecurityInTheSameCall) {
  ASSERT_EQ(workspace.ProbeTempFolder(L"C:\\Temp"), kOk);
  // The probe has used a GUID already. Leaving exactly one shows that the second request returns
  // the remembered folder: a second draw would find the list empty and fail.
  disk.guids = {kGuid};
  disk.guidsUsed = 0;
  // Set before the first request, because the descriptor is put together from the identity when
  // the folder is made.
  disk.identity = {false, L"S-1-5-21-1-2-3-1001"};
  EXPECT_EQ(workspace.GetWorkspaceFolder(), kWorkspace);
  EXPECT_EQ(workspace.GetWorkspaceFolder(), kWorkspace);
  EXPECT_TRUE(disk.IsFolder(kWorkspace));
  // Comparing the whole map also shows that no other folder was given a descriptor.
  EXPECT_EQ(disk.secured, (std::map<std::wstring, std::wstring>{
                              {kWorkspace, WorkspaceSecurityDescriptor({false, L"S-1-5-21-1-2-3-1001"})}}));
  const std::wstring text = Log();
  // The first and the last match have the same position when the text occurs just once.
  EXPECT_EQ(text.find(L"Set the temp folder to be"), text.rfind(L"Set the temp folder to be")) << "logged once";
}

class PlantedWorkspaceTest : public PayloadTest {
 protected:
  // Stops short of asking for the workspace: each test first puts something under the name that
  // the zero GUID makes predictable, and only then asks. D:\Precious stands for data outside the
  // workspace that must survive whatever is found there.
  PlantedWorkspaceTest() {
    workspace.ProbeTempFolder(L"C:\\Temp");
    workspace.SetZeroGuid();
    disk.folders.insert(L"D:\\Precious");
    disk.files[L"D:\\Precious\\keep.txt"] = "mine";
  }
  // Must equal the probed folder plus the formatted zero GUID. If either changes, the tests would
  // plant their obstacle beside the workspace instead of on it.
  const std::wstring planted = L"C:\\Temp\\{00000000-0000-0000-0000-000000000000}";
};

TEST_F(PlantedWorkspaceTest, AWorkspaceThatIsALinkIsRefusedAndLeftAlone) {
  // On the fake disk a link is a folder entry that also has a target in folderLinks, so both are
  // set.
  disk.folders.insert(planted);
  disk.folderLinks[planted] = L"D:\\Precious";
  EXPECT_EQ(workspace.GetWorkspaceFolder(), L"");
  EXPECT_EQ(workspace.GetWorkspaceFolder(), L"") << "refused for good";
  EXPECT_NE(Log().find(L"Existing workspace '" + planted + L"' is a link or not a folder: refused\n"),
            std::wstring::npos);
  EXPECT_TRUE(disk.folderLinks.count(planted));
  // No access list was set at all, neither on the link nor on the folder it leads to.
  EXPECT_TRUE(disk.secured.empty());
  // Removal after a refusal must find nothing to do. Working from the predictable path instead
  // would lead through the link into D:\Precious.
  workspace.RemoveWorkspace({}, inUseWait);
  EXPECT_EQ(disk.files.at(L"D:\\Precious\\keep.txt"), "mine");
}

TEST_F(PlantedWorkspaceTest, AnExistingFolderLosesItsLinksAndGetsTheProtectedAccessList) {
  disk.folders.insert(planted);
  disk.folders.insert(planted + L"\\sub");
  disk.files[planted + L"\\old.txt"] = "left by an earlier run";
  // One link sits directly in the workspace and one a level down, so the sweep has to enter real
  // sub-folders to find both.
  for (const std::wstring& link : {planted + L"\\link", planted + L"\\sub\\deeper"}) {
    disk.folders.insert(link);
    disk.folderLinks[link] = L"D:\\Precious";
  }
  EXPECT_EQ(workspace.GetWorkspaceFolder(), planted);
  EXPECT_TRUE(disk.folderLinks.empty());
  EXPECT_EQ(disk.secured.at(planted), WorkspaceSecurityDescriptor(disk.identity));
  // The sweep takes out links only: ordinary files of an earlier run stay where they are.
  EXPECT_TRUE(disk.files.count(planted + L"\\old.txt"));
  EXPECT_NE(Log().find(L"Existing workspace '" + planted + L"' made safe\n"), std::wstring::npos);
}

TEST_F(PlantedWorkspaceTest, ALinkThatCannotBeRemovedRefusesTheWorkspace) {
  disk.folders.insert(planted);
  disk.folders.insert(planted + L"\\link");
  disk.folderLinks[planted + L"\\link"] = L"D:\\Precious";
  // A single link that stays is enough to refuse the whole workspace, since a payload file written
  // beneath it would land in the link's target. The expected code 5 is the system's access denied.
  disk.linksThatStay.insert(planted + L"\\link");
  EXPECT_EQ(workspace.GetWorkspaceFolder(), L"");
  EXPECT_NE(Log().find(L"Failed to remove link '" + planted + L"\\link': workspace refused\nSystem error 0x00000005\n"),
            std::wstring::npos)
      << testing::Narrow(Log());
}

TEST_F(PlantedWorkspaceTest, AFileUnderThePredictableNameRefusesTheWorkspace) {
  disk.files[planted] = "not a folder";
  EXPECT_EQ(workspace.GetWorkspaceFolder(), L"");
  // The file is neither replaced nor deleted to make room for the folder.
  EXPECT_EQ(disk.files.at(planted), "not a folder");
}

TEST_F(PayloadTest, WithoutItsOwnIdentityTheInstallerMakesNoWorkspace) {
  // The descriptor depends on who the installer runs as, so without an identity there is nothing
  // to secure the folder with, and no folder is made. The probe does not need the identity and
  // still succeeds.
  disk.identityFails = true;
  ASSERT_EQ(workspace.ProbeTempFolder(L"C:\\Temp"), kOk);
  EXPECT_EQ(workspace.GetWorkspaceFolder(), L"");
  // The fake fails with 1312, which is 0x520 in the log's hexadecimal.
  EXPECT_NE(Log().find(L"Failed to read the installer's own identity\nSystem error 0x00000520\n"), std::wstring::npos);
}

TEST_F(PayloadTest, PayloadFoldersAreMadeLevelByLevelAndNeverThroughALink) {
  ASSERT_EQ(workspace.ProbeTempFolder(L"C:\\Temp"), kOk);
  const std::wstring root = workspace.GetWorkspaceFolder();
  CResource deep;
  // Only the parts before the last backslash are folders: a and then b are made, while c.txt is
  // left for the extraction to write.
  deep.m_strFileName = L"a\\b\\c.txt";
  EXPECT_EQ(workspace.MakeFoldersFor(deep), kOk);
  EXPECT_TRUE(disk.IsFolder(root + L"\\a\\b"));

  // Placed after the workspace was made, so the links cleared out of an existing workspace play no
  // part here. MakeFoldersFor has to look at each level itself.
  disk.folders.insert(root + L"\\x");
  disk.folderLinks[root + L"\\x"] = L"D:\\Elsewhere";
  CResource throughLink;
  throughLink.m_strFileName = L"x\\y\\z.txt";
  EXPECT_EQ(workspace.MakeFoldersFor(throughLink), kFail);
  EXPECT_FALSE(disk.IsFolder(root + L"\\x\\y"));
  CResource isLink;
  // This name needs no folder, yet it is refused: the file's own path is a link, and creating the
  // file there would write to the target.
  isLink.m_strFileName = L"x";
  EXPECT_EQ(workspace.MakeFoldersFor(isLink), kFail);
  EXPECT_NE(Log().find(L"Refusing to write through '" + root + L"\\x'\n"), std::wstring::npos);

  // A file standing where a folder is needed must fail the call, not be taken for a level that
  // exists already.
  disk.files[root + L"\\f"] = "a file";
  CResource underFile;
  underFile.m_strFileName = L"f\\g.txt";
  EXPECT_EQ(workspace.MakeFoldersFor(underFile), kFail);
}

TEST_F(PayloadTest, WorkspaceNamesForZeroGuidAndForNoGuid) {
  ASSERT_EQ(workspace.ProbeTempFolder(L"C:\\Temp"), kOk);
  workspace.SetZeroGuid();
  EXPECT_EQ(workspace.GetWorkspaceFolder(), L"C:\\Temp\\{00000000-0000-0000-0000-000000000000}");
  // A zero GUID is not drawn from the system, and the line about a GUID in the folder name must be
  // missing.
  EXPECT_EQ(Log().find(L"Set GUID in folder name"), std::wstring::npos);

  // Without a fresh GUID neither the probe nor the workspace takes a name
  // that another installer could take too.
  Workspace other(disk, log);
  // A new Workspace is used because the first has settled on its folder. Emptying the list makes
  // every later draw fail, which the log shows as 0x80004005.
  disk.guids.clear();
  disk.guidsUsed = 0;
  EXPECT_EQ(other.ProbeTempFolder(L"C:\\Temp"), kFail);
  EXPECT_NE(Log().find(L"Failed to create a GUID for the temp file\nSystem error 0x80004005\n"), std::wstring::npos)
      << testing::Narrow(Log());
  // The failed probe does not end the matter: asking for the folder tries for a GUID of its own,
  // and logs its own line when there is none.
  EXPECT_EQ(other.GetWorkspaceFolder(), L"");
  EXPECT_NE(Log().find(L"Failed to create a GUID for the workspace folder\nSystem error 0x80004005\n"),
            std::wstring::npos);
  EXPECT_EQ(disk.folders.count(L"C:\\Temp\\{66EC6C3A-0B4A-4CAB-A24A-53B2D4176CD1}"), 0u);
}

TEST_F(PayloadTest, RemovalDeletesTheTreeDeepestFirstButNeverFollowsLinks) {
  ASSERT_EQ(workspace.ProbeTempFolder(L"C:\\Temp"), kOk);
  const std::wstring root = workspace.GetWorkspaceFolder();
  disk.folders.insert(L"D:\\Precious");
  disk.files[L"D:\\Precious\\keep.txt"] = "mine";
  disk.files[root + L"\\a.txt"] = "a";
  disk.folders.insert(root + L"\\sub");
  disk.files[root + L"\\sub\\b.txt"] = "b";
  disk.folders.insert(root + L"\\link");
  disk.folderLinks[root + L"\\link"] = L"D:\\Precious";

  // The catalogue is empty, so the removal has to find all the files by walking the tree and not
  // from the list of extracted names.
  ResourceList catalogue;
  workspace.RemoveWorkspace(catalogue, inUseWait);
  EXPECT_FALSE(disk.IsFolder(root));
  EXPECT_EQ(disk.files.count(L"D:\\Precious\\keep.txt"), 1u);
  // Windows will not remove a folder that is a process's current directory, and a launch makes the
  // workspace just that. The removal therefore moves to the root first.
  EXPECT_EQ(disk.currentDirectory, L"\\");
  const std::wstring text = Log();
  // The positions in the log stand for the order of the work: sub is entered, its file deleted,
  // sub removed, and only then the workspace, because a folder must be empty before it can go.
  const auto sub = text.find(L"Deletion subfolder Folder of '" + root + L"\\sub'");
  const auto subFile = text.find(L"Deletion file '" + root + L"\\sub\\b.txt'");
  const auto subRemoved = text.find(L"Remove Folder '" + root + L"\\sub'");
  // The closing quote matters. Without it the search would also match the line for sub, whose path
  // begins with the same text.
  const auto rootRemoved = text.find(L"Remove Folder '" + root + L"'");
  EXPECT_LT(sub, subFile);
  EXPECT_LT(subFile, subRemoved);
  EXPECT_LT(subRemoved, rootRemoved);
  EXPECT_NE(text.find(L"Deletion link '" + root + L"\\link'"), std::wstring::npos);
}

TEST_F(PayloadTest, AReadOnlyFileStaysAndKeepsItsFolder) {
  ASSERT_EQ(workspace.ProbeTempFolder(L"C:\\Temp"), kOk);
  const std::wstring root = workspace.GetWorkspaceFolder();
  disk.files[root + L"\\ro.txt"] = "x";
  disk.readOnly.insert(root + L"\\ro.txt");
  // The removal does not clear the read-only mark to get its way. The file stays, and with it the
  // folder, which is not empty.
  workspace.RemoveWorkspace({}, inUseWait);
  EXPECT_TRUE(disk.files.count(root + L"\\ro.txt"));
  EXPECT_TRUE(disk.IsFolder(root));
}

TEST(RetryBudgetTest, PausesGrowToTwoSecondsAndEndWithTheBudget) {
  toolkit::RetryBudget budget(10000);
  std::vector<std::uint32_t> pauses;
  // A pause of zero means that the budget is used up, and it ends the loop.
  for (std::uint32_t retry = 1; const std::uint32_t pause = budget.TakePause(retry); ++retry) pauses.push_back(pause);
  // Pauses double from 100 and are capped at 2000. The first five add up to 3100 and three of 2000
  // bring that to 9100, so the ninth is cut to the 900 left of 10000.
  EXPECT_EQ(pauses, (std::vector<std::uint32_t>{100, 200, 400, 800, 1600, 2000, 2000, 2000, 900}));
  // A second wait starts short again, from what the first one left.
  toolkit::RetryBudget shared(1000);
  // The pause depends on the retry number and the remainder on all pauses so far: 1000 - 400 - 100
  // leaves 500.
  EXPECT_EQ(shared.TakePause(3), 400u);
  EXPECT_EQ(shared.TakePause(1), 100u);
  EXPECT_EQ(shared.left(), 500u);
}

// Files another program holds when the workspace goes: a virus scanner
// reading them, a process the payload left running.
class HeldFileRemovalTest : public PayloadTest {
 protected:
  // The workspace is made first, and the files are then put straight onto the disk, as if
  // extraction had run. One lies at the top and one in sub, so a hold on b.dll keeps two folders
  // from going as well.
  HeldFileRemovalTest() {
    workspace.ProbeTempFolder(L"C:\\Temp");
    workspace.GetWorkspaceFolder();
    disk.files[kWorkspace + L"\\a.dll"] = "a";
    disk.folders.insert(kWorkspace + L"\\sub");
    disk.files[kWorkspace + L"\\sub\\b.dll"] = "b";
  }
  // Adds up the pauses asked for. No real time passes in these tests: the fake disk only moves its
  // own clock forward.
  std::uint64_t Waited() const {
    std::uint64_t total = 0;
    for (const std::uint32_t pause : disk.pauses) total += pause;
    return total;
  }
  std::size_t Count(const std::wstring& text) const { return testing::Occurrences(Log(), text); }
  const std::wstring sub = kWorkspace + L"\\sub";
  const std::wstring held = kWorkspace + L"\\sub\\b.dll";
};

TEST_F(HeldFileRemovalTest, AShortHoldIsWaitedOutAndLoggedOnce) {
  // The pauses end at 100, 300, 700 and 1500 on the fake clock, so the try after the fourth is the
  // first to find the file free.
  disk.heldUntil[held] = 1500;
  workspace.RemoveWorkspace({}, inUseWait);
  EXPECT_FALSE(disk.IsFolder(kWorkspace)) << testing::Narrow(Log());
  EXPECT_EQ(disk.pauses, (std::vector<std::uint32_t>{100, 200, 400, 800}));
  EXPECT_EQ(Count(L"Waiting for '" + held + L"': in use by another program\n"), 1u) << testing::Narrow(Log());
  EXPECT_EQ(Count(L"Waiting for"), 1u) << "the folders that hold it wait silently";
  EXPECT_TRUE(disk.removedAtRestart.empty());
  EXPECT_EQ(Log().find(L"Left behind"), std::wstring::npos);
}

TEST_F(HeldFileRemovalTest, AFolderAnotherProgramHoldsIsWaitedForToo) {
  // The hold is on the folder and not on a file in it. Pauses of 100 and 200 end at 300, the first
  // moment past 250.
  disk.heldUntil[sub] = 250;
  workspace.RemoveWorkspace({}, inUseWait);
  EXPECT_FALSE(disk.IsFolder(kWorkspace)) << testing::Narrow(Log());
  EXPECT_EQ(Waited(), 300u);
  EXPECT_EQ(Count(L"Waiting for '" + sub + L"': in use by another program\n"), 1u) << testing::Narrow(Log());
}

TEST_F(HeldFileRemovalTest, WhatOutlastsTheBudgetGoesAtRestartFilesFirstOrIsLeftBehind) {
  // Removal at restart is expected only when the installer is elevated and the temporary folder is
  // not the user's to change. In the other cases the log names what was left behind.
  struct Case {
    const char* what;
    bool elevated;
    std::uint32_t budget;  // what the start of the program left
    std::vector<std::wstring> atRestart;
    std::vector<std::wstring> lines;
    // The user's unelevated programs may rename what is in the temporary
    // folder: a link put there would take a removal at restart elsewhere.
    bool userOwnsTemp = false;
  };
  const std::wstring ws = kWorkspace;
  // Where removal at restart is expected, the file comes before sub and sub before the workspace.
  // The system works through its list in order and removes only empty folders, so the reverse
  // order would leave everything in place.
  const Case cases[] = {
      {"elevated, in a temporary folder of the user's", true, 10000, {},
       {L"Left behind '" + ws + L"\\sub\\b.dll'\nLeft behind '" + ws + L"\\sub'\nLeft behind '" + ws + L"'\n"}, true},
      {"elevated", true, 10000, {ws + L"\\sub\\b.dll", ws + L"\\sub", ws},
       {L"Waiting for '" + ws + L"\\sub\\b.dll': in use by another program\n",
        L"Removal of '" + ws + L"\\sub\\b.dll' scheduled for restart\nRemoval of '" + ws +
            L"\\sub' scheduled for restart\nRemoval of '" + ws + L"' scheduled for restart\n"}},
      {"not elevated", false, 10000, {},
       {L"Left behind '" + ws + L"\\sub\\b.dll'\nLeft behind '" + ws + L"\\sub'\nLeft behind '" + ws + L"'\n"}},
      {"the budget spent already", true, 0, {ws + L"\\sub\\b.dll", ws + L"\\sub", ws},
       {L"Removal of '" + ws + L"\\sub\\b.dll' scheduled for restart\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new rig for each case, because the budget, the log and the clock would otherwise carry
    // over. Its workspace has the same name as the fixture's, so the fixture's held and sub paths
    // apply to it too.
    PayloadRig t;
    t.workspace.ProbeTempFolder(L"C:\\Temp");
    t.workspace.GetWorkspaceFolder();
    t.disk.files[held] = "b";
    t.disk.files[ws + L"\\a.dll"] = "a";
    t.disk.folders.insert(sub);
    // Far beyond the largest budget of 10000, so that waiting never succeeds.
    t.disk.heldUntil[held] = 60000;
    // Changed only after the workspace was made, so the result depends on the identity the removal
    // finds when it runs.
    t.disk.identity.elevated = c.elevated;
    if (c.userOwnsTemp) {
      // The owner and the one entry carry the same SID as the fake identity. A folder not listed
      // here counts as owned by administrators, which is what the other cases rely on.
      t.disk.folderAccess[L"C:\\Temp"] = {L"S-1-5-21-1-2-3-1001", {{L"S-1-5-21-1-2-3-1001", 0x1F01FF}}};
    }
    toolkit::RetryBudget budget(c.budget);
    t.workspace.RemoveWorkspace({}, budget);
    std::uint64_t waited = 0;
    for (const std::uint32_t pause : t.disk.pauses) waited += pause;
    // The last pause is cut to fit, so the sum meets the budget exactly. Once the file has used it
    // up, the folders above it are tried without any further waiting.
    EXPECT_EQ(waited, c.budget) << "the whole budget and no more";
    EXPECT_EQ(t.disk.removedAtRestart, c.atRestart);
    EXPECT_FALSE(t.disk.files.count(ws + L"\\a.dll")) << "the rest goes at once";
    for (const std::wstring& line : c.lines) EXPECT_NE(t.Log().find(line), std::wstring::npos) << testing::Narrow(line);
    // Both sides are conditions: the waiting line is missing exactly when there was no budget to
    // wait with.
    EXPECT_EQ(t.Log().find(L"Waiting for") == std::wstring::npos, c.budget == 0) << testing::Narrow(t.Log());
  }
}

TEST_F(HeldFileRemovalTest, AReadOnlyFileOrALinkIsNoHoldAndIsNotWaitedFor) {
  // A read-only file fails with access denied and not with a sharing violation. Time would not
  // change that, so no budget is spent on it.
  disk.readOnly.insert(held);
  disk.folders.insert(kWorkspace + L"\\link");
  disk.folderLinks[kWorkspace + L"\\link"] = L"D:\\Precious";
  disk.linksThatStay.insert(kWorkspace + L"\\link");
  workspace.RemoveWorkspace({}, inUseWait);
  EXPECT_TRUE(disk.pauses.empty()) << testing::Narrow(Log());
  EXPECT_EQ(Log().find(L"Waiting for"), std::wstring::npos);
  // A link is never handed to the system: removal at restart might follow it.
  EXPECT_EQ(disk.removedAtRestart, (std::vector<std::wstring>{held, sub, kWorkspace}));
  EXPECT_NE(Log().find(L"Left behind '" + kWorkspace + L"\\link'\n"), std::wstring::npos) << testing::Narrow(Log());
}

TEST_F(HeldFileRemovalTest, AWorkspaceOrFolderSwappedForALinkIsNeverRemovedThrough) {
  // While the installer waits for the held file, another program moves a
  // folder of the workspace away and puts a link to a folder of its
  // choosing in its place, holding files of the same names.
  struct Case {
    const char* what;
    std::wstring swapped;
    bool whileWaiting;  // else while the payload ran
  };
  // The swap is tried on the workspace itself and on a folder inside it, each before the removal
  // starts and in the middle of it. A check made only once at the beginning would miss the later
  // two.
  const Case cases[] = {{"the workspace, while the payload ran", kWorkspace, false},
                        {"the workspace, while a held file is waited for", kWorkspace, true},
                        {"a folder in it, while the payload ran", kWorkspace + L"\\sub", false},
                        {"a folder in it, while a held file is waited for", kWorkspace + L"\\sub", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PayloadRig t;
    t.workspace.ProbeTempFolder(L"C:\\Temp");
    t.workspace.GetWorkspaceFolder();
    t.disk.files[kWorkspace + L"\\a.dll"] = "a";
    t.disk.folders.insert(sub);
    t.disk.files[held] = "b";
    // The hold makes the removal pause, and the pause is the moment at which the fake lets the
    // other program act.
    t.disk.heldUntil[held] = 1000;
    t.disk.folders.insert(L"D:\\Precious");
    // The names mirror what the removal would reach through the link. With the workspace swapped,
    // its a.dll and sub would lead to D:\Precious\a.dll and D:\Precious\sub; with sub swapped,
    // sub\b.dll would lead to D:\Precious\b.dll.
    const std::map<std::wstring, std::string> precious = {
        {L"D:\\Precious\\a.dll", "mine"}, {L"D:\\Precious\\b.dll", "mine"}, {L"D:\\Precious\\sub", "mine"}};
    for (const auto& [path, content] : precious) t.disk.files[path] = content;
    // Runs at every pause, so the first line keeps the swap from being done twice. It refers to
    // the rig and the case by reference, and both outlive the removal within this turn of the
    // loop.
    t.disk.duringPause = [&t, &c] {
      if (t.disk.folderLinks.count(c.swapped)) return;
      // The real folder keeps its number under the new name, so the one now found at the old path
      // can be told apart from it.
      t.disk.MoveFolder(c.swapped, c.swapped + L".moved");
      t.disk.folders.insert(c.swapped);
      t.disk.folderLinks[c.swapped] = L"D:\\Precious";
    };
    // A filled catalogue makes the removal delete by recorded name as well as by walking the tree.
    // Both ways have to notice the swap.
    ResourceList catalogue;
    for (const wchar_t* name : {L"sub\\b.dll", L"a.dll"}) {
      auto& resource = catalogue.emplace_back(std::make_unique<CResource>());
      resource->m_strFileName = name;
    }
    // Called by hand to stand for a swap made before the removal begins.
    if (!c.whileWaiting) t.disk.duringPause();
    t.workspace.RemoveWorkspace(catalogue, t.inUseWait);
    for (const auto& [path, content] : precious) {
      // A deleted file reads as "gone", so one comparison catches both a removed and a changed
      // file.
      EXPECT_EQ(t.disk.files.count(path) ? t.disk.files.at(path) : "gone", content)
          << testing::Narrow(path) << "\n" << testing::Narrow(t.Log());
    }
    EXPECT_TRUE(t.disk.IsFolder(L"D:\\Precious"));
    // A swapped workspace is refused as a whole, whereas a link found inside the real workspace is
    // removed as a link, its target untouched.
    if (c.swapped == kWorkspace) {
      EXPECT_NE(t.Log().find(L"Refusing to remove through '" + c.swapped + L"'"), std::wstring::npos)
          << testing::Narrow(t.Log());
    } else {
      EXPECT_FALSE(t.disk.folderLinks.count(c.swapped)) << "a link inside goes itself";
    }
    EXPECT_TRUE(t.disk.removedAtRestart.empty()) << "nothing through the link at restart either";
  }
}

// Three payload files, one in a sub-folder, ready to extract.
struct ExtractionRig : PayloadRig {
  // Resource 101 is the manifest: records of id, name and size, all joined by '*'. So 102*a.dll*3
  // says that resource 102 becomes a.dll and holds 3 bytes. The temporary folder is probed here
  // because the workspace needs it once the extractor asks for a folder.
  ExtractionRig() {
    workspace.ProbeTempFolder(L"C:\\Temp");
    resources.toolkit = {{101, "102*a.dll*3*103*b.exe*4*104*sub\\c.txt*0"}, {102, "AAA"}, {103, "BBBB"}, {104, ""}};
  }
  // Neither the catalogue nor the program path is emptied first. A test that extracts again clears
  // what it wants to check afresh.
  ResultCode Extract() { return extractor.EnumerateResources(resources.Module(), catalogue, program); }

  testing::FakeResources resources;
  testing::FakeThreading threading;
  // Built from the resources and threading declared above it and from the members of the base rig,
  // which exist before any member here.
  PayloadExtractor extractor{resources, disk, codec, threading, workspace, log};
  ResourceList catalogue;
  std::wstring program;
};

class ExtractionTest : public ::testing::Test, protected ExtractionRig {};

TEST_F(ExtractionTest, NamesWritesAndPicksTheProgram) {
  ASSERT_EQ(Extract(), kOk) << Log();
  EXPECT_EQ(disk.files.at(kWorkspace + L"\\a.dll"), "AAA");
  EXPECT_EQ(disk.files.at(kWorkspace + L"\\b.exe"), "BBBB");
  // A resource of no bytes still yields a file.
  EXPECT_EQ(disk.files.at(kWorkspace + L"\\sub\\c.txt"), "");
  EXPECT_EQ(program, kWorkspace + L"\\b.exe");
  const std::wstring text = Log();
  // Ids are logged in hexadecimal: 101 is 65 and 102 is 66. They are listed in ascending order.
  EXPECT_NE(text.find(L"Enumerate Resources TOOLKIT 65\nEnumerate Resources TOOLKIT 66\n"), std::wstring::npos);
  // Files are written from the highest id down, which is why the catalogue starts with 104 and
  // ends with the manifest, 101.
  EXPECT_LT(text.find(L"Extract File sub\\c.txt 0"), text.find(L"Extract File a.dll 0")) << "descending ids";
  ASSERT_EQ(catalogue.size(), 4u);
  EXPECT_EQ(catalogue.front()->m_dwID, 104u);
  EXPECT_TRUE(catalogue.back()->m_strFileName.empty()) << "the manifest is not named";
}

TEST_F(ExtractionTest, TheLowestProgramIdWins) {
  // Both names contain ".exe". Working downward meets 108 first, so the later 107 has to take its
  // place as the program.
  resources.toolkit = {{101, "107*app.exe*1*108*app.exe.config*1"}, {107, "x"}, {108, "y"}};
  ASSERT_EQ(Extract(), kOk);
  EXPECT_EQ(program, kWorkspace + L"\\app.exe");
}

TEST_F(ExtractionTest, ASizeThatDiffersStopsAtThatFile) {
  // Resource 103 holds 4 bytes but its record says 5. In descending order 104 is written first,
  // 103 then fails the comparison, and 102 is never reached.
  resources.toolkit[101] = "102*a.dll*3*103*b.exe*5*104*c.txt*0";
  EXPECT_EQ(Extract(), kCorruptFile);
  EXPECT_EQ(disk.files.at(kWorkspace + L"\\b.exe"), "BBBB");  // written in full
  EXPECT_FALSE(disk.files.count(kWorkspace + L"\\a.dll"));   // lower ids never
  EXPECT_NE(Log().find(kWorkspace + L"\\b.exe Write file has failed\n"), std::wstring::npos);
}

TEST_F(ExtractionTest, ManifestsThatCouldLeaveTheWorkspaceAreRefusedBeforeWriting) {
  // In turn: a climb out through parent folders, a path with a drive, a network share, a named
  // stream behind a colon, and a last record without its size.
  for (const char* manifest : {"102*a.dll*3*103*..\\..\\evil.exe*4", "102*C:\\Windows\\a.dll*3",
                               "102*\\\\server\\share\\a*3", "102*a.dll:stream*3", "102*a.dll*3*103*b.exe"}) {
    resources.toolkit[101] = manifest;
    catalogue.clear();
    disk.files.clear();
    EXPECT_EQ(Extract(), kFail) << manifest;
    // Two of these manifests begin with a valid record for a.dll, and even that file must not
    // appear: the whole manifest is judged before the first write.
    EXPECT_TRUE(disk.files.empty()) << manifest;
  }
  EXPECT_NE(Log().find(L"Invalid file name in manifest record 103 '..\\..\\evil.exe'\n"), std::wstring::npos);
}

// What extraction may write, removal must reach: one limit for both,
// applied when the manifest is read.
TEST_F(ExtractionTest, EveryFileExtractionWritesIsRemovedAgain) {
  // The name is built to be exactly as long as allowed: 2 characters for the folder and its
  // backslash, the limit less 6 after substr, and 4 for ".txt". One character more would test the
  // refusal instead.
  const std::wstring longest(payload::kMaxPayloadNameLength - 4, L'n');
  const std::wstring name = std::wstring(L"d\\") + longest.substr(2) + L".txt";
  resources.toolkit = {{101, "102*" + std::string(name.begin(), name.end()) + "*3"}, {102, "AAA"}};
  ASSERT_EQ(Extract(), kOk) << testing::Narrow(Log());
  EXPECT_TRUE(disk.files.count(kWorkspace + L"\\" + name));
  workspace.RemoveWorkspace(catalogue, inUseWait);
  EXPECT_FALSE(disk.IsFolder(kWorkspace)) << testing::Narrow(Log());
  EXPECT_TRUE(disk.files.empty());
}

TEST_F(ExtractionTest, ANameTooLongForThisWorkspaceRefusesTheManifest) {
  // The temporary folder has 153 characters, the workspace adds a backslash and 38, and the file a
  // backslash and 100, which makes 293. The name is refused for where it would lie, not for its
  // own length alone.
  const std::wstring deepTemp = L"C:\\" + std::wstring(150, L't');
  disk.folders.insert(deepTemp);
  // The rig's own workspace is tied to C:\Temp by its probe, so the deep folder needs a workspace
  // and an extractor of its own.
  Workspace deep(disk, log);
  ASSERT_EQ(deep.ProbeTempFolder(deepTemp), kOk);
  PayloadExtractor deepExtractor{resources, disk, codec, threading, deep, log};
  resources.toolkit = {{101, "102*" + std::string(100, 'n') + "*3"}, {102, "AAA"}};
  EXPECT_EQ(deepExtractor.EnumerateResources(resources.Module(), catalogue, program), kFail);
  EXPECT_NE(Log().find(L"File name too long for the workspace in manifest record 102"), std::wstring::npos);
  EXPECT_TRUE(disk.files.empty());
}

// The executable's file, held open since before its signature was checked,
// is where the payload is read from wherever it lies there; here its bytes
// differ from the mapped image's, to tell which was read.
class ModuleFileExtractionTest : public ExtractionTest {
 protected:
  ModuleFileExtractionTest() {
    // The letters repeat only every 26 bytes, so a piece that is dropped, doubled or written at
    // the wrong offset shows up, unless the shift is a multiple of 26.
    for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>('a' + i * 7 % 26);
    resources.toolkit = {{101, "102*large.bin*" + std::to_string(large.size()) + "*103*b.exe*4"},
                         {102, std::string(large.size(), 'm')},
                         {103, "BBBB"}};
    // The four leading bytes put the content at offset 4, the offset given for resource 102.
    // Resource 103 has no offset and so comes from memory.
    resources.moduleFile = "MZ.." + large + "tail";
    resources.fileOffsets[102] = 4;
  }
  // More than one buffer's worth, and not a whole number of them.
  std::string large = std::string((std::size_t{5} << 19) + 7, '\0');
};

TEST_F(ModuleFileExtractionTest, FilesComeFromTheModuleFileWhereTheyLieThere) {
  // Smaller than the content, so that one request is not enough even where the extractor asks for
  // more.
  resources.mostBytesPerRead = 300001;  // short reads are read on from where they stopped
  ASSERT_EQ(Extract(), kOk) << Log();
  // A plain truth check keeps a failure from printing two strings of 2.5 MB each.
  EXPECT_TRUE(disk.files.at(kWorkspace + L"\\large.bin") == large) << "not the file's bytes";
  EXPECT_EQ(disk.files.at(kWorkspace + L"\\b.exe"), "BBBB") << "not in the file: read from memory";
  // The content has 2,621,447 bytes, and whole-number division by 300,001 gives 8. Fewer reads
  // than that could not have delivered it.
  EXPECT_GE(resources.reads, large.size() / 300001);
}

TEST_F(ModuleFileExtractionTest, AFileThatCannotBeReadToItsEndFailsItsExtraction) {
  struct Case {
    const char* what;
    std::uint64_t readsFailFrom;
    std::size_t fileBytes;
    const wchar_t* logged;
  };
  // The first case fails once 1 MiB of the content has been read; the second cuts the file to 1004
  // bytes, 1000 of them content. The codes are the system's for a data error (0x17) and for the
  // end of the file (0x26).
  for (const Case& c : {Case{"read error", 4 + (std::size_t{1} << 20), SIZE_MAX, L"System error 0x00000017\n"},
                        Case{"file ends early", UINT64_MAX, 4 + 1000, L"System error 0x00000026\n"}}) {
    SCOPED_TRACE(c.what);
    resources.readsFailFrom = c.readsFailFrom;
    // Shortening is for good, so the case that needs the whole file has to come first. SIZE_MAX
    // leaves the length as it is.
    resources.moduleFile.resize(std::min(resources.moduleFile.size(), c.fileBytes));
    catalogue.clear();
    EXPECT_EQ(Extract(), kFail);
    const std::wstring text = Log();
    EXPECT_NE(text.find(kWorkspace + L"\\large.bin Reading the installer file has failed\n" + c.logged +
                        L"Extract File large.bin 80004005\n"),
              std::wstring::npos)
        << testing::Narrow(text);
    EXPECT_EQ(text.find(L"large.bin written Ok"), std::wstring::npos);
    EXPECT_NE(text.find(L"Extract File large.bin 80004005\n"), std::wstring::npos);
  }
}

// Every operating-system call that fails on the way leaves the system's own
// code in the log, on a line of its own after the line that says what
// failed.
TEST(SystemErrorLogTest, AWorkspaceThatCannotBeMadeLogsTheSystemsReason) {
  // Each case only prepares the trouble. The loop then asks for the workspace and looks for the
  // failing call's line followed directly by the system's code.
  struct Case {
    const char* what;
    std::function<void(PayloadRig&)> arrange;
    std::wstring expected;
  };
  const std::wstring planted = L"C:\\Temp\\{00000000-0000-0000-0000-000000000000}";
  const Case cases[] = {
      {"a temporary folder that takes no files",
       [](PayloadRig& t) {
         // Set before the probe, so the probe itself fails on its test file. The next case sets
         // the same mark after a successful probe, and the failure moves to making the workspace.
         t.disk.unwritableFolders.insert(L"C:\\Temp");
         t.workspace.ProbeTempFolder(L"C:\\Temp");
       },
       L"Failed to create temp file 'C:\\Temp\\{12345678-1234-5678-9ABC-DEF012345678}'\nSystem error 0x00000005\n"},
      {"a workspace folder that cannot be made",
       [](PayloadRig& t) {
         t.workspace.ProbeTempFolder(L"C:\\Temp");
         t.disk.unwritableFolders.insert(L"C:\\Temp");
       },
       L"Failed to create the workspace folder '" + kWorkspace + L"'\nSystem error 0x00000005\n"},
      {"no GUID to be had",
       [](PayloadRig& t) {
         // The probe draws a GUID too, so the list is emptied only after it has passed.
         t.workspace.ProbeTempFolder(L"C:\\Temp");
         t.disk.guids.clear();
         t.disk.guidsUsed = 0;
       },
       L"Failed to create a GUID for the workspace folder\nSystem error 0x80004005\n"},
      {"an existing workspace whose access list cannot be set",
       [&planted](PayloadRig& t) {
         t.workspace.ProbeTempFolder(L"C:\\Temp");
         t.workspace.SetZeroGuid();
         // The folder must exist beforehand: only then does the workspace take over an existing
         // folder and set its access list in a separate call, which is the one that fails here.
         t.disk.folders.insert(planted);
         t.disk.securityFails = true;
       },
       L"Failed to secure the existing workspace '" + planted + L"'\nSystem error 0x00000005\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PayloadRig t;
    c.arrange(t);
    t.workspace.GetWorkspaceFolder();
    EXPECT_NE(t.Log().find(c.expected), std::wstring::npos) << testing::Narrow(t.Log());
  }
}

TEST(SystemErrorLogTest, EveryFailingCallOfExtractionAndRemovalLeavesItsCodeInTheLog) {
  using Rig = ExtractionRig;
  // Preparing and acting are separate because some failures need a finished extraction first, and
  // others must be in place before it starts.
  struct Case {
    const char* what;
    std::function<void(Rig&)> arrange;
    std::function<void(Rig&)> act;
    std::wstring expected;
  };
  const auto extract = [](Rig& t) { t.Extract(); };
  const auto remove = [](Rig& t) {
    t.Extract();
    t.workspace.RemoveWorkspace(t.catalogue, t.inUseWait);
  };
  // The file is added after extraction, so the catalogue does not know it. Only the walk through
  // the tree meets it, and since it stays, the workspace cannot be removed either.
  const auto holdAFile = [](Rig& t) {
    t.Extract();
    t.disk.files[kWorkspace + L"\\held.txt"] = "x";
    t.disk.readOnly.insert(kWorkspace + L"\\held.txt");
    t.workspace.RemoveWorkspace(t.catalogue, t.inUseWait);
  };
  // The codes are the system's own: 5 is access denied, 0x70 a full disk and 0x91 a folder that is
  // not empty. In the last case the two deletion lines must follow each other directly; a system
  // error line between them, for a file that was never written, would break the match.
  const Case cases[] = {
      {"a file that cannot be created", [](Rig& t) { t.disk.readOnly.insert(kWorkspace + L"\\b.exe"); }, extract,
       kWorkspace + L"\\b.exe Create file has failed\nSystem error 0x00000005\nExtract File b.exe 80004005\n"},
      // The first file, 104, is empty; 103 finds room for two of its bytes.
      {"a disk that fills up", [](Rig& t) { t.disk.bytesFree = 2; }, extract,
       L"Extract File b.exe 80004005\nSystem error 0x00000070\n"},
      {"a folder that cannot be made",
       [](Rig& t) {
         // The workspace is made before it stops taking new entries, so that the sub-folder is the
         // first thing to fail.
         t.workspace.GetWorkspaceFolder();
         t.disk.unwritableFolders.insert(kWorkspace);
       },
       extract, L"Failed to create folder '" + kWorkspace + L"\\sub'\nSystem error 0x00000005\n"},
      {"a file that cannot be removed", [](Rig&) {}, holdAFile,
       L"Deletion file '" + kWorkspace + L"\\held.txt'\nSystem error 0x00000005\n"},
      {"a folder that cannot be removed", [](Rig&) {}, holdAFile,
       L"Remove Folder '" + kWorkspace + L"'\nSystem error 0x00000091\n"},
      // The walk stops at b.exe's resource: neither it nor a.dll is made.
      {"a catalogued file that was never written is no failure",
       [](Rig& t) { t.resources.failing[103] = platform::ResourceStep::kNotFound; }, remove,
       L"Manual Deletion of '" + kWorkspace + L"\\b.exe'\nManual Deletion of '" + kWorkspace + L"\\a.dll'\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig t;
    c.arrange(t);
    c.act(t);
    EXPECT_NE(t.Log().find(c.expected), std::wstring::npos) << testing::Narrow(t.Log());
  }
}

TEST_F(ExtractionTest, ResourceFailuresAndMissingResources) {
  resources.failing[103] = platform::ResourceStep::kLockFailed;
  EXPECT_EQ(Extract(), kFail);
  EXPECT_NE(Log().find(L"LockResource has failed\nSystem error 0x00000008\nExtract File b.exe 80004005\n"),
            std::wstring::npos)
      << testing::Narrow(Log());

  // With no resources left, the listing itself fails. 0x715 is the system's code for a resource
  // type that is not found.
  resources.toolkit.clear();
  catalogue.clear();
  EXPECT_EQ(Extract(), kFail);
  EXPECT_NE(Log().find(L"Enumerate Resources has failed\nSystem error 0x00000715\n"), std::wstring::npos);

  resources.toolkit = {{102, "AAA"}};  // no manifest: nothing named, nothing written
  catalogue.clear();
  // The first extraction had already written files such as sub\c.txt, so the disk and the program
  // path are emptied before checking that nothing was added.
  disk.files.clear();
  program.clear();
  EXPECT_EQ(Extract(), kOk);
  EXPECT_TRUE(disk.files.empty());
  EXPECT_TRUE(program.empty());
}

TEST_F(ExtractionTest, TheInformationBlockBecomesInfoXml) {
  // The block follows 5000 bytes of other content: the letters MRDC, the text, then zero bytes.
  // Neither the marker nor the zeros may end up in info.xml.
  std::string installer(5000, 'x');
  installer += "MRDC<info/>" + std::string(6, '\0');
  disk.files[L"C:\\dist\\setup.exe"] = installer;
  // No test step has asked for the workspace yet. The extractor has it made when there is
  // something to write.
  extractor.ExtractEmbeddedInfo(L"C:\\dist\\setup.exe");
  EXPECT_EQ(disk.files.at(kWorkspace + L"\\info.xml"), "<info/>");
  EXPECT_NE(Log().find(L"Found embedded information '<info/>'\r\n"), std::wstring::npos);

  // Without this the file from the first part would still be there and hide a wrongly written one.
  disk.files.erase(kWorkspace + L"\\info.xml");
  disk.files[L"C:\\dist\\plain.exe"] = std::string(5000, 'x');
  extractor.ExtractEmbeddedInfo(L"C:\\dist\\plain.exe");
  EXPECT_FALSE(disk.files.count(kWorkspace + L"\\info.xml"));
  // A file that cannot be opened is logged with the plain decimal code, here 2 for a file not
  // found.
  extractor.ExtractEmbeddedInfo(L"C:\\dist\\missing.exe");
  EXPECT_NE(Log().find(L"Failed to open installer file C:\\dist\\missing.exe 2\r\n"), std::wstring::npos);

  // The system's own reason for a file it would not create reaches the log.
  disk.readOnly.insert(kWorkspace + L"\\info.xml");
  extractor.ExtractEmbeddedInfo(L"C:\\dist\\setup.exe");
  EXPECT_NE(Log().find(L"Failed to create temp file " + kWorkspace + L"\\info.xml 5\r\n"), std::wstring::npos)
      << Log();

  // A file whose end cannot be read says why.
  disk.readOnly.clear();
  disk.files.erase(kWorkspace + L"\\info.xml");
  disk.unreadableTails.insert(L"C:\\dist\\setup.exe");
  extractor.ExtractEmbeddedInfo(L"C:\\dist\\setup.exe");
  EXPECT_NE(Log().find(L"Failed to read installer file C:\\dist\\setup.exe\r\nSystem error 0x00000017\n"),
            std::wstring::npos)
      << testing::Narrow(Log());
  EXPECT_FALSE(disk.files.count(kWorkspace + L"\\info.xml"));
  disk.unreadableTails.clear();

  // A disk that fills up while the block is written.
  disk.bytesFree = 3;
  extractor.ExtractEmbeddedInfo(L"C:\\dist\\setup.exe");
  EXPECT_NE(Log().find(L"Write fail for embedded information 7 bytes to file " + kWorkspace +
                       L"\\info.xml\r\nSystem error 0x00000070\n"),
            std::wstring::npos)
      << testing::Narrow(Log());
}

TEST(ProcessorModeTest, DecidesByModeAndMachine) {
  // Going ahead and switching are separate answers: a mode can be accepted without redirection
  // being touched.
  struct Case {
    const wchar_t* type;
    bool native64;
    std::optional<bool> wow64;
    bool goesAhead;
    bool switches;
  };
  // Mode names match in any case, as X64 and x32only show, but not with extra characters: "x64 "
  // goes ahead on a 32-bit system where "x64" is refused. Redirection is switched only for a
  // 32-bit process under WOW64 whose mode is not x86 or x32Only. Where WOW64 cannot be determined,
  // x64 is refused.
  const Case cases[] = {
      {L"x86", false, true, true, false},      {L"x86", false, false, true, false},
      {L"X64", false, true, true, true},       {L"x64", false, false, false, false},
      {L"x64", false, std::nullopt, false, false}, {L"x32Only", false, true, false, false},
      {L"x32only", false, false, true, false}, {L"Any", false, true, true, true},
      {L"x64 ", false, false, true, false},    {L"", false, true, true, true},
      // The 64-bit build: 64-bit Windows without WOW64.
      {L"x86", true, false, true, false},      {L"x64", true, false, true, false},
      {L"x32Only", true, false, false, false}, {L"Any", true, false, true, false},
  };
  // New fakes for each case, since the recorded calls would otherwise pile up.
  for (const Case& c : cases) {
    testing::FakeStrings strings;
    strings.entries[0] = c.type;
    const cmdline::BuildConfiguration config(strings);
    testing::FakeFileSystem files;
    testing::FakeCodec codec;
    log::DiagnosticLog log(files, codec);
    testing::FakeWow64 wow64;
    wow64.native64 = c.native64;
    wow64.wow64 = c.wow64;
    {
      checks::CProcessorMode mode(config, wow64, log);
      EXPECT_EQ(mode.Switch(), c.goesAhead) << std::wstring(c.type).size() << c.native64;
    }  // leaving the scope restores
    const std::vector<std::string> expected =
        c.switches ? std::vector<std::string>{"disable", "revert"} : std::vector<std::string>{};
    // The revert belongs to the disable: where nothing was switched, the destructor must not call
    // it either.
    EXPECT_EQ(wow64.calls, expected);
  }
}

class LaunchTest : public PayloadTest {
 protected:
  // Only probes. The workspace itself is made when the launch needs a folder to start from.
  LaunchTest() { workspace.ProbeTempFolder(L"C:\\Temp"); }
  ResultCode Run(const std::wstring& program, const std::wstring& parameters) {
    // The configuration is built anew for each run, so a test can change strings.entries between
    // two runs and have it take effect.
    const cmdline::BuildConfiguration config(strings);
    return launch::RunProgram({launcher, wow64, disk, workspace, config, log, *shown, inUseWait}, program, parameters, exitCode);
  }

  testing::FakeStrings strings;
  testing::FakeLauncher launcher{disk};
  testing::FakeWow64 wow64;
  testing::FakeThreading threading;
  std::unique_ptr<platform::IEvent> shown = std::move(*threading.CreateManualResetEvent());
  // A value no test expects back, so a run that fails to set the exit code is noticed.
  std::int32_t exitCode = 77;
};

TEST_F(LaunchTest, RunsFromTheWorkspaceWithTheQuotedPathAndPassesTheCodeOn) {
  // Read as a signed 32-bit number this is -5, which is the form the caller and the log get.
  launcher.script.exitCode = 0xFFFFFFFB;
  EXPECT_EQ(Run(kWorkspace + L"\\b.exe", L""), kOk);
  // The path is quoted and a space always follows, so empty parameters leave a trailing space.
  EXPECT_EQ(launcher.started, std::vector<std::wstring>{L"\"" + kWorkspace + L"\\b.exe\" "});
  EXPECT_EQ(launcher.startDirectories, std::vector<std::wstring>{kWorkspace});
  EXPECT_EQ(exitCode, -5);
  EXPECT_NE(Log().find(L"RunProgram returned -5\n"), std::wstring::npos);
  EXPECT_EQ(launcher.polls, 3) << "waited in steps until the end";
}

TEST_F(LaunchTest, TheFirstVisibleWindowOfThePayloadAloneSignals) {
  struct Case {
    int pollsBeforeWindow;
    bool visible;
    bool signalled;
  };
  // A visible window, a hidden one, and none at all. The fake launcher also shows a visible window
  // of process 999 throughout, which must not count as the payload's.
  for (const Case c : {Case{1, true, true}, Case{1, false, false}, Case{-1, true, false}}) {
    launcher.script = testing::ScriptedChild();
    launcher.polls = 0;
    launcher.waitedWithoutLimit = false;
    launcher.script.pollsBeforeWindow = c.pollsBeforeWindow;
    launcher.script.windowVisible = c.visible;
    launcher.script.pollsBeforeExit = 5;
    // A manual-reset event stays set until it is reset, so the first case would otherwise answer
    // for the later ones.
    shown->Reset();
    ASSERT_EQ(Run(L"C:\\p.exe", L"x "), kOk);
    // Waiting messages could wake the wait below as input, so they are cleared to let the event
    // decide.
    threading.DrainMessages();
    const std::unique_ptr<platform::IEvent> other = std::move(*threading.CreateManualResetEvent());
    if (c.signalled) {
      EXPECT_EQ(threading.WaitForEventsOrInput(*shown, *other), platform::WakeReason::kFirstEvent);
      EXPECT_TRUE(launcher.waitedWithoutLimit);
      // The window is seen at the first poll. After that there is nothing left to look for, and
      // the launch waits for the end without a limit.
      EXPECT_EQ(launcher.polls, 1);
    } else {
      EXPECT_EQ(launcher.polls, 5) << "polled until the payload ended";
    }
  }
}

TEST_F(LaunchTest, FailuresToStart) {
  launcher.script.startFails = true;
  EXPECT_EQ(Run(L"", L"p "), kInvalidArg);
  // An empty program path still gets its quotes, then the space, then the parameters as given.
  EXPECT_EQ(launcher.started, std::vector<std::wstring>{L"\"\" p "});
  // A failed start sets the code to 0 and does not leave the caller's 77 standing.
  EXPECT_EQ(exitCode, 0);
  EXPECT_NE(Log().find(L"Run Program returned error\nSystem error 0x00000002\n"), std::wstring::npos)
      << testing::Narrow(Log());

  // This mode refuses to run under WOW64, and the refusal comes before any process is started.
  strings.entries[0] = L"x32Only";
  wow64.wow64 = true;
  launcher.started.clear();
  EXPECT_EQ(Run(L"C:\\p.exe", L""), kAbort);
  EXPECT_TRUE(launcher.started.empty());
  EXPECT_NE(Log().find(L"Run Program, Failed to set processor mode\n"), std::wstring::npos);
}

TEST_F(LaunchTest, AProgramAnotherProgramHoldsIsStartedOnceLetGoOrGivenUpOn) {
  // Two refusals and a success make three starts. The pauses of 100 and 200 leave 9700 of the
  // 10000.
  launcher.script.startsRefusedAsInUse = 2;
  EXPECT_EQ(Run(kWorkspace + L"\\b.exe", L""), kOk);
  EXPECT_EQ(launcher.started.size(), 3u);
  EXPECT_EQ(disk.pauses, (std::vector<std::uint32_t>{100, 200}));
  EXPECT_EQ(inUseWait.left(), 9700u) << "what is left is the removal's";
  const std::wstring waiting = L"Waiting for '" + kWorkspace + L"\\b.exe': in use by another program\n";
  EXPECT_NE(Log().find(waiting), std::wstring::npos) << testing::Narrow(Log());
  EXPECT_EQ(Log().find(waiting), Log().rfind(waiting)) << "logged once";

  // More refusals than the remaining 9700 can outlast. The launch then gives up with 0x20, the
  // sharing violation of the last try.
  launcher.script.startsRefusedAsInUse = 1000;
  EXPECT_EQ(Run(kWorkspace + L"\\b.exe", L""), kInvalidArg);
  EXPECT_EQ(inUseWait.left(), 0u);
  EXPECT_NE(Log().find(L"Run Program returned error\nSystem error 0x00000020\n"), std::wstring::npos);
}

TEST_F(LaunchTest, SwitchingAroundCreationOnlyAndAnUnreadableExitCode) {
  // Under WOW64 this mode switches redirection, which the list of calls must show as one pair.
  strings.entries[0] = L"Any";
  wow64.wow64 = true;
  launcher.script.exitCodeFails = true;
  // The run returns the system's code 6 as it is, and the caller's exit code is set to 0 because
  // none could be read.
  EXPECT_EQ(Run(L"C:\\p.exe", L""), 6);
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(wow64.calls, (std::vector<std::string>{"disable", "revert"}));
  const std::wstring text = Log();
  EXPECT_EQ(text.find(L"Enabling 64Bit spawned processes"), text.rfind(L"Enabling 64Bit spawned processes"));
  EXPECT_NE(text.find(L"Restoring 32Bit spawned processes\n"), std::wstring::npos);
  EXPECT_NE(text.find(L"RunProgram returned 0\nSystem error 0x00000006\n"), std::wstring::npos);
}

TEST_F(LaunchTest, AProcessThatCannotBeWaitedForIsNotWaitedForAgain) {
  launcher.script.waitFails = true;
  // Windows reports 259 for a process that has not ended. Taken as a reason to keep polling, it
  // would make the loop run on without end.
  launcher.script.exitCode = 259;  // still running, as far as the system knows
  EXPECT_EQ(Run(L"C:\\p.exe", L""), ResultFromWin32(6)) << "the run fails with the wait's error";
  // One failed wait ends the polling, yet the exit code is still read and logged afterwards.
  EXPECT_EQ(launcher.polls, 1);
  EXPECT_NE(Log().find(L"Waiting for the program has failed\nSystem error 0x00000006\nRunProgram returned 259\n"),
            std::wstring::npos)
      << testing::Narrow(Log());
}

}  // namespace
}  // namespace varnox::payload
