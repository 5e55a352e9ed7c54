// Writes a copy of a PE image with a rebuilt resource section.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "tools/pack/pe/pe_image.h"
#include "tools/pack/pe/resource_tree.h"
#include "toolkit/progress_counter.h"

namespace varnox::pack {

struct RewriteOptions {
  bool stripSignature = false;        // drop a certificate table instead of refusing
  std::vector<std::uint8_t> trailer;  // appended at the very end (an information block)
  // Told the file's size, then every byte written, when there is one.
  toolkit::ProgressCounter* progress = nullptr;
};

// Where a rewrite puts the resource section and the sections behind it, and
// the headers that say so.
struct RewritePlan {
  std::vector<Section> sections;      // every section, at its new place
  std::uint64_t sizeOfImage = 0;
  std::vector<std::uint8_t> headers;  // the new headers, their checksum zero
};

// The index of |image|'s resource section. Throws PackError when it has
// none, or when something follows it that a rewrite cannot move (anything
// but the base relocations, which nothing in the image points into).
std::size_t RewritableResourceSection(const PeImage& image);

// Where a rewrite puts the sections for a resource section of
// |resourceSize| bytes at |resourceIndex|: the resource section at its
// address, its data starting on a page boundary of the file so that the
// loader can map it lazily, the sections behind it (the relocations) moved
// behind it, the base-relocation directory moved with them, a certificate
// table's directory emptied. The one place that says so, for build and for
// verify-stub, which holds an installer to it.
RewritePlan PlanRewrite(const PeImage& image, std::size_t resourceIndex, std::uint32_t resourceSize);

// Writes |image| with |resources| as its resource section to |destination|
// (via a temporary file), placed as PlanRewrite says. Section table, image
// size, data directories and checksum are updated; everything else is
// copied unchanged. Throws PackError on anything it cannot do.
void WriteWithResources(const PeImage& image, const TypeMap& resources, const std::filesystem::path& destination,
                        const RewriteOptions& options);

}  // namespace varnox::pack
