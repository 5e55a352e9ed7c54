// The packer's subcommands as the command line sees them: each one's name
// and help, the options it adds, and what it runs once the line is parsed.
// The list is kept once, in subcommands.cpp; each command's setup lives in
// its own <name>_command.cpp beside the work it runs.
#pragma once

#include <filesystem>
#include <functional>
#include <ostream>
#include <span>

#include "tools/pack/progress/console.h"

namespace CLI {
class App;
}

namespace varnox::pack {

// What a command runs with besides its own options.
struct CommandContext {
  // Standard output, for what the command was asked for (a report, a
  // file's text): the same as the console's results.
  std::ostream& out;
  // Where everything it prints goes: its results, notes, details and
  // warnings, and the progress of long work, drawn in place only on a
  // terminal.
  Console& console;
  // The folder of the running tool, where the installed stubs are found
  // from (empty: unknown).
  const std::filesystem::path& toolFolder;
};

// A parsed command's work; returns its exit status (kDone, or the code of
// a negative answer). Throws UsageError for a bad combination of options and
// PackError for a bad input.
using CommandRunner = std::function<int(const CommandContext&)>;

// Adds the command's options to |command| and returns its runner, which
// reads the values the parser stored for them; |command| outlives it.
using CommandSetup = CommandRunner (*)(CLI::App& command);

struct Subcommand {
  const char* name;
  const char* help;
  CommandSetup setup;  // null for a command this build of the tool lacks
};

// Every subcommand the tool knows, in the order its help lists them.
std::span<const Subcommand> Subcommands();

CommandRunner SetUpBuildCommand(CLI::App& command);
CommandRunner SetUpInspectCommand(CLI::App& command);
CommandRunner SetUpExtractCommand(CLI::App& command);
CommandRunner SetUpTagCommand(CLI::App& command);
CommandRunner SetUpVerifyStubCommand(CLI::App& command);
CommandRunner SetUpTextsCommand(CLI::App& command);
CommandRunner SetUpManifestCommand(CLI::App& command);  // where VARNOX_PACK_MANIFESTS is defined

}  // namespace varnox::pack
