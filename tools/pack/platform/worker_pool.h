// Runs a number of independent tasks at once, one a core. Only operating-
// system-independent declarations here: posix/posix_worker_pool.cpp runs
// them on threads, win32/win32_worker_pool.cpp one after another, since the
// C++ library the Windows build of the tool is linked with has no threads.
#pragma once

#include <cstddef>
#include <functional>

namespace varnox::pack {

// How many workers RunAll gives |tasks| tasks: at least one, at most one a
// core, one a task and the limit set last.
std::size_t WorkerCount(std::size_t tasks);

// At most |workers| workers from now on; 0 lifts the limit. What a build
// writes never depends on it (the tests hold it to that).
void LimitWorkers(std::size_t workers);

// Runs |run| for every task from 0 to |tasks| - 1 on WorkerCount(tasks)
// workers, telling it which worker runs it (from 0): a worker runs one task
// at a time. When a task throws, no further task is started, and the first
// exception is thrown again once every worker has stopped.
void RunAll(std::size_t tasks, const std::function<void(std::size_t task, std::size_t worker)>& run);

}  // namespace varnox::pack
