// varnox-pack run as its own process on installers larger than the memory
// it may use: every command that reads an installer streams it, whatever
// its size, and holds at most 64 MB; on small crafted ones that claim more
// than any installer holds, which it refuses by name, at once; and a
// compressed build holds its coders' tables, not the files it packs.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/unit/packer_run.h"
#include "tests/unit/pe_fixture.h"
#include "tools/pack/pe/binary_layout.h"
#include "tools/pack/pe/resource_tree.h"

namespace varnox::pack {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kMaxBytes = 64u << 20;

struct Measured {
  int status = -1;              // -1: it did not exit by itself (killed at its time limit)
  std::uint64_t peakBytes = 0;  // the largest resident set the process had
  double cpuSeconds = 0;
  std::string err;              // what it printed as its error
};

// The test process's own resident set: a forked child starts with it.
std::uint64_t OwnResidentBytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmRSS:")) return std::stoull(line.substr(6)) << 10;
  }
  return 0;
}

// Runs the packer with |arguments|; with |cpuSeconds|, it is killed once it
// has used that much processor time.
Measured RunPacker(std::vector<std::string> arguments, rlim_t cpuSeconds = RLIM_INFINITY) {
  arguments.insert(arguments.begin(), VARNOX_PACKER);
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const fs::path errors = fs::temp_directory_path() / ("varnox-pack-errors-" + std::to_string(getpid()));
  const pid_t child = fork();
  if (child == 0) {
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, STDOUT_FILENO);
    const int told = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(told, STDERR_FILENO);
    const rlimit limit{cpuSeconds, cpuSeconds};
    setrlimit(RLIMIT_CPU, &limit);
    execv(argv[0], argv.data());
    _exit(127);
  }
  Measured measured;
  int status = 0;
  rusage usage{};
  if (child > 0 && wait4(child, &status, 0, &usage) == child) {
    if (WIFEXITED(status)) measured.status = WEXITSTATUS(status);
    measured.peakBytes = static_cast<std::uint64_t>(usage.ru_maxrss) << 10;
    measured.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                          static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  }
  std::ifstream told(errors);
  measured.err.assign(std::istreambuf_iterator<char>(told), {});
  fs::remove(errors);
  return measured;
}

// Runs |make| in a child process: what a fixture costs to build stays out
// of this process, whose resident set each child measured starts with.
void InAChild(const std::function<void()>& make) {
  const pid_t child = fork();
  if (child == 0) {
    make();
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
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
    std::vector<std::string> build = testing::NamedBuild({"build", "--stub", (dir / "stub.exe").string(), "-o",
                                                          installer, "--payload", (dir / "payload").string(),
                                                          "--program", "setup.exe"});
    if (compressed) build.insert(build.end(), {"--compress", "lzma", "--block-size", "16"});
    ASSERT_EQ(RunPacker(build).status, 0);
    ASSERT_GT(fs::file_size(installer), 2 * kMaxBytes);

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
      EXPECT_LT(run.peakBytes, kMaxBytes) << command[0] << " held " << (run.peakBytes >> 20) << " MB";
    }
    EXPECT_EQ(fs::file_size(extracted / "noise.bin"), 136u << 20);
    EXPECT_TRUE(testing::FileBytes(extracted / "text.txt") ==
                std::vector<std::uint8_t>(text.begin(), text.end()));
    fs::remove_all(extracted);
    fs::remove(installer);
  }
  fs::remove_all(dir);
}

using Bytes = std::vector<std::uint8_t>;

// A resource section of one type whose |count| entries are named: each name
// lies at its own place in one run of 16-bit words, the first of them its
// length (60,000 to 65,535), so the names differ and overlap. Each leads to
// an empty language directory.
Bytes LongNames(std::uint32_t count) {
  Bytes out;
  auto header = [&out](std::uint32_t named, std::uint32_t ids) {
    out.resize(out.size() + 12, 0);
    AppendU16(out, static_cast<std::uint16_t>(named));
    AppendU16(out, static_cast<std::uint16_t>(ids));
  };
  constexpr std::uint32_t kSubdirectory = 0x80000000u;
  constexpr std::uint32_t kNamed = 0x80000000u;
  header(0, 1);
  AppendU32(out, 10);
  AppendU32(out, kSubdirectory | 24);
  const std::uint32_t languages = 24 + 16 + 8 * count;
  const std::uint32_t names = languages + 16 * count;
  header(count, 0);
  for (std::uint32_t i = 0; i < count; ++i) {
    AppendU32(out, kNamed | (names + 2 * i));
    AppendU32(out, kSubdirectory | (languages + 16 * i));
  }
  for (std::uint32_t i = 0; i < count; ++i) header(0, 0);
  std::mt19937 random(7);
  for (std::uint32_t i = 0; i < count + 0x10000; ++i) {
    AppendU16(out, static_cast<std::uint16_t>(60000 + random() % 5536));
  }
  return out;
}

// An installer of a program and |manifest| as its manifest, with |more|
// resources besides.
void WriteInstaller(const fs::path& path, const std::string& manifest, const std::function<void(TypeMap&)>& more = {}) {
  testing::PeLayout layout;
  const ResourceKey toolkit = ResourceKey::Name(u"TOOLKIT");
  layout.resources[toolkit][ResourceKey::Id(101)][0x409] =
      ResourceData::FromBytes(Bytes(manifest.begin(), manifest.end()));
  layout.resources[toolkit][ResourceKey::Id(102)][0x409] = ResourceData::FromBytes(Bytes{'p'});
  if (more) more(layout.resources);
  testing::WritePe(path, layout);
}

// String-table blocks 1 to |count|, each of 16 entries.
void AddStringBlocks(TypeMap& resources, std::uint32_t count) {
  for (std::uint32_t number = 1; number <= count; ++number) {
    Bytes block;
    for (int entry = 0; entry < 16; ++entry) {
      AppendU16(block, 2);
      AppendU16(block, static_cast<std::uint16_t>('a' + entry));
      AppendU16(block, 'z');
    }
    resources[ResourceKey::Id(6)][ResourceKey::Id(static_cast<std::uint16_t>(number))][0x409] =
        ResourceData::FromBytes(std::move(block));
  }
}

// Files of a few megabytes that claim more than an installer can hold took
// hundreds of megabytes and minutes: a thousand names of 60,000 characters
// overlapping in 200 KB, a manifest of a million records, 65,535 string
// blocks (whose entries inspect --json then looked up one by one). Each is
// refused by name, or read, in bounded memory and time.
TEST(PackMemoryTest, InstallersClaimingMoreThanAnyHoldsAreRefusedByNameWithinBounds) {
  if (kSanitized) GTEST_SKIP() << "a sanitizer's own memory would be measured too";
  if (OwnResidentBytes() > (16u << 20)) {
    GTEST_SKIP() << "this process already holds too much to measure a child by; ctest runs each test alone";
  }
  const fs::path dir = testing::TempDir("PackMemoryTestCrafted");
  constexpr rlim_t kMaxSeconds = 20;
  using Command = std::vector<std::string>;  // the installer's path follows
  const Command inspect = {"inspect"};
  const Command inspectJson = {"inspect", "--json"};
  // winget's manifest tells whether the installer asks for elevation: a string.
  const Command manifest = {"manifest", "--winget", "--id", "Quelby.Quelby", "--package-version", "1",
                            "--url", "https://quelby.example/setup.exe"};
  const Command extract = {"extract", "-o", (dir / "extracted").string()};
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> write;
    std::vector<Command> commands;  // those that read what is crafted
    int status;
    const char* told;  // in the error, when refused
  };
  const Case cases[] = {
      {"1,000 names of 60,000 characters",
       [](const fs::path& path) {
         testing::PeLayout layout;
         layout.rawResources = LongNames(1000);
         testing::WritePe(path, layout);
       },
       {inspect, inspectJson, manifest, extract}, 1, "has a name of 6"},
      {"a manifest of a million records",
       [](const fs::path& path) {
         std::string records = "102*setup.exe*1";
         for (std::uint32_t id = 1; records.size() < (8u << 20); ++id) records += "*" + std::to_string(id) + "*a*1";
         WriteInstaller(path, records);
       },
       {inspect, inspectJson, manifest, extract}, 1,
       "its payload manifest (resource TOOLKIT 101) holds more than 65535 records"},
      {"a manifest of 20 MB",
       [](const fs::path& path) { WriteInstaller(path, "102*setup.exe*1" + std::string(20u << 20, '*')); },
       {inspect, inspectJson, manifest, extract}, 1,
       "its payload manifest (resource TOOLKIT 101) has 20971535 bytes, more than the 18218730"},
      {"65,535 string-table blocks",
       [](const fs::path& path) {
         WriteInstaller(path, "102*setup.exe*1", [](TypeMap& t) { AddStringBlocks(t, 65535); });
       },
       {inspect, inspectJson, manifest}, 1, "string-table block 4097 holds ids 65536 to 65551"},
      {"4,096 string-table blocks: every id a build sets",
       [](const fs::path& path) {
         WriteInstaller(path, "102*setup.exe*1", [](TypeMap& t) { AddStringBlocks(t, 4096); });
       },
       {inspect, inspectJson, manifest}, 0, nullptr},
      {"a list of replaced pictures of 32 MB",
       [](const fs::path& path) {
         WriteInstaller(path, "102*setup.exe*1", [](TypeMap& t) {
           t[ResourceKey::Name(u"PICTURE")][ResourceKey::Id(130)][0x409] = ResourceData::FromBytes(Bytes{'b'});
           t[ResourceKey::Name(u"VARNOXPACK")][ResourceKey::Name(u"BRANDING")][0x409] =
               ResourceData::FromBytes(Bytes((32u << 20) - 16, 'b'));
         });
       },
       {inspect, inspectJson}, 1, "resource VARNOXPACK BRANDING has 33554416 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path installer = dir / "crafted.exe";
    InAChild([&] { c.write(installer); });
    for (Command command : c.commands) {
      const std::string shown = command.size() > 1 ? command[0] + " " + command[1] : command[0];
      command.push_back(installer.string());
      const Measured run = RunPacker(command, kMaxSeconds);
      EXPECT_EQ(run.status, c.status) << shown << ": " << run.err;
      EXPECT_LT(run.peakBytes, kMaxBytes) << shown << " held " << (run.peakBytes >> 20) << " MB";
      EXPECT_LT(run.cpuSeconds, static_cast<double>(kMaxSeconds)) << shown;
      if (c.told) {
        EXPECT_NE(run.err.find(c.told), std::string::npos) << shown << ": " << run.err;
      }
    }
    fs::remove_all(dir / "extracted");
  }
  fs::remove_all(dir);
}


// A project file's nesting costs memory in proportion to the file, and
// stops at a depth no setting comes near, named in the refusal.
TEST(PackMemoryTest, ADeeplyNestedProjectFileIsRefusedWithinBounds) {
  if (kSanitized) GTEST_SKIP() << "a sanitizer's own memory would be measured too";
  if (OwnResidentBytes() > (16u << 20)) {
    GTEST_SKIP() << "this process already holds too much to measure a child by; ctest runs each test alone";
  }
  const fs::path dir = testing::TempDir("PackMemoryTestNesting");
  fs::create_directories(dir / "payload");
  std::ofstream(dir / "payload" / "setup.exe") << "program";
  testing::WritePe(dir / "stub.exe", testing::PeLayout{});
  constexpr rlim_t kMaxSeconds = 20;
  struct Case {
    const char* name;
    std::string json;
    const char* told;
  };
  const auto nested = [](const std::string& head, std::size_t depth, const std::string& tail) {
    return head + std::string(depth, '[') + std::string(depth, ']') + tail;
  };
  const Case cases[] = {
      {"40,000 arrays in what inspect found",
       nested(R"({"payload": "payload", "program": "setup.exe", "inspected": )", 40000, "}"),
       "inspected[][][]"},
      {"2 MB of arrays in a translation", nested(R"({"languages": {"de": )", 1u << 20, "}}"), "languages.de[][]"},
      {"33 levels of objects",
       [] {
         std::string json;
         for (int level = 0; level < 33; ++level) json += R"({"a": )";
         return json + "1" + std::string(33, '}');
       }(),
       "a.a.a.a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(dir / "project.json", std::ios::binary) << c.json;
    const Measured run = RunPacker({"build", "--config", (dir / "project.json").string(), "--stub",
                                    (dir / "stub.exe").string(), "-o", (dir / "out.exe").string()},
                                   kMaxSeconds);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_LT(run.peakBytes, kMaxBytes) << "held " << (run.peakBytes >> 20) << " MB";
    EXPECT_NE(run.err.find("nested deeper than 32 levels"), std::string::npos) << run.err.substr(0, 300);
    EXPECT_NE(run.err.find(c.told), std::string::npos) << run.err.substr(0, 300);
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
  const Measured build = RunPacker(testing::NamedBuild({"build", "--stub", (dir / "stub.exe").string(), "-o",
                                                        installer, "--payload", (dir / "payload").string(),
                                                        "--program", "setup.exe", "--compress", "lzma",
                                                        "--block-size", "4"}));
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
