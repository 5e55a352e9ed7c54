// The tool's exit statuses, one for each kind of failure, from
// exit_statuses.def.
#pragma once

#include <span>

namespace varnox::pack {

enum class ExitStatus : int {
#define VARNOX_EXIT_STATUS(name, code, meaning) name = code,
#include "tools/pack/base/exit_statuses.def"
#undef VARNOX_EXIT_STATUS
};

struct ExitStatusEntry {
  ExitStatus status;
  const char* meaning;  // for the help, the man page and the README
};

inline constexpr ExitStatusEntry kExitStatuses[] = {
#define VARNOX_EXIT_STATUS(name, code, meaning) {ExitStatus::name, meaning},
#include "tools/pack/base/exit_statuses.def"
#undef VARNOX_EXIT_STATUS
};

constexpr int Code(ExitStatus status) { return static_cast<int>(status); }

}  // namespace varnox::pack
