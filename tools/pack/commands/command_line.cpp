#include "tools/pack/commands/command_line.h"

#include <algorithm>
#include <exception>

#include <CLI/CLI.hpp>

#include "tools/pack/base/pack_error.h"
#include "tools/pack/base/text.h"
#include "tools/pack/commands/command_table.h"

namespace varnox::pack {

namespace {

// A subcommand this build offers, with the runner its setup returned.
struct OfferedCommand {
  CLI::App* parser;
  CommandRunner run;
};

bool IsKnownCommand(const std::string& name) {
  const auto known = Subcommands();
  return std::any_of(known.begin(), known.end(), [&name](const Subcommand& command) { return name == command.name; });
}

}  // namespace

int RunPacker(std::vector<std::string> args, std::ostream& out, std::ostream& err,
              const std::filesystem::path& toolFolder, std::ostream* progress) {
  CLI::App app("Builds installers from the Varnox bootstrapper and a payload folder; inspects, extracts and tags them.",
               "varnox-pack");
  app.set_version_flag("--version", std::string("varnox-pack ") + VARNOX_PACK_VERSION);
  app.require_subcommand(1, 1);

  std::vector<OfferedCommand> offered;
  for (const Subcommand& subcommand : Subcommands()) {
    if (!subcommand.setup) continue;
    CLI::App* parser = app.add_subcommand(subcommand.name, subcommand.help);
    offered.push_back({parser, subcommand.setup(*parser)});
  }
  // The subcommand the parser reached, whose usage goes with an error.
  auto reached = [&offered]() -> const OfferedCommand* {
    for (const OfferedCommand& command : offered) {
      if (command.parser->parsed()) return &command;
    }
    return nullptr;
  };
  auto usage = [&]() -> std::string {
    const OfferedCommand* command = reached();
    return command ? command->parser->help() : app.help();
  };

  try {
    // Named here: the parser would only say that a subcommand is missing.
    if (!args.empty() && !args.front().starts_with("-") && !IsKnownCommand(args.front())) {
      throw UsageError("unknown command \"" + args.front() + "\"");
    }
    std::reverse(args.begin(), args.end());  // CLI11 takes them last first
    app.parse(args);
    const OfferedCommand* command = reached();
    return command ? command->run({out, err, toolFolder, progress}) : 0;
  } catch (const CLI::CallForHelp&) {
    out << usage();
    return 0;
  } catch (const CLI::CallForAllHelp&) {
    out << app.help("", CLI::AppFormatMode::All);
    return 0;
  } catch (const CLI::CallForVersion& version) {
    out << version.what() << "\n";
    return 0;
  } catch (const CLI::ParseError& error) {
    err << "varnox-pack: " << TerminalSafe(error.what()) << "\n\n" << usage();
    return 2;
  } catch (const UsageError& error) {
    err << "varnox-pack: " << TerminalSafe(error.what()) << "\n\n" << usage();
    return 2;
  } catch (const std::exception& error) {
    // Messages name inputs, which may hold anything: escaped where they are
    // made, and here again for any that was not, so that no error can act
    // on the terminal. Escaping twice changes nothing.
    err << "varnox-pack: " << TerminalSafe(error.what()) << "\n";
    return 1;
  }
}

}  // namespace varnox::pack
