// varnox-pack run as its own process on installers larger than the memory
// it may use: every command that reads an installer streams it, whatever
// its size, and holds at most 64 MB; a compressed build holds its coders'
// tables and not the files it packs.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/unit/pe_fixture.h"

namespace varnox::pack {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kMostBytes = 64u << 20;

struct Measured {
  int status = -1;
  std::uint64_t peakBytes = 0;  // the largest resident set the process had
};

// The test process's own resident set: a forked child starts with it.
std::uint64_t OwnResidentBytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmRSS:")) return std::stoull(line.substr(6)) << 10;
  }
  return 0;
}

Measured RunPacker(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), VARNOX_PACKER);
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, STDOUT_FILENO);
    execv(argv[0], argv.data());
    _exit(127);
  }
  Measured measured;
  int status = 0;
  rusage usage{};
  if (child > 0 && wait4(child, &status, 0, &usage) == child && WIFEXITED(status)) {
    measured.status = WEXITSTATUS(status);
    measured.peakBytes = static_cast<std::uint64_t>(usage.ru_maxrss) << 10;
  }
  return measured;
}

void WriteNoise(const fs::path& path, std::uint64_t bytes) {
  std::ofstream out(path, std::ios::binary);
  std::vector<std::uint64_t> chunk(1 << 17);
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  for (std::uint64_t written = 0; written < bytes; written += chunk.size() * 8) {
    for (std::uint64_t& word : chunk) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      word = state;
    }
    out.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(chunk.size() * 8));
  }
}

// A sanitizer's shadow memory would be measured with the packer's own.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

TEST(PackMemoryTest, InspectExtractAndManifestStayWithin64MBOnAnInstallerTwiceThatSize) {
  if (kSanitized) GTEST_SKIP() << "a sanitizer's own memory would be measured too";
  if (OwnResidentBytes() > (16u << 20)) {
    GTEST_SKIP() << "this process already holds too much to measure a child by; ctest runs each test alone";
  }
  const fs::path dir = testing::TempDir("PackMemoryTest");
  testing::WritePe(dir / "stub.exe", {});
  fs::create_directories(dir / "payload");
  std::ofstream(dir / "payload" / "setup.exe") << "program";
  // Stored as it is even when compressing: noise does not shrink.
  WriteNoise(dir / "payload" / "noise.bin", 136u << 20);
  std::string text;
  while (text.size() < (4u << 20)) text += "a line of text as a payload holds it, " + std::to_string(text.size()) + "\n";
  std::ofstream(dir / "payload" / "text.txt") << text;

  for (const bool compressed : {false, true}) {
    SCOPED_TRACE(compressed ? "compressed" : "stored");
    const std::string installer = (dir / (compressed ? "packed.exe" : "stored.exe")).string();
    std::vector<std::string> build = {"build", "--stub", (dir / "stub.exe").string(), "-o", installer,
                                      "--payload", (dir / "payload").string(), "--program", "setup.exe"};
    if (compressed) build.insert(build.end(), {"--compress", "lzma", "--block-size", "16"});
    ASSERT_EQ(RunPacker(build).status, 0);
    ASSERT_GT(fs::file_size(installer), 2 * kMostBytes);

    const fs::path extracted = dir / (compressed ? "packed" : "stored");
    const std::vector<std::vector<std::string>> commands = {
        {"inspect", installer},
        {"inspect", "--json", installer},
        {"extract", installer, "-o", extracted.string()},
        // winget's manifest adds a hash of the file, read a piece at a time.
        {"manifest", installer, "--intune"},
    };
    for (const auto& command : commands) {
      const Measured run = RunPacker(command);
      EXPECT_EQ(run.status, 0) << command[0];
      EXPECT_LT(run.peakBytes, kMostBytes) << command[0] << " held " << (run.peakBytes >> 20) << " MB";
    }
    EXPECT_EQ(fs::file_size(extracted / "noise.bin"), 136u << 20);
    EXPECT_TRUE(testing::FileBytes(extracted / "text.txt") ==
                std::vector<std::uint8_t>(text.begin(), text.end()));
    fs::remove_all(extracted);
    fs::remove(installer);
  }
  fs::remove_all(dir);
}

// The most `build --compress lzma` may hold, as the README states it: for
// each coder running at once (one a block, up to one a core), its tables
// for a dictionary of |dictionary| bytes, at most 13.5 times it, and 8 MB;
// and 16 MB for the rest of the packer.
std::uint64_t CompressingBuildBound(std::uint64_t dictionary, std::uint64_t coders) {
  return coders * (dictionary * 27 / 2 + (8u << 20)) + (16u << 20);
}

TEST(PackMemoryTest, ACompressedBuildHoldsItsCodersTablesAndNotTheFilesItPacks) {
  if (kSanitized) GTEST_SKIP() << "a sanitizer's own memory would be measured too";
  if (OwnResidentBytes() > (16u << 20)) {
    GTEST_SKIP() << "this process already holds too much to measure a child by; ctest runs each test alone";
  }
  const fs::path dir = testing::TempDir("PackMemoryTestCompressed");
  testing::WritePe(dir / "stub.exe", {});
  fs::create_directories(dir / "payload");
  std::ofstream(dir / "payload" / "setup.exe") << "program";
  // Zeros code fast and the files are made at once (sparse). Each is larger
  // than the largest dictionary and a block of its own: two coders at once
  // where there are two cores, each with its largest tables.
  constexpr std::uint64_t kFileBytes = 128u << 20;
  for (const char* name : {"zeros.bin", "other.dat"}) {
    std::ofstream(dir / "payload" / name).close();
    fs::resize_file(dir / "payload" / name, kFileBytes);
  }
  const std::string installer = (dir / "packed.exe").string();
  const Measured build = RunPacker({"build", "--stub", (dir / "stub.exe").string(), "-o", installer, "--payload",
                                    (dir / "payload").string(), "--program", "setup.exe", "--compress", "lzma",
                                    "--block-size", "4"});
  ASSERT_EQ(build.status, 0);
  const std::uint64_t coders = std::min<std::uint64_t>(std::max(1u, std::thread::hardware_concurrency()), 2);
  const std::uint64_t bound = CompressingBuildBound(32u << 20, coders);
  // A coder that held its file, its block or its coded stream whole would
  // pass the bound: reading each file whole into its block and coding that
  // into memory held 1177 MB here on two cores, 896 being allowed.
  EXPECT_LT(build.peakBytes, bound) << "held " << (build.peakBytes >> 20) << " MB with " << coders << " coders";
  fs::remove_all(dir);
}

}  // namespace
}  // namespace varnox::pack
