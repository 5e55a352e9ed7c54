// Bytes of a long step done against its total: the installer's extraction
// and the packer's compressing and writing add what they pass on, from any
// thread, and a display reads it from another (the splash screen's bar ten
// times a second, the packer's progress line four times). Plain counters,
// no lock: a reading may pair a count with a total a moment old, which a
// progress display forgives.
#pragma once

#include <atomic>
#include <cstdint>

namespace varnox::toolkit {

struct ProgressReading {
  std::uint64_t done = 0;
  std::uint64_t total = 0;  // 0: not known yet
  bool finished = false;    // every byte is done; what follows has no count
};

class ProgressCounter {
 public:
  ProgressCounter() = default;
  explicit ProgressCounter(std::uint64_t totalBytes) : total_(totalBytes) {}
  ProgressCounter(const ProgressCounter&) = delete;
  ProgressCounter& operator=(const ProgressCounter&) = delete;

  // The step starts: |totalBytes| are to be done, none is yet.
  void Begin(std::uint64_t totalBytes) {
    done_.store(0, std::memory_order_relaxed);
    total_.store(totalBytes, std::memory_order_relaxed);
    finished_.store(false, std::memory_order_release);
  }
  void Add(std::uint64_t bytes) { done_.fetch_add(bytes, std::memory_order_relaxed); }
  void Finish() { finished_.store(true, std::memory_order_release); }

  std::uint64_t Done() const { return done_.load(std::memory_order_relaxed); }
  std::uint64_t Total() const { return total_.load(std::memory_order_relaxed); }
  bool Finished() const { return finished_.load(std::memory_order_acquire); }
  ProgressReading Read() const { return {Done(), Total(), Finished()}; }

 private:
  std::atomic<std::uint64_t> done_{0};
  std::atomic<std::uint64_t> total_{0};
  std::atomic<bool> finished_{false};
};

}  // namespace varnox::toolkit
