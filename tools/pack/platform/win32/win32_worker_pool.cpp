// The worker pool on Windows: one worker, the calling thread, since the C++
// library the tool is linked with there has no threads.
#include "tools/pack/platform/worker_pool.h"

namespace varnox::pack {

std::size_t WorkerCount(std::size_t) { return 1; }

void LimitWorkers(std::size_t) {}

void RunAll(std::size_t tasks, const std::function<void(std::size_t task, std::size_t worker)>& run) {
  for (std::size_t task = 0; task < tasks; ++task) run(task, 0);
}

}  // namespace varnox::pack
