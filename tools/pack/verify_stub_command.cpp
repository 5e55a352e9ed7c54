#include <optional>
#include <string>

#include "tools/pack/commands.h"
#include "tools/pack/pe_image.h"
#include "tools/pack/stub_comparison.h"

namespace varnox::pack {

std::optional<std::string> StubDifference(const std::filesystem::path& installerPath,
                                          const std::filesystem::path& stubPath) {
  const PeImage installer(installerPath);
  const PeImage stub(stubPath);
  return StubDifference(installer, stub);
}

}  // namespace varnox::pack
