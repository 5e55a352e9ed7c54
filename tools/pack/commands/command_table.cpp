#include "tools/pack/commands/command_table.h"

namespace varnox::pack {

namespace {

constexpr Subcommand kSubcommands[] = {
    {"build", "write an installer: the stub with the payload and settings", SetUpBuildCommand},
    {"inspect", "show what an installer carries", SetUpInspectCommand},
    {"extract", "write the payload as the installer would lay it out", SetUpExtractCommand},
    {"tag", "add an information block to a signed installer, keeping its signature", SetUpTagCommand},
    {"verify-stub", "say whether an installer was built from a stub: every byte a build keeps is the stub's",
     SetUpVerifyStubCommand},
    {"texts", "write the installer's texts for a translator (--template)", SetUpTextsCommand},
    // Written with yaml-cpp, which the Windows build of the tool lacks: there
    // the name is known but the command is not offered.
    {"manifest", "write what a deployment system needs to know: switches and exit codes",
#ifdef VARNOX_PACK_MANIFESTS
     SetUpManifestCommand
#else
     nullptr
#endif
    },
};

}  // namespace

std::span<const Subcommand> Subcommands() { return kSubcommands; }

}  // namespace varnox::pack
