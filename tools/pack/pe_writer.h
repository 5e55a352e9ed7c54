// Writes a copy of a PE image with a rebuilt resource section.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "tools/pack/pe_image.h"
#include "tools/pack/resource_tree.h"

namespace varnox::pack {

struct RewriteOptions {
  bool stripSignature = false;        // drop a certificate table instead of refusing
  std::vector<std::uint8_t> trailer;  // appended at the very end (an information block)
};

// Writes |image| with |resources| as its resource section to |destination|
// (via a temporary file). The resource section is rebuilt at its address,
// its data starting on a page boundary of the file so that the loader can
// map it lazily; only a base-relocation section may follow it, and is moved
// behind it. Section
// table, image size, data directories and checksum are updated; everything
// else is copied unchanged. Throws PackError on anything it cannot do.
void WriteWithResources(const PeImage& image, const TypeMap& resources, const std::filesystem::path& destination,
                        const RewriteOptions& options);

}  // namespace varnox::pack
