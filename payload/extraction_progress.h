// How much of the payload is on disk: the worker, and each of its decoding
// threads, add what they write; the GUI thread reads it for the splash
// screen's bar. Plain counters, no lock: a reader may pair a count with a
// total a moment old, which a progress bar forgives.
#pragma once

#include <atomic>
#include <cstdint>

namespace varnox::payload {

class ExtractionProgress {
 public:
  // Extraction starts: |totalBytes| are to be written.
  void Begin(std::uint64_t totalBytes) {
    done_.store(0, std::memory_order_relaxed);
    total_.store(totalBytes, std::memory_order_relaxed);
  }
  void Add(std::uint64_t bytes) { done_.fetch_add(bytes, std::memory_order_relaxed); }
  // Every file is written: what follows (starting the program) has no count.
  void Finish() { finished_.store(true, std::memory_order_release); }

  std::uint64_t Done() const { return done_.load(std::memory_order_relaxed); }
  std::uint64_t Total() const { return total_.load(std::memory_order_relaxed); }
  bool Finished() const { return finished_.load(std::memory_order_acquire); }

 private:
  std::atomic<std::uint64_t> done_{0};
  std::atomic<std::uint64_t> total_{0};
  std::atomic<bool> finished_{false};
};

}  // namespace varnox::payload
