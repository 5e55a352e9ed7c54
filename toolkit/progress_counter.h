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
  explicit ProgressCounter(std::uint64_t totalBytes) : m_total(totalBytes) {}
  ProgressCounter(const ProgressCounter&) = delete;
  ProgressCounter& operator=(const ProgressCounter&) = delete;

  // The step starts: |totalBytes| are to be done, none is yet.
  void Begin(std::uint64_t totalBytes) {
    m_done.store(0, std::memory_order_relaxed);
    m_total.store(totalBytes, std::memory_order_relaxed);
    m_finished.store(false, std::memory_order_release);
  }
  void Add(std::uint64_t bytes) { m_done.fetch_add(bytes, std::memory_order_relaxed); }
  void Finish() { m_finished.store(true, std::memory_order_release); }

  std::uint64_t Done() const { return m_done.load(std::memory_order_relaxed); }
  std::uint64_t Total() const { return m_total.load(std::memory_order_relaxed); }
  bool Finished() const { return m_finished.load(std::memory_order_acquire); }
  ProgressReading Read() const { return {Done(), Total(), Finished()}; }

 private:
  std::atomic<std::uint64_t> m_done{0};
  std::atomic<std::uint64_t> m_total{0};
  std::atomic<bool> m_finished{false};
};

}  // namespace varnox::toolkit
