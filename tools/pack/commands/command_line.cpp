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

constexpr char kHelpCommand[] = "help";

bool IsKnownCommand(const std::string& name) {
  const auto known = Subcommands();
  return name == kHelpCommand ||
         std::any_of(known.begin(), known.end(), [&name](const Subcommand& command) { return name == command.name; });
}

}  // namespace

int RunPacker(std::vector<std::string> args, std::ostream& out, std::ostream& err,
              const std::filesystem::path& toolFolder, std::ostream* progress) {
  CLI::App app("Builds installers from the Varnox bootstrapper and a payload folder; inspects, extracts and tags them.",
               "varnox-pack");
  app.set_version_flag("-V,--version", std::string("varnox-pack ") + VARNOX_PACK_VERSION);
  app.require_subcommand(1, 1);

  std::vector<OfferedCommand> offered;
  for (const Subcommand& subcommand : Subcommands()) {
    if (!subcommand.setup) continue;
    CLI::App* parser = app.add_subcommand(subcommand.name, subcommand.help);
    offered.push_back({parser, subcommand.setup(*parser)});
  }
  // "help" and "help COMMAND", as the peers' tools have them.
  std::string helpTopic;
  CLI::App* help = app.add_subcommand(kHelpCommand, "show the tool's help, or a command's");
  help->add_option("command", helpTopic, "the command");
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
  // After an error, one line that says where the options are, rather than
  // all of them.
  auto pointer = [&]() -> std::string {
    const OfferedCommand* command = reached();
    const std::string name = command ? " " + command->parser->get_name() : "";
    return "Run \"varnox-pack" + name + " --help\" for " + (command ? "its options" : "the commands") + ".\n";
  };

  try {
    // Named here: the parser would only say that a subcommand is missing.
    if (!args.empty() && !args.front().starts_with("-") && !IsKnownCommand(args.front())) {
      throw UsageError("unknown command \"" + args.front() + "\"");
    }
    std::reverse(args.begin(), args.end());  // CLI11 takes them last first
    app.parse(args);
    if (help->parsed()) {
      if (helpTopic.empty()) {
        // The tool's own, not the help command's, which help() would give
        // now that it has been parsed.
        out << app.get_formatter()->make_help(&app, "varnox-pack", CLI::AppFormatMode::Normal);
        return 0;
      }
      for (const OfferedCommand& command : offered) {
        if (command.parser->get_name() == helpTopic) {
          out << command.parser->help();
          return 0;
        }
      }
      throw UsageError("help: unknown command \"" + helpTopic + "\"");
    }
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
    err << "varnox-pack: " << TerminalSafe(error.what()) << "\n" << pointer();
    return 2;
  } catch (const UsageError& error) {
    err << "varnox-pack: " << TerminalSafe(error.what()) << "\n" << pointer();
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
