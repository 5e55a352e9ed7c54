#include "tools/pack/commands/command_line.h"

#include <algorithm>
#include <exception>
#include <memory>

#include <CLI/CLI.hpp>

#include "tools/pack/base/exit_status.h"
#include "tools/pack/base/pack_error.h"
#include "tools/pack/base/text.h"
#include "tools/pack/commands/command_table.h"
#include "tools/pack/progress/console.h"

namespace varnox::pack {

namespace {

constexpr char kTool[] = "varnox-pack";
constexpr char kHelpCommand[] = "help";

// A subcommand this build offers, with the runner its setup returned.
struct OfferedCommand {
  CLI::App* parser;
  CommandRunner run;
};

// The options every command takes, before or after its name.
struct GlobalFlags {
  bool quiet = false;
  bool verbose = false;
  bool warningsAsErrors = false;
};

bool IsKnownCommand(const std::string& name) {
  const auto known = Subcommands();
  return name == kHelpCommand ||
         std::any_of(known.begin(), known.end(), [&name](const Subcommand& command) { return name == command.name; });
}

// The exit statuses, as the tool's help lists them.
std::string ExitStatusHelp() {
  std::string text = "Exit status:\n";
  for (const ExitStatusEntry& entry : kExitStatuses) {
    text += "  " + std::to_string(Code(entry.status)) + "  " + entry.meaning + "\n";
  }
  return text;
}

// The whole command line: the tool's options and each command's.
class Parser {
 public:
  Parser()
      : m_app("Builds installers from the Varnox bootstrapper and a payload folder; inspects, extracts and tags "
              "them.",
              kTool) {
    m_app.set_version_flag("-V,--version", std::string(kTool) + " " + VARNOX_PACK_VERSION);
    m_app.require_subcommand(1, 1);
    // What a command does not know goes to the tool: the global options
    // may follow the command's name.
    m_app.fallthrough();
    auto* output = "output (any command, before or after its name)";
    m_app.add_flag("-q,--quiet", m_global.quiet, "only results, warnings and errors: no progress, no notes")
        ->group(output);
    m_app.add_flag("-v,--verbose", m_global.verbose,
                   "also what is read and written: the stub, each setting and where it came from, each resource "
                   "and its size")
        ->group(output);
    m_app.add_flag("--warnings-as-errors", m_global.warningsAsErrors,
                   "a warning fails the command (exit status 6) before anything is written")
        ->group(output);

    for (const Subcommand& subcommand : Subcommands()) {
      if (!subcommand.setup) continue;
      CLI::App* parser = m_app.add_subcommand(subcommand.name, subcommand.help);
      parser->footer(std::string("Options of every command (-q, -v, --warnings-as-errors) and the exit statuses: ") +
                     kTool + " --help");
      m_offered.push_back({parser, subcommand.setup(*parser)});
    }
    // "help" and "help COMMAND", as the peers' tools have them.
    m_help = m_app.add_subcommand(kHelpCommand, "show the tool's help, or a command's");
    m_help->add_option("command", m_helpTopic, "the command")->type_name("COMMAND");
    // The tool's own help only: the commands were made without it.
    m_app.footer(ExitStatusHelp());
  }

  CLI::App& app() { return m_app; }
  const GlobalFlags& global() const { return m_global; }
  const std::vector<OfferedCommand>& offered() const { return m_offered; }
  CLI::App* help() const { return m_help; }
  const std::string& helpTopic() const { return m_helpTopic; }

  // The subcommand the parser reached, whose usage goes with an error.
  const OfferedCommand* reached() const {
    for (const OfferedCommand& command : m_offered) {
      if (command.parser->parsed()) return &command;
    }
    return nullptr;
  }

  // The tool's help, or a command's, each usage line with the tool's name.
  std::string ToolHelp() {
    return m_app.get_formatter()->make_help(&m_app, kTool, CLI::AppFormatMode::Normal);
  }
  static std::string CommandHelp(const CLI::App& command) { return command.help(kTool); }

 private:
  CLI::App m_app;
  GlobalFlags m_global;
  std::vector<OfferedCommand> m_offered;
  CLI::App* m_help = nullptr;
  std::string m_helpTopic;
};

Verbosity VerbosityOf(const GlobalFlags& global) {
  if (global.quiet) return Verbosity::kQuiet;
  return global.verbose ? Verbosity::kVerbose : Verbosity::kNormal;
}

}  // namespace

int RunPacker(std::vector<std::string> args, std::ostream& out, std::ostream& err,
              const std::filesystem::path& toolFolder, std::ostream* progress) {
  Parser parser;
  CLI::App& app = parser.app();
  auto usage = [&]() -> std::string {
    const OfferedCommand* command = parser.reached();
    return command ? Parser::CommandHelp(*command->parser) : parser.ToolHelp();
  };
  // After an error, one line that says where the options are, rather than
  // all of them.
  auto pointer = [&]() -> std::string {
    const OfferedCommand* command = parser.reached();
    const std::string name = command ? " " + command->parser->get_name() : "";
    return std::string("Run \"") + kTool + name + " --help\" for " + (command ? "its options" : "the commands") +
           ".\n";
  };
  auto fail = [&](const std::string& message, ExitStatus status, bool withPointer) {
    // Messages name inputs, which may hold anything: escaped where they are
    // made, and here again for any that was not, so that no error can act
    // on the terminal. Escaping twice changes nothing.
    err << kTool << ": " << TerminalSafe(message) << "\n" << (withPointer ? pointer() : "");
    return Code(status);
  };

  try {
    // Named here: the parser would only say that a subcommand is missing.
    if (!args.empty() && !args.front().starts_with("-") && !IsKnownCommand(args.front())) {
      throw UsageError("unknown command \"" + args.front() + "\"");
    }
    std::reverse(args.begin(), args.end());  // CLI11 takes them last first
    app.parse(args);
    if (parser.help()->parsed()) {
      if (parser.helpTopic().empty()) {
        out << parser.ToolHelp();
        return Code(ExitStatus::kDone);
      }
      for (const OfferedCommand& command : parser.offered()) {
        if (command.parser->get_name() == parser.helpTopic()) {
          out << Parser::CommandHelp(*command.parser);
          return Code(ExitStatus::kDone);
        }
      }
      throw UsageError("help: unknown command \"" + parser.helpTopic() + "\"");
    }
    const OfferedCommand* command = parser.reached();
    if (!command) return Code(ExitStatus::kDone);
    if (parser.global().quiet && parser.global().verbose) throw UsageError("--quiet and --verbose: give one of them");
    Console console(&out, &err, progress, VerbosityOf(parser.global()), parser.global().warningsAsErrors);
    return command->run({out, console, toolFolder});
  } catch (const CLI::CallForHelp&) {
    out << usage();
    return Code(ExitStatus::kDone);
  } catch (const CLI::CallForAllHelp&) {
    out << app.help("", CLI::AppFormatMode::All);
    return Code(ExitStatus::kDone);
  } catch (const CLI::CallForVersion& version) {
    out << version.what() << "\n";
    return Code(ExitStatus::kDone);
  } catch (const CLI::ParseError& error) {
    return fail(error.what(), ExitStatus::kUsage, true);
  } catch (const UsageError& error) {
    return fail(error.what(), ExitStatus::kUsage, true);
  } catch (const PackError& error) {
    return fail(error.what(), error.status(), false);
  } catch (const std::exception& error) {
    return fail(error.what(), ExitStatus::kFailed, false);
  }
}

std::map<std::string, std::vector<std::string>> CommandLineOptions() {
  Parser parser;
  std::map<std::string, std::vector<std::string>> options;
  auto namesOf = [](const CLI::App& command, std::vector<std::string>& names) {
    for (const CLI::Option* option : command.get_options()) {
      for (const std::string& name : option->get_snames()) names.push_back("-" + name);
      for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
    }
  };
  namesOf(parser.app(), options[""]);
  for (const OfferedCommand& command : parser.offered()) namesOf(*command.parser, options[command.parser->get_name()]);
  return options;
}

}  // namespace varnox::pack
