#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "tools/pack/base/exit_status.h"
#include "tools/pack/base/text.h"
#include "tools/pack/commands/command_table.h"
#include "tools/pack/commands/installed_stub.h"
#include "tools/pack/commands/operations.h"
#include "tools/pack/inspect/stub_comparison.h"
#include "tools/pack/inspect/stub_resources.h"
#include "tools/pack/pe/pe_image.h"

namespace varnox::pack {

namespace {

// What verify-stub found: the stub the installer was held to, and the first
// place where they differ, if any.
struct StubVerdict {
  std::filesystem::path installer;
  std::filesystem::path stub;
  std::optional<std::string> difference;
  std::vector<std::string> changes;  // what the build wrote, by kind, when it was built from the stub
};

// Holds |installerPath| to |given|, or without one to the installed stub of
// its own architecture; each file is opened once.
StubVerdict VerifyStub(const std::filesystem::path& installerPath, const std::optional<std::filesystem::path>& given,
                       const std::filesystem::path& toolFolder) {
  const PeImage installer(installerPath);
  const std::filesystem::path stubPath =
      given ? *given : RequireInstalledStub(toolFolder, installer.is64() ? "x64" : "x86", "verify-stub");
  const PeImage stub(stubPath);
  StubVerdict verdict{installerPath, stubPath, StubDifference(installer, stub), {}};
  if (!verdict.difference) verdict.changes = WrittenResourceChanges(ReadResourceTree(installer), ReadResourceTree(stub));
  return verdict;
}

void PrintVerdict(const StubVerdict& verdict, std::ostream& out) {
  if (verdict.difference) {
    out << TerminalSafe(verdict.installer.string()) << " was not built from " << TerminalSafe(verdict.stub.string())
        << ": they first differ in " << *verdict.difference << "\n";
    return;
  }
  out << TerminalSafe(verdict.installer.string()) << " was built from " << TerminalSafe(verdict.stub.string())
      << ": every byte a build keeps is the stub's\n";
  if (verdict.changes.empty()) return;
  out << "What the build wrote in place of the stub's:\n";
  for (const std::string& change : verdict.changes) out << "  " << change << "\n";
}

}  // namespace

std::optional<std::string> StubDifference(const std::filesystem::path& installerPath,
                                          const std::filesystem::path& stubPath) {
  const PeImage installer(installerPath);
  const PeImage stub(stubPath);
  return StubDifference(installer, stub);
}

CommandRunner SetUpVerifyStubCommand(CLI::App& command) {
  struct Flags {
    std::string installer, stub;
  };
  auto flags = std::make_shared<Flags>();
  command.add_option("installer", flags->installer, "the installer (signed and tagged, or not)")
      ->type_name("FILE")
      ->required();
  command.add_option("--stub", flags->stub, "the stub (default: the installed one of the installer's architecture)")
      ->type_name("FILE");
  return [flags](const CommandContext& context) {
    const StubVerdict verdict =
        VerifyStub(PathFromUtf8(flags->installer),
                   flags->stub.empty() ? std::nullopt : std::optional(PathFromUtf8(flags->stub)), context.toolFolder);
    PrintVerdict(verdict, context.out);
    return Code(verdict.difference ? ExitStatus::kNotFromStub : ExitStatus::kDone);
  };
}

}  // namespace varnox::pack
