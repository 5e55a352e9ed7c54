#include "app/diagnostic_log.h"

#include <gtest/gtest.h>

#include "tests/unit/fakes.h"

namespace varnox::app {
namespace {

class DiagnosticLogTest : public ::testing::Test {
 protected:
  testing::FakeFileSystem files;
  testing::FakeCodec codec;
  DiagnosticLog log{files, codec};
};

TEST_F(DiagnosticLogTest, TextBeforeTheFileOpensGoesToItsTopInCrLfAnsi) {
  log.LogText(L"first\n");
  log.LogPrintf(L"Started %ld\n", 17);
  EXPECT_TRUE(files.files.empty());
  log.OpenLogFile("C:\\work\\a.log");
  log.LogText(L"caf\u00e9 \u4e2d\n");
  log.CloseLogFile();
  EXPECT_EQ(files.files.at("C:\\work\\a.log"), "first\r\nStarted 17\r\ncaf\xe9 ?\r\n");
  EXPECT_TRUE(log.PendingText().empty());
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
  log.OpenLogFile("C:\\work\\a.log");
  log.LogText(L"one\n");
  log.OpenLogFile("C:\\work\\a.log");
  log.LogText(L"two\n");
  log.CloseLogFile();
  EXPECT_EQ(files.openCount, 1);
  EXPECT_EQ(files.files.at("C:\\work\\a.log"), "one\r\ntwo\r\n");
}

TEST_F(DiagnosticLogTest, ReopeningAppendsAfterTheClosedSpan) {
  log.OpenLogFile("C:\\work\\a.log");
  log.LogText(L"before\n");
  log.CloseLogFile();
  log.LogText(L"while closed\n");  // kept in memory, never written
  log.ReopenLogFile();
  log.LogText(L"after\n");
  log.CloseLogFile();
  EXPECT_EQ(files.files.at("C:\\work\\a.log"), "before\r\nafter\r\n");
}

TEST_F(DiagnosticLogTest, AnotherPathClosesTheFirstAndTruncatesTheSecond) {
  files.files["C:\\work\\b.log"] = "old contents";
  log.OpenLogFile("C:\\work\\a.log");
  log.LogText(L"a\n");
  log.OpenLogFile("C:\\work\\b.log");
  log.LogText(L"b\n");
  log.CloseLogFile();
  EXPECT_EQ(files.files.at("C:\\work\\a.log"), "a\r\n");
  EXPECT_EQ(files.files.at("C:\\work\\b.log"), "b\r\n");
}

TEST_F(DiagnosticLogTest, AFolderThatDoesNotExistLeavesTheLogInMemory) {
  log.LogText(L"kept\n");
  log.OpenLogFile("C:\\missing\\a.log");
  EXPECT_FALSE(log.IsOpen());
  EXPECT_EQ(log.PendingText(), L"kept\n");
}

}  // namespace
}  // namespace varnox::app
