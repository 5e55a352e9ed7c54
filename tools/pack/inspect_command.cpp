#include <ostream>

#include "tools/pack/commands.h"
#include "tools/pack/inspect_report.h"
#include "tools/pack/packed_installer.h"

namespace varnox::pack {

void Inspect(const std::filesystem::path& executable, bool json, std::ostream& out) {
  const PackedInstaller installer(executable);
  const InspectReport report = InspectInstaller(installer, executable);
  if (json) {
    PrintInspectJson(report, out);
  } else {
    PrintInspectText(report, out);
  }
}

}  // namespace varnox::pack
