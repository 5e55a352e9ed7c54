// The worker pool on Linux and other POSIX systems: a thread a worker.
#include "tools/pack/platform/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace varnox::pack {

namespace {

std::atomic<std::size_t> g_workerLimit{0};

}  // namespace

std::size_t WorkerCount(std::size_t tasks) {
  std::size_t workers = std::min<std::size_t>(std::thread::hardware_concurrency(), tasks);
  if (const std::size_t limit = g_workerLimit.load(); limit != 0) workers = std::min(workers, limit);
  return std::max<std::size_t>(1, workers);
}

void LimitWorkers(std::size_t workers) { g_workerLimit = workers; }

void RunAll(std::size_t tasks, const std::function<void(std::size_t task, std::size_t worker)>& run) {
  std::size_t next = 0;
  std::exception_ptr failure;
  std::mutex lock;
  const auto work = [&](std::size_t worker) {
    for (;;) {
      std::size_t task = 0;
      {
        const std::lock_guard<std::mutex> guard(lock);
        if (next == tasks || failure) return;
        task = next++;
      }
      try {
        run(task, worker);
      } catch (...) {
        const std::lock_guard<std::mutex> guard(lock);
        if (!failure) failure = std::current_exception();
      }
    }
  };
  std::vector<std::thread> threads;
  for (std::size_t worker = 0; worker < WorkerCount(tasks); ++worker) threads.emplace_back(work, worker);
  for (std::thread& thread : threads) thread.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace varnox::pack
