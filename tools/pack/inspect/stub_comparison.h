// Whether an installer was built from a stub, compared byte for byte: the
// headers, the sections, the resources and what lies behind the sections.
#pragma once

#include <optional>
#include <string>

#include "tools/pack/pe/pe_image.h"

namespace varnox::pack {

// Nothing when |installer| was built from |stub|: every byte but those a
// build, signing and tagging may change (the resources a build writes, the
// resource section's size and what it moves, the checksum, the certificate
// table, the information block) is the stub's, and what a build moves is
// where a build puts it. Otherwise the first place that differs: a header
// field, a section and offset, or a resource by type, name and language.
// Throws PackError for what this tool does not read.
std::optional<std::string> StubDifference(const PeImage& installer, const PeImage& stub);

}  // namespace varnox::pack
