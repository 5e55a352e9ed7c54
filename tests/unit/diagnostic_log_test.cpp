/*
 * Checks where logged text goes while a log file is opened, closed, reopened and exchanged for
 * another, against a fake file system whose map holds the contents. Text logged before the first
 * successful open waits in memory and then goes to the top of the file. Once the log is closed,
 * new text stays in memory; reopening appends to the same file, while opening another path starts
 * that one empty. Contents are compared after CloseLogFile.
 */
#include "log/diagnostic_log.h"

#include <gtest/gtest.h>

#include "tests/unit/fakes.h"

namespace varnox::log {
namespace {

class DiagnosticLogTest : public ::testing::Test {
 protected:
  testing::FakeFileSystem files;
  testing::FakeCodec codec;
  // Declared last, so it is built after the two fakes it is given and destroyed before them.
  DiagnosticLog log{files, codec};
};

TEST_F(DiagnosticLogTest, TextBeforeTheFileOpensGoesToItsTopInCrLfAnsi) {
  log.LogText(L"first\n");
  log.LogPrintf(L"Started %ld\n", 17);
  EXPECT_TRUE(files.files.empty());
  log.OpenLogFile(L"C:\\work\\a.log");
  log.LogText(L"caf\u00e9 \u4e2d\n");
  log.CloseLogFile();
  // The e with an accent becomes the single byte E9; the Chinese character has no place in the
  // code page and turns into a question mark.
  EXPECT_EQ(files.files.at(L"C:\\work\\a.log"), "first\r\nStarted 17\r\ncaf\xe9 ?\r\n");
  EXPECT_TRUE(log.PendingText().empty());
}

TEST_F(DiagnosticLogTest, EveryLineEndsInExactlyOneCrLf) {
  log.OpenLogFile(L"C:\\work\\a.log");
  log.LogText(L"plain\n");
  log.LogText(L"worded with its own CR\r\n");
  // A CR that ends one call and the LF that starts the next are one line ending, so no second CR
  // may be added.
  log.LogText(L"split across writes\r");
  log.LogText(L"\n");
  log.LogText(L"two\n\nblank\r\n\r\n");
  log.LogText(L"a lone CR\rstays\n");
  log.CloseLogFile();
  EXPECT_EQ(files.files.at(L"C:\\work\\a.log"),
            "plain\r\nworded with its own CR\r\nsplit across writes\r\ntwo\r\n\r\nblank\r\n\r\n"
            "a lone CR\rstays\r\n");
}

TEST_F(DiagnosticLogTest, WithoutAFileEverythingStaysInMemory) {
  log.LogText(L"a\n");
  log.CloseLogFile();
  log.ReopenLogFile();  // no path was ever given: the open fails
  log.LogText(L"b\n");
  EXPECT_EQ(log.PendingText(), L"a\nb\n");
  EXPECT_TRUE(files.files.empty());
}

TEST_F(DiagnosticLogTest, TheSamePathAgainKeepsTheFileOpenAndUntouched) {
  log.OpenLogFile(L"C:\\work\\a.log");
  log.LogText(L"one\n");
  log.OpenLogFile(L"C:\\work\\a.log");
  log.LogText(L"two\n");
  log.CloseLogFile();
  // A second open would have truncated the file and lost the first line.
  EXPECT_EQ(files.openCount, 1);
  EXPECT_EQ(files.files.at(L"C:\\work\\a.log"), "one\r\ntwo\r\n");
}

TEST_F(DiagnosticLogTest, ReopeningAppendsAfterTheClosedSpan) {
  log.OpenLogFile(L"C:\\work\\a.log");
  log.LogText(L"before\n");
  log.CloseLogFile();
  log.LogText(L"while closed\n");  // kept in memory, never written
  log.ReopenLogFile();
  log.LogText(L"after\n");
  log.CloseLogFile();
  EXPECT_EQ(files.files.at(L"C:\\work\\a.log"), "before\r\nafter\r\n");
}

TEST_F(DiagnosticLogTest, AnotherPathClosesTheFirstAndTruncatesTheSecond) {
  files.files[L"C:\\work\\b.log"] = "old contents";
  log.OpenLogFile(L"C:\\work\\a.log");
  log.LogText(L"a\n");
  log.OpenLogFile(L"C:\\work\\b.log");
  log.LogText(L"b\n");
  log.CloseLogFile();
  EXPECT_EQ(files.files.at(L"C:\\work\\a.log"), "a\r\n");
  EXPECT_EQ(files.files.at(L"C:\\work\\b.log"), "b\r\n");
}

TEST_F(DiagnosticLogTest, AFolderThatDoesNotExistLeavesTheLogInMemory) {
  log.LogText(L"kept\n");
  log.OpenLogFile(L"C:\\missing\\a.log");
  EXPECT_FALSE(log.IsOpen());
  EXPECT_EQ(log.PendingText(), L"kept\n");
}

}  // namespace
}  // namespace varnox::log
