// Extraction against fakes: the catalogue, the names the manifest may
// give, the files written, the information block, and the system's codes
// in the log when a call fails.
#include <gtest/gtest.h>

#include <functional>

#include "payload/extraction.h"
#include "tests/unit/fakes.h"
#include "tests/unit/payload_fakes.h"
#include "tests/unit/payload_rigs.h"

namespace varnox::payload {
namespace {

// Payload resources are extracted from fakes into a workspace on a fake disk, and the tests
// compare the files, the catalogue, the chosen program and the log. Resource 101 is the manifest,
// with id, name and size for each file separated by asterisks; Extract() reads it first and then
// writes the files from the highest id down. The catalogue it fills is what RemoveWorkspace later
// works from, so removal follows extraction on the same rig. The log keeps growing within a test,
// while the catalogue and disk are cleared by hand where a test extracts again. Most expected log
// texts span several lines, which fixes the order of the lines as well as their wording.
class ExtractionTest : public ::testing::Test, protected ExtractionRig {};

TEST_F(ExtractionTest, NamesWritesAndPicksTheProgram) {
  ASSERT_EQ(Extract(), kOk) << Log();
  EXPECT_EQ(disk.files.at(kWorkspace + L"\\a.dll"), "AAA");
  EXPECT_EQ(disk.files.at(kWorkspace + L"\\b.exe"), "BBBB");
  EXPECT_EQ(disk.files.at(kWorkspace + L"\\sub\\c.txt"), "");
  EXPECT_EQ(program, kWorkspace + L"\\b.exe");
  const std::wstring text = Log();
  // The log writes ids in hexadecimal: 65 and 66 are resources 101 and 102. Enumeration goes
  // upwards, although extraction goes down.
  EXPECT_NE(text.find(L"Enumerate Resources TOOLKIT 65\nEnumerate Resources TOOLKIT 66\n"), std::wstring::npos);
  EXPECT_LT(text.find(L"Extract File sub\\c.txt 0"), text.find(L"Extract File a.dll 0")) << "descending ids";
  // Three files and the manifest. The highest id, 104, is at the front, and the manifest, 101, is
  // at the back.
  ASSERT_EQ(catalogue.size(), 4u);
  EXPECT_EQ(catalogue.front()->m_dwID, 104u);
  EXPECT_TRUE(catalogue.back()->m_strFileName.empty()) << "the manifest is not named";
}

TEST_F(ExtractionTest, TheLowestProgramIdWins) {
  // The second name contains ".exe" as well, so both could pass for the program; the lower id,
  // 107, has to prevail even though 108 is written before it.
  resources.toolkit = {{101, "107*app.exe*1*108*app.exe.config*1"}, {107, "x"}, {108, "y"}};
  ASSERT_EQ(Extract(), kOk);
  EXPECT_EQ(program, kWorkspace + L"\\app.exe");
}

TEST_F(ExtractionTest, ASizeThatDiffersStopsAtThatFile) {
  // The manifest gives b.exe five bytes while its resource holds four. The walk goes 104, 103,
  // 102, so c.txt is already written, b.exe fails and a.dll is not reached.
  resources.toolkit[101] = "102*a.dll*3*103*b.exe*5*104*c.txt*0";
  EXPECT_EQ(Extract(), kCorruptFile);
  EXPECT_EQ(disk.files.at(kWorkspace + L"\\b.exe"), "BBBB");  // written in full
  EXPECT_FALSE(disk.files.count(kWorkspace + L"\\a.dll"));   // lower ids never
  EXPECT_NE(Log().find(kWorkspace + L"\\b.exe Write file has failed\n"), std::wstring::npos);
}

TEST_F(ExtractionTest, ManifestsThatCouldLeaveTheWorkspaceAreRefusedBeforeWriting) {
  // The names try a parent folder, a drive, a network share and a stream; the last manifest breaks
  // off before the size of 103. The first record of the first manifest is valid, yet nothing may
  // be written, so the whole manifest has to be judged before the first file.
  for (const char* manifest : {"102*a.dll*3*103*..\\..\\evil.exe*4", "102*C:\\Windows\\a.dll*3",
                               "102*\\\\server\\share\\a*3", "102*a.dll:stream*3", "102*a.dll*3*103*b.exe"}) {
    resources.toolkit[101] = manifest;
    catalogue.clear();
    // A file left from an earlier round would spoil the test for an empty disk.
    disk.files.clear();
    EXPECT_EQ(Extract(), kFail) << manifest;
    EXPECT_TRUE(disk.files.empty()) << manifest;
  }
  // This line comes from the first manifest in the loop; it is still found because the log is not
  // cleared between rounds.
  EXPECT_NE(Log().find(L"Invalid file name in manifest record 103 '..\\..\\evil.exe'\n"), std::wstring::npos);
}

// What extraction may write, removal must reach: one limit for both,
// applied when the manifest is read.
TEST_F(ExtractionTest, EveryFileExtractionWritesIsRemovedAgain) {
  // The finished name has exactly kMaxPayloadNameLength characters: "d\" adds two, substr(2) drops
  // two, and ".txt" adds the four left out here. The subfolder makes removal deal with a folder
  // inside the workspace too.
  const std::wstring longest(payload::kMaxPayloadNameLength - 4, L'n');
  const std::wstring name = std::wstring(L"d\\") + longest.substr(2) + L".txt";
  resources.toolkit = {{101, "102*" + std::string(name.begin(), name.end()) + "*3"}, {102, "AAA"}};
  ASSERT_EQ(Extract(), kOk) << testing::Narrow(Log());
  EXPECT_TRUE(disk.files.count(kWorkspace + L"\\" + name));
  // Removal needs the catalogue that Extract() has just filled.
  workspace.RemoveWorkspace(catalogue, inUseWait, removalTime);
  EXPECT_FALSE(disk.IsFolder(kWorkspace)) << testing::Narrow(Log());
  EXPECT_TRUE(disk.files.empty());
}

TEST_F(ExtractionTest, ANameTooLongForThisWorkspaceRefusesTheManifest) {
  // The temporary folder has 153 characters. With a separator, a 38-character GUID in braces,
  // another separator and the 100-character name, the path comes to 293, beyond the 260 of
  // Windows' MAX_PATH.
  const std::wstring deepTemp = L"C:\\" + std::wstring(150, L't');
  disk.folders.insert(deepTemp);
  Workspace deep(disk, log);
  // The fixture's own workspace lies under a short path, so a second one is probed here, and it
  // must be ready before its extractor is used.
  ASSERT_EQ(deep.ProbeTempFolder(deepTemp), kOk);
  PayloadExtractor deepExtractor{resources, disk, disk, codec, threading, deep, log};
  resources.toolkit = {{101, "102*" + std::string(100, 'n') + "*3"}, {102, "AAA"}};
  EXPECT_EQ(deepExtractor.EnumerateResources(resources.Module(), catalogue, program, progress), kFail);
  EXPECT_NE(Log().find(L"File name too long for the workspace in manifest record 102"), std::wstring::npos);
  EXPECT_TRUE(disk.files.empty());
}

// The executable's file, held open since before its signature was checked,
// is where the payload is read from wherever it lies there; here its bytes
// differ from the mapped image's, to tell which was read.
class ModuleFileExtractionTest : public ExtractionTest {
 protected:
  ModuleFileExtractionTest() {
    // Neighbouring bytes differ (a, h, o, v, c and so on, repeating after 26), so a skipped or
    // repeated stretch shows up unless its length is a multiple of 26. The string already has its
    // full length here, because member initialisers run before the constructor's body.
    for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>('a' + i * 7 % 26);
    resources.toolkit = {{101, "102*large.bin*" + std::to_string(large.size()) + "*103*b.exe*4"},
                         {102, std::string(large.size(), 'm')},
                         {103, "BBBB"}};
    // Four bytes stand before the data, which gives the offset 4 below, and "tail" shows that
    // reading stops at the resource's size. Resource 103 gets no offset and so has to come from
    // memory.
    resources.moduleFile = "MZ.." + large + "tail";
    resources.fileOffsets[102] = 4;
  }
  // More than one buffer's worth, and not a whole number of them.
  std::string large = std::string((std::size_t{5} << 19) + 7, '\0');
};

TEST_F(ModuleFileExtractionTest, FilesComeFromTheModuleFileWhereTheyLieThere) {
  resources.mostBytesPerRead = 300001;  // short reads are read on from where they stopped
  ASSERT_EQ(Extract(), kOk) << Log();
  // Comparing inside EXPECT_TRUE keeps a failure from printing two strings of over 2.5 million
  // characters.
  EXPECT_TRUE(disk.files.at(kWorkspace + L"\\large.bin") == large) << "not the file's bytes";
  EXPECT_EQ(disk.files.at(kWorkspace + L"\\b.exe"), "BBBB") << "not in the file: read from memory";
  // The file has 2621447 bytes, so the integer division gives 8. That is a lower bound, as reads
  // of at most 300001 bytes need at least nine.
  EXPECT_GE(resources.reads, large.size() / 300001);
}

TEST_F(ModuleFileExtractionTest, AFileThatCannotBeReadToItsEndFailsItsExtraction) {
  struct Case {
    const char* what;
    // An offset in the module file: 4 plus 1 MiB lets the first MiB of the payload through before
    // reads fail. UINT64_MAX means that no read fails.
    std::uint64_t readsFailFrom;
    std::size_t fileBytes;
    const wchar_t* logged;
  };
  // The truncating case has to come last, because the shortened module file is not restored. 0x17
  // is the Windows code for a data error (CRC), 0x26 the one for reaching the end of the file.
  for (const Case& c : {Case{"read error", 4 + (std::size_t{1} << 20), SIZE_MAX, L"System error 0x00000017\n"},
                        Case{"file ends early", UINT64_MAX, 4 + 1000, L"System error 0x00000026\n"}}) {
    SCOPED_TRACE(c.what);
    resources.readsFailFrom = c.readsFailFrom;
    // The minimum leaves the file alone when fileBytes is SIZE_MAX, a length resize() could not
    // provide. The second case keeps 1004 bytes, 1000 of them payload.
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
  struct Case {
    const char* what;
    std::function<void(PayloadRig&)> arrange;
    std::wstring expected;
  };
  const std::wstring planted = testing::kZeroGuidWorkspace;
  const Case cases[] = {
      {"a temporary folder that takes no files",
       [](PayloadRig& t) {
         // Placed before the probe, so the probe's own temporary file is what fails. The next case
         // probes first and blocks the same folder afterwards, which moves the failure to making
         // the workspace folder.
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
         t.workspace.ProbeTempFolder(L"C:\\Temp");
         // The GUIDs are taken away only after the probe, which needs one to name its temporary
         // file.
         t.disk.guids.clear();
         t.disk.guidsUsed = 0;
       },
       L"Failed to create a GUID for the workspace folder\nSystem error 0x80004005\n"},
      {"an existing workspace whose access list cannot be set",
       [&planted](PayloadRig& t) {
         t.workspace.ProbeTempFolder(L"C:\\Temp");
         t.workspace.SetZeroGuid();
         // The folder exists before the workspace is asked for, which leads to the path that
         // secures an existing folder instead of making one.
         t.disk.folders.insert(planted);
         t.disk.securityFails = true;
       },
       L"Failed to secure the existing workspace '" + planted + L"'\nSystem error 0x00000005\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PayloadRig t;
    c.arrange(t);
    // The returned folder is ignored, since only the log matters here.
    t.workspace.GetWorkspaceFolder();
    EXPECT_NE(t.Log().find(c.expected), std::wstring::npos) << testing::Narrow(t.Log());
  }
}

TEST(SystemErrorLogTest, EveryFailingCallOfExtractionAndRemovalLeavesItsCodeInTheLog) {
  using Rig = ExtractionRig;
  struct Case {
    const char* what;
    std::function<void(Rig&)> arrange;
    std::function<void(Rig&)> act;
    std::wstring expected;
  };
  const auto extract = [](Rig& t) { t.Extract(); };
  const auto remove = [](Rig& t) {
    t.Extract();
    t.workspace.RemoveWorkspace(t.catalogue, t.inUseWait, t.removalTime);
  };
  const auto holdAFile = [](Rig& t) {
    t.Extract();
    // Planted after extraction and absent from the catalogue. As it is read-only it cannot be
    // deleted, and the workspace folder then cannot be removed because it is not empty; one action
    // thus serves two cases.
    t.disk.files[kWorkspace + L"\\held.txt"] = "x";
    t.disk.readOnly.insert(kWorkspace + L"\\held.txt");
    t.workspace.RemoveWorkspace(t.catalogue, t.inUseWait, t.removalTime);
  };
  // The Windows codes are 0x05 for access denied, 0x70 for a full disk and 0x91 for a folder that
  // is not empty.
  const Case cases[] = {
      {"a file that cannot be created", [](Rig& t) { t.disk.readOnly.insert(kWorkspace + L"\\b.exe"); }, extract,
       kWorkspace + L"\\b.exe Create file has failed\nSystem error 0x00000005\nExtract File b.exe 80004005\n"},
      // The first file, 104, is empty; 103 finds room for two of its bytes.
      {"a disk that fills up", [](Rig& t) { t.disk.bytesFree = 2; }, extract,
       L"Extract File b.exe 80004005\nSystem error 0x00000070\n"},
      {"a folder that cannot be made",
       [](Rig& t) {
         // The workspace has to exist before it is made unwritable; otherwise the failure would
         // come from making it and not from making "sub" inside it. The first file written,
         // sub\c.txt, needs that subfolder.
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
  // A failed lock is logged with code 8, not enough memory, between the line naming the call and
  // the line for the file.
  resources.failing[103] = platform::ResourceStep::kLockFailed;
  EXPECT_EQ(Extract(), kFail);
  EXPECT_NE(Log().find(L"LockResource has failed\nSystem error 0x00000008\nExtract File b.exe 80004005\n"),
            std::wstring::npos)
      << testing::Narrow(Log());

  // With no resource left, enumeration itself fails, and 0x715 is the Windows code for a resource
  // type that was not found. Having resources but no manifest, as further down, counts as success.
  resources.toolkit.clear();
  catalogue.clear();
  EXPECT_EQ(Extract(), kFail);
  EXPECT_NE(Log().find(L"Enumerate Resources has failed\nSystem error 0x00000715\n"), std::wstring::npos);

  resources.toolkit = {{102, "AAA"}};  // no manifest: nothing named, nothing written
  catalogue.clear();
  disk.files.clear();
  // The earlier extractions share this variable, so it is emptied to show that this one picks no
  // program.
  program.clear();
  EXPECT_EQ(Extract(), kOk);
  EXPECT_TRUE(disk.files.empty());
  EXPECT_TRUE(program.empty());
}

TEST_F(ExtractionTest, TheInformationBlockBecomesInfoXml) {
  std::string installer(5000, 'x');
  // The marker MRDC is followed by the seven bytes of text and six zero bytes; neither the marker
  // nor the zeros may reach info.xml.
  installer += "MRDC<info/>" + std::string(6, '\0');
  disk.files[L"C:\\dist\\setup.exe"] = installer;
  extractor.ExtractEmbeddedInfo(L"C:\\dist\\setup.exe");
  EXPECT_EQ(disk.files.at(kWorkspace + L"\\info.xml"), "<info/>");
  EXPECT_NE(Log().find(L"Found embedded information '<info/>'\r\n"), std::wstring::npos);

  // Removed so that the absence of the file after the next call means it was not written again.
  disk.files.erase(kWorkspace + L"\\info.xml");
  disk.files[L"C:\\dist\\plain.exe"] = std::string(5000, 'x');
  extractor.ExtractEmbeddedInfo(L"C:\\dist\\plain.exe");
  EXPECT_FALSE(disk.files.count(kWorkspace + L"\\info.xml"));
  extractor.ExtractEmbeddedInfo(L"C:\\dist\\missing.exe");
  // The 2 is the Windows code for a file that was not found.
  EXPECT_NE(Log().find(L"Failed to open installer file C:\\dist\\missing.exe 2\r\n"), std::wstring::npos);

  // The system's own reason for a file it would not create reaches the log.
  disk.readOnly.insert(kWorkspace + L"\\info.xml");
  extractor.ExtractEmbeddedInfo(L"C:\\dist\\setup.exe");
  EXPECT_NE(Log().find(L"Failed to create temp file " + kWorkspace + L"\\info.xml 5\r\n"), std::wstring::npos)
      << Log();

  // A file whose end cannot be read says why.
  disk.readOnly.clear();
  disk.files.erase(kWorkspace + L"\\info.xml");
  // From here the installer's end cannot be read, which the log reports as 0x17. It has to be
  // undone before the last step, or that step would stop at reading and never come to write.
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

}  // namespace
}  // namespace varnox::payload
