// Which of a stub's resources a build may write, and the comparison of all
// the others: those are the stub's own (its manifest, dialogs, version,
// pictures an author kept) and verify-stub holds them to the stub's bytes
// as it does the code.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/pack/pe/resource_tree.h"

namespace varnox::pack {

// The first resource that a build does not write and that |installer| does
// not carry as |stub| does (the same type, name and language, the same bytes
// and code page), named as "resource MANIFEST 1 (language 1033)" with what
// is wrong; nothing when there is none. Throws PackError when an icon group
// it reads is larger than this tool reads at once, or a resource's data
// cannot be read.
std::optional<std::string> UnwrittenResourceDifference(const TypeMap& installer, const TypeMap& stub);

// Whether |installer| holds resource |type| |name| in the same languages
// with the same bytes as |stub| (or neither holds it).
bool CarriesAsStub(const TypeMap& installer, const TypeMap& stub, const ResourceKey& type, const ResourceKey& name);

// What a build wrote that is not as the stub has it, a line for each kind
// ("pictures: banner at 100 %", "settings and texts: entries 1, 103",
// "languages: de (0007)", "icon", "payload: 4 resources"), so that an
// author sees what changed; empty when nothing did.
std::vector<std::string> WrittenResourceChanges(const TypeMap& installer, const TypeMap& stub);

}  // namespace varnox::pack
