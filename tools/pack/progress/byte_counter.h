// Bytes of a long step done against its total: the workers add what they
// pass on, from any thread, and the progress display reads both from a
// thread of its own. Plain counters, no lock: a reading may pair a count
// with a total a moment old, which a progress line forgives.
#pragma once

#include <atomic>
#include <cstdint>

namespace varnox::pack {

class ByteCounter {
 public:
  ByteCounter() = default;
  explicit ByteCounter(std::uint64_t totalBytes) : total_(totalBytes) {}
  ByteCounter(const ByteCounter&) = delete;
  ByteCounter& operator=(const ByteCounter&) = delete;

  // The step's size, when it is only known once the step has begun.
  void SetTotal(std::uint64_t totalBytes) { total_.store(totalBytes, std::memory_order_relaxed); }
  void Add(std::uint64_t bytes) { done_.fetch_add(bytes, std::memory_order_relaxed); }

  std::uint64_t Done() const { return done_.load(std::memory_order_relaxed); }
  std::uint64_t Total() const { return total_.load(std::memory_order_relaxed); }

 private:
  std::atomic<std::uint64_t> done_{0};
  std::atomic<std::uint64_t> total_{0};
};

}  // namespace varnox::pack
