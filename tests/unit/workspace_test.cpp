// The workspace against fakes: the temporary folder's probe, the
// workspace's name and security, and its removal, held files and folders
// swapped for links included.
#include <gtest/gtest.h>

#include <map>

#include "payload/workspace.h"
#include "payload/workspace_security.h"
#include "tests/unit/fakes.h"
#include "tests/unit/payload_fakes.h"
#include "tests/unit/payload_rigs.h"

namespace varnox::payload {
namespace {

// These tests take a workspace through its life: the temporary folder is probed, a folder named by
// a GUID is made or an existing one checked, payload folders are added, and the tree is removed.
// The steps share state in one Workspace and build on one another, so the probe comes before the
// workspace is asked for. The fake disk holds files, folders, links and holds, and records access
// lists, pauses and removals put off to a restart for the tests to compare. Where links occur, the
// link itself is removed or left, and what it points to must stay as it was.
TEST(GuidTest, RegistryFormat) {
  EXPECT_EQ(FormatGuid(kGuid), L"{12345678-1234-5678-9ABC-DEF012345678}");
  EXPECT_EQ(FormatGuid({}), L"{00000000-0000-0000-0000-000000000000}");
}

// C:\Temp exists, so new is made below it; for a\b the missing parent a is not made either. D:
// shows that a folder being there is not enough: the probe has to create a file in it, with a GUID
// in its name.
TEST_F(PayloadTest, ProbeMakesOneMissingLevelAndNoMore) {
  EXPECT_EQ(workspace.ProbeTempFolder(L"C:\\Temp\\new"), kOk);
  EXPECT_TRUE(disk.IsFolder(L"C:\\Temp\\new"));
  EXPECT_EQ(workspace.ProbeTempFolder(L"C:\\Temp\\a\\b"), kFail);
  EXPECT_FALSE(disk.IsFolder(L"C:\\Temp\\a"));
  disk.unwritableFolders.insert(L"D:");
  EXPECT_EQ(workspace.ProbeTempFolder(L"D:"), kFail);
  EXPECT_NE(Log().find(L"Failed to create temp file 'D:\\{"), std::wstring::npos) << Log();
}

// D:P makes the access list protected, so it inherits nothing from the temporary folder above, and
// OICI hands each entry down to files and subfolders. SY (the system) and BA (administrators) get
// full access, WD (everyone) reading and execution. An unelevated installer gains nothing from the
// BA entry, so its user's SID is added, or it could not write its own payload. For an elevated one
// the user is left out, which keeps the user's other programs from changing the files.
TEST(WorkspaceSecurityTest, OnlyTheSystemAdministratorsAndAnUnelevatedInstallersUserMayWrite) {
  EXPECT_EQ(WorkspaceSecurityDescriptor({true, L"S-1-5-21-7-8-9-1001"}),
            L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FRFX;;;WD)");
  EXPECT_EQ(WorkspaceSecurityDescriptor({false, L"S-1-5-21-7-8-9-1001"}),
            L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FRFX;;;WD)(A;OICI;FA;;;S-1-5-21-7-8-9-1001)");
}

TEST_F(PayloadTest, WorkspaceIsMadeOnceWithItsSecurityInTheSameCall) {
  ASSERT_EQ(workspace.ProbeTempFolder(L"C:\\Temp"), kOk);
  // The probe has already taken a GUID, so the supply is reset for the workspace to be named with
  // kGuid. With only one to give, the second call below returns the same path because the first
  // one's result is kept.
  disk.guids = {kGuid};
  disk.guidsUsed = 0;
  disk.identity = {false, L"S-1-5-21-1-2-3-1001"};
  EXPECT_EQ(workspace.GetWorkspaceFolder(), kWorkspace);
  EXPECT_EQ(workspace.GetWorkspaceFolder(), kWorkspace);
  EXPECT_TRUE(disk.IsFolder(kWorkspace));
  // Exactly one entry: the workspace, with the list for the unelevated user set above.
  EXPECT_EQ(disk.secured, (std::map<std::wstring, std::wstring>{
                              {kWorkspace, WorkspaceSecurityDescriptor({false, L"S-1-5-21-1-2-3-1001"})}}));
  const std::wstring text = Log();
  EXPECT_EQ(text.find(L"Set the temp folder to be"), text.rfind(L"Set the temp folder to be")) << "logged once";
}

class PlantedWorkspaceTest : public PayloadTest {
 protected:
  // Probes first, then switches to the all-zero GUID, so that planted is the very path the next
  // GetWorkspaceFolder will want. A test puts something there before calling it. D:\Precious plays
  // the outside folder that must not be touched.
  PlantedWorkspaceTest() {
    workspace.ProbeTempFolder(L"C:\\Temp");
    workspace.SetZeroGuid();
    disk.folders.insert(L"D:\\Precious");
    disk.files[L"D:\\Precious\\keep.txt"] = "mine";
  }
  const std::wstring planted = testing::kZeroGuidWorkspace;
};

TEST_F(PlantedWorkspaceTest, AWorkspaceThatIsALinkIsRefusedAndLeftAlone) {
  disk.folders.insert(planted);
  disk.folderLinks[planted] = L"D:\\Precious";
  EXPECT_EQ(workspace.GetWorkspaceFolder(), L"");
  // The empty path is the refusal, and it holds for later calls too.
  EXPECT_EQ(workspace.GetWorkspaceFolder(), L"") << "refused for good";
  EXPECT_NE(Log().find(L"Existing workspace '" + planted + L"' is a link or not a folder: refused\n"),
            std::wstring::npos);
  EXPECT_TRUE(disk.folderLinks.count(planted));
  EXPECT_TRUE(disk.secured.empty());
  // After a refusal there is no workspace to remove, and the planted path must not be taken for
  // one.
  workspace.RemoveWorkspace({}, inUseWait, removalTime);
  EXPECT_EQ(disk.files.at(L"D:\\Precious\\keep.txt"), "mine");
}

TEST_F(PlantedWorkspaceTest, AnExistingFolderLosesItsLinksAndGetsTheProtectedAccessList) {
  disk.folders.insert(planted);
  disk.folders.insert(planted + L"\\sub");
  disk.files[planted + L"\\old.txt"] = "left by an earlier run";
  // One link lies directly in the folder and one a level down, so the search for links has to go
  // into subfolders. The ordinary file old.txt is kept.
  for (const std::wstring& link : {planted + L"\\link", planted + L"\\sub\\deeper"}) {
    disk.folders.insert(link);
    disk.folderLinks[link] = L"D:\\Precious";
  }
  EXPECT_EQ(workspace.GetWorkspaceFolder(), planted);
  EXPECT_TRUE(disk.folderLinks.empty());
  EXPECT_EQ(disk.secured.at(planted), WorkspaceSecurityDescriptor(disk.identity));
  EXPECT_TRUE(disk.files.count(planted + L"\\old.txt"));
  EXPECT_NE(Log().find(L"Existing workspace '" + planted + L"' made safe\n"), std::wstring::npos);
}

TEST_F(PlantedWorkspaceTest, ALinkThatCannotBeRemovedRefusesTheWorkspace) {
  disk.folders.insert(planted);
  disk.folders.insert(planted + L"\\link");
  disk.folderLinks[planted + L"\\link"] = L"D:\\Precious";
  // The fake lets this removal fail with error 5, access denied. One link that stays is enough to
  // refuse the whole workspace, since a payload path could lead through it to D:\Precious.
  disk.linksThatStay.insert(planted + L"\\link");
  EXPECT_EQ(workspace.GetWorkspaceFolder(), L"");
  EXPECT_NE(Log().find(L"Failed to remove link '" + planted + L"\\link': workspace refused\nSystem error 0x00000005\n"),
            std::wstring::npos)
      << testing::Narrow(Log());
}

// The file is neither replaced nor deleted to make room: its text is the same afterwards.
TEST_F(PlantedWorkspaceTest, AFileUnderThePredictableNameRefusesTheWorkspace) {
  disk.files[planted] = "not a folder";
  EXPECT_EQ(workspace.GetWorkspaceFolder(), L"");
  EXPECT_EQ(disk.files.at(planted), "not a folder");
}

// The access list depends on whether the installer is elevated and on who its user is, so without
// an identity no folder is made. The probe does not need one and still succeeds.
TEST_F(PayloadTest, WithoutItsOwnIdentityTheInstallerMakesNoWorkspace) {
  disk.identityFails = true;
  ASSERT_EQ(workspace.ProbeTempFolder(L"C:\\Temp"), kOk);
  EXPECT_EQ(workspace.GetWorkspaceFolder(), L"");
  EXPECT_NE(Log().find(L"Failed to read the installer's own identity\nSystem error 0x00000520\n"), std::wstring::npos);
}

TEST_F(PayloadTest, PayloadFoldersAreMadeLevelByLevelAndNeverThroughALink) {
  ASSERT_EQ(workspace.ProbeTempFolder(L"C:\\Temp"), kOk);
  const std::wstring root = workspace.GetWorkspaceFolder();
  CResource deep;
  // The part before the last backslash gives the folders to make, a and then a\b; c.txt is the
  // file's own name.
  deep.m_strFileName = L"a\\b\\c.txt";
  EXPECT_EQ(workspace.MakeFoldersFor(deep), kOk);
  EXPECT_TRUE(disk.IsFolder(root + L"\\a\\b"));

  // The link is caught at whichever level it stands: y is not made below x, and a file that would
  // itself be x is refused as well.
  disk.folders.insert(root + L"\\x");
  disk.folderLinks[root + L"\\x"] = L"D:\\Elsewhere";
  CResource throughLink;
  throughLink.m_strFileName = L"x\\y\\z.txt";
  EXPECT_EQ(workspace.MakeFoldersFor(throughLink), kFail);
  EXPECT_FALSE(disk.IsFolder(root + L"\\x\\y"));
  CResource isLink;
  isLink.m_strFileName = L"x";
  EXPECT_EQ(workspace.MakeFoldersFor(isLink), kFail);
  EXPECT_NE(Log().find(L"Refusing to write through '" + root + L"\\x'\n"), std::wstring::npos);

  // A plain file where a folder is needed stops the walk too.
  disk.files[root + L"\\f"] = "a file";
  CResource underFile;
  underFile.m_strFileName = L"f\\g.txt";
  EXPECT_EQ(workspace.MakeFoldersFor(underFile), kFail);
}

TEST_F(PayloadTest, WorkspaceNamesForZeroGuidAndForNoGuid) {
  ASSERT_EQ(workspace.ProbeTempFolder(L"C:\\Temp"), kOk);
  workspace.SetZeroGuid();
  EXPECT_EQ(workspace.GetWorkspaceFolder(), L"C:\\Temp\\{00000000-0000-0000-0000-000000000000}");
  EXPECT_EQ(Log().find(L"Set GUID in folder name"), std::wstring::npos);

  // Without a fresh GUID neither the probe nor the workspace takes a name
  // that another installer could take too.
  Workspace other(disk, log);
  // The second workspace shares the disk and the log but has not been given SetZeroGuid, so it
  // needs a real GUID, and the supply is now empty. Both the probe and the workspace must fail
  // rather than settle for a fixed name.
  disk.guids.clear();
  disk.guidsUsed = 0;
  EXPECT_EQ(other.ProbeTempFolder(L"C:\\Temp"), kFail);
  EXPECT_NE(Log().find(L"Failed to create a GUID for the temp file\nSystem error 0x80004005\n"), std::wstring::npos)
      << testing::Narrow(Log());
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
  // The fake holds a folder link in two places, as a folder and with its target, because a listing
  // shows such a link as a folder.
  disk.folders.insert(root + L"\\link");
  disk.folderLinks[root + L"\\link"] = L"D:\\Precious";

  ResourceList catalogue;
  workspace.RemoveWorkspace(catalogue, inUseWait, removalTime);
  EXPECT_FALSE(disk.IsFolder(root));
  EXPECT_EQ(disk.files.count(L"D:\\Precious\\keep.txt"), 1u);
  // Windows does not remove a directory that is a process's current one, so the installer has to
  // step out of the workspace.
  EXPECT_EQ(disk.currentDirectory, L"\\");
  const std::wstring text = Log();
  const auto sub = text.find(L"Deletion subfolder Folder of '" + root + L"\\sub'");
  const auto subFile = text.find(L"Deletion file '" + root + L"\\sub\\b.txt'");
  const auto subRemoved = text.find(L"Remove Folder '" + root + L"\\sub'");
  // The closing quote matters: without it the search would stop at the line for root\sub, which
  // comes earlier.
  const auto rootRemoved = text.find(L"Remove Folder '" + root + L"'");
  // A folder can go only when it is empty, hence the order: subfolder entered, its file deleted,
  // subfolder removed, root removed.
  EXPECT_LT(sub, subFile);
  EXPECT_LT(subFile, subRemoved);
  EXPECT_LT(subRemoved, rootRemoved);
  EXPECT_NE(text.find(L"Deletion link '" + root + L"\\link'"), std::wstring::npos);
}

// A payload may leave folders nested a thousand deep: each entry is looked
// up once, in the folder already held, never again by its path from the
// workspace, so the work grows with the entries and not with their depth.
TEST_F(PayloadTest, RemovalLooksUpEachEntryOnceHoweverDeepTheTree) {
  ASSERT_EQ(workspace.ProbeTempFolder(L"C:\\Temp"), kOk);
  std::wstring folder = workspace.GetWorkspaceFolder();
  constexpr std::size_t kDepth = 1000;
  for (std::size_t level = 0; level < kDepth; ++level) {
    folder += L"\\c";
    disk.folders.insert(folder);
  }
  disk.files[folder + L"\\bottom.txt"] = "x";
  // Reset after the setup, so only the removal is counted. Looking up each folder by its whole
  // path would take 1 + 2 + ... + 1000 = 500500 names, far over the 10000 allowed, while ten names
  // a folder leave room for the fixed work on each.
  disk.namesLookedUp = 0;
  workspace.RemoveWorkspace({}, inUseWait, removalTime);
  EXPECT_FALSE(disk.IsFolder(kWorkspace));
  EXPECT_LE(disk.namesLookedUp, 10 * kDepth) << "names looked up for " << kDepth << " folders";
}

// Each deletion takes a second by the system's clock, which wraps in the
// middle: at the time limit the removal stops, and the workspace is left
// behind with what is still in it, never handed over for a restart.
TEST_F(PayloadTest, RemovalStopsAtItsTimeLimitAndLeavesTheRestBehind) {
  ASSERT_EQ(workspace.ProbeTempFolder(L"C:\\Temp"), kOk);
  const std::wstring root = workspace.GetWorkspaceFolder();
  for (int i = 0; i < 100; ++i) disk.files[root + L"\\f" + std::to_wstring(1000 + i)] = "x";
  // Twenty deletions take the count to 0xFFFFFFFF and the next one wraps it to 999. Elapsed time
  // therefore has to be the unsigned difference from the start; comparing the count with a stored
  // end time would go wrong at the wrap.
  clock.tickCount = 0xFFFFFFFFu - 20000;
  std::size_t removals = 0;
  disk.beforeRemoval = [&](const std::wstring&) {
    ++removals;
    clock.tickCount += 1000;
  };
  workspace.RemoveWorkspace({}, inUseWait, {clock, 60000});
  // The sixtieth deletion brings the elapsed time to 60000 and none starts after it, which leaves
  // 100 - 60 = 40 files.
  EXPECT_EQ(removals, 60u) << "a deletion a second for 60 s";
  EXPECT_EQ(disk.files.size(), 40u);
  EXPECT_TRUE(disk.IsFolder(root));
  EXPECT_TRUE(Log().ends_with(L"Left behind '" + root + L"'\n")) << testing::Narrow(Log());
  EXPECT_TRUE(disk.removedAtRestart.empty());
  // The time limit is separate from the wait for files in use, so no pause is taken here.
  EXPECT_TRUE(disk.pauses.empty());
}

// Wine lists a link to a file as a plain file, and deleting it deletes its
// target: it is left, logged, never handed over for a restart, and what it
// points to is never touched.
TEST_F(PayloadTest, ALinkToAFileThatCannotBeRemovedItselfIsLeftBehindWithItsTargetUntouched) {
  ASSERT_EQ(workspace.ProbeTempFolder(L"C:\\Temp"), kOk);
  const std::wstring root = workspace.GetWorkspaceFolder();
  disk.folders.insert(L"D:\\Precious");
  disk.files[L"D:\\Precious\\keep.txt"] = "mine";
  disk.files[root + L"\\a.txt"] = "a";
  disk.fileLinks[root + L"\\setup.exe"] = L"D:\\Precious\\keep.txt";  // in place of a payload file
  ResourceList catalogue;
  auto& resource = catalogue.emplace_back(std::make_unique<CResource>());
  resource->m_strFileName = L"setup.exe";
  // Puts the resource at root\setup.exe, the path where the link stands, so the link also carries
  // the name of a catalogued file.
  workspace.SetTargetPath(*resource);
  workspace.RemoveWorkspace(catalogue, inUseWait, removalTime);
  EXPECT_EQ(disk.files.count(L"D:\\Precious\\keep.txt"), 1u);
  EXPECT_FALSE(disk.files.count(root + L"\\a.txt"));
  // A removal at restart would follow the link; its folder may go then.
  EXPECT_EQ(disk.removedAtRestart, std::vector<std::wstring>{root});
  EXPECT_NE(Log().find(L"Left behind '" + root + L"\\setup.exe'\n"), std::wstring::npos) << testing::Narrow(Log());
  EXPECT_EQ(Log().find(L"Waiting for"), std::wstring::npos);
}

// The removal does not clear the read-only flag to get its way: the file stays, and the folder, no
// longer empty, stays with it.
TEST_F(PayloadTest, AReadOnlyFileStaysAndKeepsItsFolder) {
  ASSERT_EQ(workspace.ProbeTempFolder(L"C:\\Temp"), kOk);
  const std::wstring root = workspace.GetWorkspaceFolder();
  disk.files[root + L"\\ro.txt"] = "x";
  disk.readOnly.insert(root + L"\\ro.txt");
  workspace.RemoveWorkspace({}, inUseWait, removalTime);
  EXPECT_TRUE(disk.files.count(root + L"\\ro.txt"));
  EXPECT_TRUE(disk.IsFolder(root));
}

// Files another program holds when the workspace goes: a virus scanner
// reading them, a process the payload left running.
class HeldFileRemovalTest : public PayloadTest {
 protected:
  // Leaves a finished workspace with one file at the top and one in a subfolder; each test then
  // decides what is held.
  HeldFileRemovalTest() {
    workspace.ProbeTempFolder(L"C:\\Temp");
    workspace.GetWorkspaceFolder();
    disk.files[kWorkspace + L"\\a.dll"] = "a";
    disk.folders.insert(kWorkspace + L"\\sub");
    disk.files[kWorkspace + L"\\sub\\b.dll"] = "b";
  }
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
  // Held until 1500 ms of waiting have passed. The pauses double from 100, and 100 + 200 + 400 +
  // 800 = 1500, so the try after the fourth succeeds.
  disk.heldUntil[held] = 1500;
  workspace.RemoveWorkspace({}, inUseWait, removalTime);
  EXPECT_FALSE(disk.IsFolder(kWorkspace)) << testing::Narrow(Log());
  EXPECT_EQ(disk.pauses, (std::vector<std::uint32_t>{100, 200, 400, 800}));
  EXPECT_EQ(Count(L"Waiting for '" + held + L"': in use by another program\n"), 1u) << testing::Narrow(Log());
  EXPECT_EQ(Count(L"Waiting for"), 1u) << "the folders that hold it wait silently";
  EXPECT_TRUE(disk.removedAtRestart.empty());
  EXPECT_EQ(Log().find(L"Left behind"), std::wstring::npos);
}

TEST_F(HeldFileRemovalTest, AFolderAnotherProgramHoldsIsWaitedForToo) {
  // A pause of 100 is too short, and with the next one of 200 the total of 300 is past 250.
  disk.heldUntil[sub] = 250;
  workspace.RemoveWorkspace({}, inUseWait, removalTime);
  EXPECT_FALSE(disk.IsFolder(kWorkspace)) << testing::Narrow(Log());
  EXPECT_EQ(Waited(), 300u);
  EXPECT_EQ(Count(L"Waiting for '" + sub + L"': in use by another program\n"), 1u) << testing::Narrow(Log());
}

TEST_F(HeldFileRemovalTest, WhatOutlastsTheBudgetGoesAtRestartFilesFirstOrIsLeftBehind) {
  struct Case {
    const char* what;
    // Putting a removal off to a restart takes administrator rights, so an unelevated installer
    // leaves the rest behind. Being elevated is needed but not sufficient, as the row with the
    // user's own temporary folder shows.
    bool elevated;
    std::uint32_t budget;  // what the start of the program left
    // The order is part of the expectation: the system works through its list from the start and
    // removes a folder only if it is empty by then, so the file comes before sub, and sub before
    // the workspace.
    std::vector<std::wstring> atRestart;
    std::vector<std::wstring> lines;
    // The user's unelevated programs may rename what is in the temporary
    // folder: a link put there would take a removal at restart elsewhere.
    bool userOwnsTemp = false;
  };
  const std::wstring ws = kWorkspace;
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
    // Each row gets a rig of its own, because a removal uses up the disk's contents and adds to
    // the log.
    PayloadRig t;
    t.workspace.ProbeTempFolder(L"C:\\Temp");
    t.workspace.GetWorkspaceFolder();
    t.disk.files[held] = "b";
    t.disk.files[ws + L"\\a.dll"] = "a";
    t.disk.folders.insert(sub);
    t.disk.heldUntil[held] = 60000;
    t.disk.identity.elevated = c.elevated;
    if (c.userOwnsTemp) {
      // Makes the user the owner of C:\Temp with an entry of their own in its access list, which
      // must turn removal at restart off even for an elevated run.
      t.disk.folderAccess[L"C:\\Temp"] = {L"S-1-5-21-1-2-3-1001", {{L"S-1-5-21-1-2-3-1001", 0x1F01FF}}};
    }
    toolkit::RetryBudget budget(c.budget);
    t.workspace.RemoveWorkspace({}, budget, t.removalTime);
    std::uint64_t waited = 0;
    for (const std::uint32_t pause : t.disk.pauses) waited += pause;
    // Doubling pauses would sum to 6300 and then 12700, so to spend exactly 10000 one must be cut
    // to what is left. A budget of 0 allows no pause, yet the removal at restart still follows.
    EXPECT_EQ(waited, c.budget) << "the whole budget and no more";
    EXPECT_EQ(t.disk.removedAtRestart, c.atRestart);
    EXPECT_FALSE(t.disk.files.count(ws + L"\\a.dll")) << "the rest goes at once";
    for (const std::wstring& line : c.lines) EXPECT_NE(t.Log().find(line), std::wstring::npos) << testing::Narrow(line);
    EXPECT_EQ(t.Log().find(L"Waiting for") == std::wstring::npos, c.budget == 0) << testing::Narrow(t.Log());
  }
}

TEST_F(HeldFileRemovalTest, AReadOnlyFileOrALinkIsNoHoldAndIsNotWaitedFor) {
  // The file is read-only here, not in use: waiting would not help, so it goes on the list for the
  // restart without a pause.
  disk.readOnly.insert(held);
  disk.folders.insert(kWorkspace + L"\\link");
  disk.folderLinks[kWorkspace + L"\\link"] = L"D:\\Precious";
  disk.linksThatStay.insert(kWorkspace + L"\\link");
  workspace.RemoveWorkspace({}, inUseWait, removalTime);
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
    t.disk.heldUntil[held] = 1000;
    t.disk.folders.insert(L"D:\\Precious");
    // The names match the workspace's own: a.dll and sub for a swapped workspace, b.dll for a
    // swapped sub. A removal that went by path would hit them, since kWorkspace\a.dll would then
    // lead to D:\Precious\a.dll.
    const std::map<std::wstring, std::string> precious = {
        {L"D:\\Precious\\a.dll", "mine"}, {L"D:\\Precious\\b.dll", "mine"}, {L"D:\\Precious\\sub", "mine"}};
    for (const auto& [path, content] : precious) t.disk.files[path] = content;
    t.disk.duringPause = [&t, &c] {
      // This can run at more than one pause, and after the call by hand below. Swapping again
      // would move the link that was just planted and not the folder.
      if (t.disk.folderLinks.count(c.swapped)) return;
      t.disk.MoveFolder(c.swapped, c.swapped + L".moved");
      t.disk.folders.insert(c.swapped);
      t.disk.folderLinks[c.swapped] = L"D:\\Precious";
    };
    ResourceList catalogue;
    for (const wchar_t* name : {L"sub\\b.dll", L"a.dll"}) {
      auto& resource = catalogue.emplace_back(std::make_unique<CResource>());
      resource->m_strFileName = name;
      // The target path is set before the swap, so by the time of the removal the same path can
      // lead somewhere else.
      t.workspace.SetTargetPath(*resource);
    }
    // These rows need the swap finished before the removal starts, so it is done by hand; the
    // others leave it to the first pause for the held file.
    if (!c.whileWaiting) t.disk.duringPause();
    t.workspace.RemoveWorkspace(catalogue, t.inUseWait, t.removalTime);
    for (const auto& [path, content] : precious) {
      // A deleted file compares as "gone", so the failure names the path and shows the log, where
      // at alone would throw.
      EXPECT_EQ(t.disk.files.count(path) ? t.disk.files.at(path) : "gone", content)
          << testing::Narrow(path) << "\n" << testing::Narrow(t.Log());
    }
    EXPECT_TRUE(t.disk.IsFolder(L"D:\\Precious"));
    // A swapped workspace is refused as a whole, with a line in the log. A swapped folder inside
    // is one more entry of a workspace still held, so there the link itself is deleted.
    if (c.swapped == kWorkspace) {
      EXPECT_NE(t.Log().find(L"Refusing to remove through '" + c.swapped + L"'"), std::wstring::npos)
          << testing::Narrow(t.Log());
    } else {
      EXPECT_FALSE(t.disk.folderLinks.count(c.swapped)) << "a link inside goes itself";
    }
    EXPECT_TRUE(t.disk.removedAtRestart.empty()) << "nothing through the link at restart either";
  }
}

}  // namespace
}  // namespace varnox::payload
