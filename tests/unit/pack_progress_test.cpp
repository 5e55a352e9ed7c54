// The packer's progress on long work: the figures of a progress line, the
// line drawn in place on a terminal (with a clock of the test's own), the
// counts the work adds to, and the real tool under a pseudo-terminal and
// with its standard error in a file.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/unit/packer_run.h"
#include "tests/unit/pe_fixture.h"
#include "tests/unit/sample_bytes.h"
#include "tools/pack/base/text.h"
#include "tools/pack/pe/pe_image.h"
#include "tools/pack/pe/pe_writer.h"
#include "tools/pack/pe/resource_tree.h"
#include "tools/pack/platform/ticker.h"
#include "toolkit/progress_counter.h"
#include "tools/pack/progress/console.h"
#include "tools/pack/progress/progress_meter.h"
#include "tools/pack/progress/progress_reporter.h"
#include "tools/pack/resources/compression.h"
#include "tools/pack/resources/payload_plan.h"

namespace varnox::pack {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::uint64_t kKB = 1 << 10;
constexpr std::uint64_t kMB = 1 << 20;
constexpr std::uint64_t kGB = 1 << 30;

TEST(ProgressMeterTest, SizesAndDurationsReadAsAPersonExpectsAtEveryUnitBoundary) {
  const std::pair<std::uint64_t, const char*> sizes[] = {
      {0, "0 B"},
      {1023, "1023 B"},
      {1024, "1.00 KB"},
      {10234, "9.99 KB"},  // 9.994 KB
      {10235, "10.0 KB"},  // 9.995 KB: two decimals would read 10.00
      {1048524, "1023.9 KB"},
      {1048525, "1.00 MB"},  // 1023.95 KB would read 1024.0 KB
      {kMB, "1.00 MB"},
      {kGB - 1, "1.00 GB"},
      {kGB + kGB / 2, "1.50 GB"},
      {kGB * 1024, "1.00 TB"},
      {kGB * kMB, "1024.0 TB"},  // no unit above
      {std::numeric_limits<std::uint64_t>::max(), "16777216.0 TB"},
  };
  for (const auto& [bytes, text] : sizes) EXPECT_EQ(FormatBytes(bytes), text) << bytes << " bytes";

  const std::pair<std::chrono::seconds, const char*> durations[] = {
      {0s, "0:00"},       {59s, "0:59"},           {60s, "1:00"},          {3599s, "59:59"},
      {3600s, "1:00:00"}, {359999s, "99:59:59"},   {1000000s, "99:59:59"}, {-5s, "0:00"},
  };
  for (const auto& [duration, text] : durations) EXPECT_EQ(FormatDuration(duration), text) << duration.count() << " s";
}

TEST(ProgressMeterTest, ALineTellsHowFarHowFastAndHowLongStillWhatIsKnown) {
  struct Case {
    const char* what;
    std::string line;
    const char* expected;
  };
  const double mbPerSecond = 64.0 * kMB;
  const Case cases[] = {
      {"under way", FormatProgress(512 * kMB, kGB, mbPerSecond), "512.0 MB of 1.00 GB  64.0 MB/s  0:08 left"},
      {"rate not known yet", FormatProgress(0, kGB, 0), "0 B of 1.00 GB"},
      {"time left rounded up", FormatProgress(0, 100, 30), "0 B of 100 B  30 B/s  0:04 left"},
      {"done reaches the total", FormatProgress(kGB, kGB, mbPerSecond), "1.00 GB of 1.00 GB  64.0 MB/s  0:00 left"},
      {"a count past its total", FormatProgress(kGB + 1, kGB, mbPerSecond), "1.00 GB of 1.00 GB  64.0 MB/s  0:00 left"},
      {"hopelessly slow", FormatProgress(1, kGB * 1024, 1), "1 B of 1.00 TB  1 B/s  99:59:59 left"},
      {"finished", FormatFinished(kGB, 16s), "1.00 GB in 0:16  64.0 MB/s"},
      {"finished in no measurable time", FormatFinished(5 * kMB, 0ms), "5.00 MB in 0:00"},
      {"finished with nothing to do", FormatFinished(0, 2s), "0 B in 0:02  0 B/s"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.line, c.expected) << c.what;
}

// A reporter on a stream that stands for the terminal, its clock and
// counters moved by the test.
class ProgressReporterTest : public ::testing::Test {
 protected:
  void At(std::chrono::milliseconds time, std::uint64_t done) {
    now = std::chrono::steady_clock::time_point(time);
    counter.Add(done - counter.Done());
  }

  std::ostringstream terminal;
  Console console{nullptr, nullptr, &terminal};
  std::chrono::steady_clock::time_point now{};
  toolkit::ProgressCounter counter{100 * kMB};
  ProgressReporter reporter{console, "compressing", counter, [this] { return now; }};
};

TEST_F(ProgressReporterTest, DrawsInPlaceFromTheFirstSecondAtMostFourTimesASecondAndEndsWithANewline) {
  At(999ms, 10 * kMB);
  reporter.Redraw();
  EXPECT_EQ(terminal.str(), "");
  At(1000ms, 10 * kMB);
  reporter.Redraw();
  const std::string first = "compressing: 10.0 MB of 100.0 MB  10.0 MB/s  0:09 left";
  EXPECT_EQ(terminal.str(), "\r" + first);
  At(1249ms, 12 * kMB);
  reporter.Redraw();
  EXPECT_EQ(terminal.str(), "\r" + first) << "a quarter of a second between draws";
  At(1250ms, 12 * kMB + kMB / 2);
  reporter.Redraw();
  const std::string second = "compressing: 12.5 MB of 100.0 MB  10.0 MB/s  0:09 left";
  EXPECT_EQ(terminal.str(), "\r" + first + "\r" + second);

  At(10000ms, 100 * kMB);
  reporter.Finish();
  // The shorter last line covers the longer one before it with spaces.
  const std::string last = "compressing: 100.0 MB in 0:10  10.0 MB/s";
  ASSERT_LT(last.size(), second.size());
  EXPECT_EQ(terminal.str(),
            "\r" + first + "\r" + second + "\r" + last + std::string(second.size() - last.size(), ' ') + "\n");

  const std::string ended = terminal.str();
  At(20000ms, 100 * kMB);
  reporter.Redraw();
  reporter.Finish();
  EXPECT_EQ(terminal.str(), ended) << "nothing after the end";
}

TEST_F(ProgressReporterTest, AStepThatEndsWithinASecondOrWhoseSizeIsNotKnownShowsNothing) {
  At(900ms, 50 * kMB);
  reporter.Redraw();
  counter.Begin(0);
  At(5000ms, 50 * kMB);
  reporter.Redraw();
  reporter.Finish();
  EXPECT_EQ(terminal.str(), "");
}

TEST_F(ProgressReporterTest, AFailedStepEndsItsLineAsItStood) {
  At(2000ms, 40 * kMB);
  reporter.Redraw();
  At(2500ms, 45 * kMB);
  reporter.Finish();
  EXPECT_EQ(terminal.str(), "\rcompressing: 40.0 MB of 100.0 MB  20.0 MB/s  0:03 left"
                            "\rcompressing: 45.0 MB of 100.0 MB  18.0 MB/s  0:04 left\n");
}

// Stored files are read far faster than the rest is compressed: the time
// left follows the last seconds, not the average since the start.
TEST_F(ProgressReporterTest, RateAndTimeLeftFollowTheLastFiveSeconds) {
  counter.Begin(300 * kMB);
  for (int quarter = 1; quarter <= 48; ++quarter) {
    const auto time = quarter * 250ms;
    // 100 MB a second for two seconds, then 1 MB a second.
    const std::uint64_t done = time <= 2s ? 100 * kMB * quarter / 4 : 200 * kMB + kMB * (quarter - 8) / 4;
    At(time, done);
    reporter.Redraw();
  }
  const std::string shown = terminal.str();
  EXPECT_EQ(shown.substr(shown.rfind('\r')), "\rcompressing: 210.0 MB of 300.0 MB  1.00 MB/s  1:30 left");
}

// A warning or a note while a progress line stands: the line is ended
// first, the message starts on a line of its own, the next draw starts a new
// line, and nothing is drawn once the step has ended.
TEST_F(ProgressReporterTest, AMessageDuringProgressStartsOnItsOwnLineAndNothingFollowsTheLastLine) {
  std::ostringstream out;
  Console shared{&out, &terminal, &terminal};
  ProgressReporter writing{shared, "writing", counter, [this] { return now; }};
  At(1000ms, 10 * kMB);
  writing.Redraw();
  shared.Warning("--banner b.bmp: no 200 % banner beside it");
  shared.Note("icon sizes: 16, 32");
  At(1250ms, 100 * kMB);
  writing.Redraw();
  At(2000ms, 100 * kMB);
  writing.Finish();
  At(3000ms, 100 * kMB);
  writing.Redraw();
  writing.Finish();
  shared.Warning("after the end");
  const std::string again = "writing: 100.0 MB of 100.0 MB  80.0 MB/s  0:00 left";
  const std::string last = "writing: 100.0 MB in 0:02  50.0 MB/s";
  EXPECT_EQ(terminal.str(),
            "\rwriting: 10.0 MB of 100.0 MB  10.0 MB/s  0:09 left\n"
            "warning: --banner b.bmp: no 200 % banner beside it\n"
            // The note went to standard output, after the line was ended.
            "\r" + again + "\r" + last + std::string(again.size() - last.size(), ' ') + "\n" +
            "warning: after the end\n");
  EXPECT_EQ(out.str(), "icon sizes: 16, 32\n");
}

TEST(ConsoleTest, QuietKeepsResultsAndWarningsVerboseAddsDetails) {
  for (const Verbosity verbosity : {Verbosity::kQuiet, Verbosity::kNormal, Verbosity::kVerbose}) {
    std::ostringstream out, err, terminal;
    Console console(&out, &err, &terminal, verbosity);
    console.Result("result\n");
    console.Note("note");
    console.Detail("detail");
    console.Warning("warned");
    console.DrawProgress("writing: 1 B of 2 B", true);
    const char* expected[] = {"result\n", "result\nnote\n", "result\nnote\ndetail\n"};
    EXPECT_EQ(out.str(), expected[static_cast<int>(verbosity)]);
    EXPECT_EQ(err.str(), "warning: warned\n");
    EXPECT_EQ(terminal.str(), verbosity == Verbosity::kQuiet ? "" : "\rwriting: 1 B of 2 B\n");
  }
}

// The progress thread draws while the work prints warnings: every warning
// comes out whole, at the start of a line, never inside a progress line.
TEST(ConsoleTest, TheProgressThreadNeverWritesWhileALineIsPrinted) {
  std::ostringstream terminal;
  Console console(nullptr, &terminal, &terminal);
  {
    const Ticker ticker(1ms, [&console] { console.DrawProgress("writing: 1.68 GB of 1.68 GB  1.32 GB/s  0:00 left", false); });
    for (int i = 0; i < 2000; ++i) console.Warning("--banner " + std::to_string(i));
  }
  console.DrawProgress("writing: 1.68 GB in 0:01", true);
  const std::string shown = terminal.str();
  std::istringstream lines(shown);
  int warnings = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("warning:") == std::string::npos) continue;
    EXPECT_TRUE(line.starts_with("warning: --banner ")) << line;
    EXPECT_EQ(line.find('\r'), std::string::npos) << line;
    ++warnings;
  }
  EXPECT_EQ(warnings, 2000);
  EXPECT_TRUE(shown.ends_with("\rwriting: 1.68 GB in 0:01" + std::string(24, ' ') + "\n") ||
              shown.ends_with("warning: --banner 1999\n\rwriting: 1.68 GB in 0:01\n"))
      << shown.substr(shown.size() - 120);
}

TEST(TickerTest, TicksOnItsOwnThreadUntilItGoes) {
  std::atomic<int> ticks{0};
  {
    const Ticker ticker(1ms, [&ticks] { ++ticks; });
    for (int waited = 0; ticks < 3 && waited < 5000; ++waited) std::this_thread::sleep_for(1ms);
    EXPECT_GE(ticks, 3);
  }
  const int afterwards = ticks;
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(ticks, afterwards) << "no tick once it has gone";
}

// The counters the progress lines read reach their totals exactly: every
// payload byte once while compressing (the coded ones and the stored ones'
// CRC pass), every byte of the file while writing it.
TEST(ProgressCountTest, CompressingCountsEveryPayloadByteOnceAndWritingEveryByteOfTheFile) {
  const fs::path dir = testing::TempDir("ProgressCountTest");
  fs::create_directories(dir / "payload");
  std::ofstream(dir / "payload" / "setup.exe", std::ios::binary) << testing::Compressible(5000, 0);
  std::ofstream(dir / "payload" / "a.dll", std::ios::binary) << testing::Compressible(1500 * kKB, 1);
  std::ofstream(dir / "payload" / "data.cab", std::ios::binary) << testing::Random(300 * kKB);
  const PayloadPlan plan = PlanPayload(dir / "payload", std::nullopt);
  toolkit::ProgressCounter coded;
  const CompressedPayload compressed = CompressPayload(plan, 1, dir / "out.exe", &coded);
  EXPECT_EQ(compressed.storedIds.size(), 1u);
  EXPECT_EQ(compressed.index.blocks.size(), 2u);
  EXPECT_EQ(coded.Done(), 5000 + 1500 * kKB + 300 * kKB);

  testing::WritePe(dir / "stub.exe", {});
  const PeImage stub(dir / "stub.exe");
  TypeMap resources = ReadResourceTree(stub);
  resources[ResourceKey::Name(u"TOOLKITZ")][ResourceKey::Id(2)][0x409] = compressed.blocks[0];
  toolkit::ProgressCounter written;
  RewriteOptions rewrite;
  rewrite.progress = &written;
  WriteWithResources(stub, resources, dir / "out.exe", rewrite);
  EXPECT_EQ(written.Total(), fs::file_size(dir / "out.exe"));
  EXPECT_EQ(written.Done(), written.Total());
}

// The real tool started with |arguments|, its standard output going
// nowhere and its standard error to |errorOut|.
class ToolRun {
 public:
  ToolRun(std::vector<std::string> arguments, int errorOut) : m_start(std::chrono::steady_clock::now()) {
    arguments.insert(arguments.begin(), VARNOX_PACKER);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    m_child = fork();
    if (m_child == 0) {
      dup2(open("/dev/null", O_WRONLY), STDOUT_FILENO);
      dup2(errorOut, STDERR_FILENO);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(errorOut);
  }

  // Whether the tool has ended (and how, and when); does not wait.
  bool Ended() {
    int status = 0;
    if (m_ended || m_child < 0) return true;
    if (waitpid(m_child, &status, WNOHANG) != m_child) return false;
    m_ended = true;
    m_took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_start);
    m_succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    m_status = status;
    return true;
  }
  // Whether it ended with status 0; told once it has ended.
  bool succeeded() const { return m_succeeded; }
  int status() const { return m_status; }
  void Pause() const { kill(m_child, SIGSTOP); }
  void Resume() const { kill(m_child, SIGCONT); }
  std::chrono::milliseconds took() const { return m_took; }

 private:
  std::chrono::steady_clock::time_point m_start;
  pid_t m_child = -1;
  bool m_ended = false;
  bool m_succeeded = false;
  int m_status = 0;
  std::chrono::milliseconds m_took{};
};

// Lets |runs| have a quarter of the processor, stopped and continued in
// turn, until all have ended, so that a quick machine's build lasts long
// enough to draw; meanwhile reads what |terminal| shows, so that no tool
// waits on a full terminal.
std::string RunSlowly(const std::vector<ToolRun*>& runs, int terminal) {
  fcntl(terminal, F_SETFL, fcntl(terminal, F_GETFL) | O_NONBLOCK);
  std::string shown;
  const auto readShown = [&] {
    char buffer[4096];
    for (ssize_t got; (got = read(terminal, buffer, sizeof buffer)) > 0;) {
      shown.append(buffer, static_cast<std::size_t>(got));
    }
  };
  for (;;) {
    std::this_thread::sleep_for(10ms);
    readShown();
    if (std::all_of(runs.begin(), runs.end(), [](ToolRun* run) { return run->Ended(); })) break;
    for (ToolRun* run : runs) run->Pause();
    std::this_thread::sleep_for(30ms);
    for (ToolRun* run : runs) run->Resume();
  }
  readShown();
  return shown;
}

// A build that takes this tool most of a second to compress (1.25 MB of
// varied text at the coder's slowest), slowed to a few seconds, shown live
// on a terminal and not at all in a log, the two run at once. Where a build
// is still quicker than the first draw could come, there is nothing to see,
// and the test says so instead of passing.
TEST(ProgressOnTerminalTest, TheToolDrawsOnATerminalAndLeavesALogPlain) {
  const fs::path dir = testing::TempDir("ProgressOnTerminalTest");
  fs::create_directories(dir / "payload");
  testing::WritePe(dir / "stub.exe", {});
  std::ofstream(dir / "payload" / "setup.exe", std::ios::binary) << "program";
  std::string text;
  std::uint32_t state = 7;
  while (text.size() < 5 * kMB / 4) {
    state = state * 1664525u + 1013904223u;
    text += std::to_string(state >> 12) + (state % 5 ? " " : "\n");
  }
  std::ofstream(dir / "payload" / "words.txt", std::ios::binary) << text;
  const auto build = [&dir](const std::string& output) {
    return testing::NamedBuild({"build", "--stub", (dir / "stub.exe").string(), "--payload", (dir / "payload").string(),
                                "--compress", "lzma", "-o", (dir / output).string()});
  };

  const fs::path log = dir / "log.txt";
  ToolRun logged(build("logged.exe"), open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
  // A terminal that passes the bytes on as written (no newline turned into
  // a carriage return and a newline).
  const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(grantpt(terminal), 0);
  ASSERT_EQ(unlockpt(terminal), 0);
  const int screen = open(ptsname(terminal), O_RDWR | O_NOCTTY);
  ASSERT_GE(screen, 0);
  termios settings{};
  tcgetattr(screen, &settings);
  cfmakeraw(&settings);
  tcsetattr(screen, TCSANOW, &settings);
  ToolRun shown(build("shown.exe"), screen);
  const std::string drawn = RunSlowly({&logged, &shown}, terminal);
  close(terminal);
  std::ifstream told(log);
  const std::string plain(std::istreambuf_iterator<char>(told), {});
  // What each printed says why it failed.
  EXPECT_TRUE(logged.succeeded()) << "wait status " << logged.status() << ": " << plain;
  EXPECT_TRUE(shown.succeeded()) << "wait status " << shown.status() << ": " << TerminalSafe(drawn);

  constexpr auto kSureToDraw = ProgressReporter::kFirstDraw + 500ms;
  if (logged.took() < kSureToDraw || shown.took() < kSureToDraw) {
    GTEST_SKIP() << "the builds took " << logged.took().count() << " and " << shown.took().count()
                 << " ms: too quick for a progress line";
  }
  EXPECT_EQ(plain, "");
  // Lines drawn over each other, the compressing one first, each ended once.
  ASSERT_TRUE(drawn.starts_with("\rcompressing: ")) << drawn;
  const std::string firstLine = drawn.substr(0, drawn.find('\n') + 1);
  EXPECT_GT(std::count(firstLine.begin(), firstLine.end(), '\r'), 1) << "redrawn while it ran";
  const std::string last = firstLine.substr(firstLine.rfind('\r'));
  EXPECT_TRUE(last.starts_with("\rcompressing: " + FormatBytes(text.size() + 7) + " in 0:")) << last;
  EXPECT_TRUE(last.substr(0, last.find_last_not_of(" \n") + 1).ends_with("B/s")) << last;
  EXPECT_TRUE(drawn.ends_with("\n")) << drawn;
}

}  // namespace
}  // namespace varnox::pack
