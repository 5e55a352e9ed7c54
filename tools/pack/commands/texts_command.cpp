#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "tools/pack/base/output_file.h"
#include "tools/pack/base/pack_error.h"
#include "tools/pack/base/text.h"
#include "tools/pack/commands/command_table.h"
#include "tools/pack/languages/translation.h"

namespace varnox::pack {

CommandRunner SetUpTextsCommand(CLI::App& command) {
  struct Flags {
    bool templateFile = false;
    std::string output;
  };
  auto flags = std::make_shared<Flags>();
  command.add_flag("--template", flags->templateFile,
                   "write the installer's English texts as a translator's file (JSON): every key, its English, a "
                   "note on where it shows, and \"text\" to translate");
  command.add_option("-o,--output", flags->output, "the file to write (default: standard output)")->type_name("FILE");

  return [flags](const CommandContext& context) {
    if (!flags->templateFile) throw UsageError("texts needs --template");
    const std::string text = TranslationTemplate();
    if (flags->output.empty()) {
      context.out << text;
      return 0;
    }
    WriteWholeFile(PathFromUtf8(flags->output), text, {});
    return 0;
  };
}

}  // namespace varnox::pack
