// How long a run gives its workspaces' files: the payload's and the .NET
// Framework setup's alike.
#pragma once

#include <cstdint>

namespace varnox::app {

// The longest a run waits, in all, for files another program holds: enough
// for the usual on-access scan of a new file, short enough that a file held
// for good never holds the run up for long.
inline constexpr std::uint32_t kInUseWaitMilliseconds = 10000;
// The longest a workspace's removal takes, those waits included: what a
// payload may leave (folders nested thousands deep) never holds the exit
// code back for long; what is left then stays, logged.
inline constexpr std::uint32_t kMaxRemovalMilliseconds = 60000;

}  // namespace varnox::app
