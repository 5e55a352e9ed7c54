// Collections of top-level windows: every window, or the visible ones of one
// process. At most |capacity| handles are kept; further matches are dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/process_launcher.h"

namespace varnox::launch {

class CWindowIterator {
 public:
  explicit CWindowIterator(std::size_t capacity = 1024) : capacity_(capacity) { windows_.reserve(capacity); }
  virtual ~CWindowIterator() = default;

  // Always tells the enumeration to go on.
  bool AddWindow(const platform::TopLevelWindow& window) {
    if (Accepts(window) && windows_.size() < capacity_) windows_.push_back(window);
    return true;
  }
  std::size_t count() const { return windows_.size(); }
  const std::vector<platform::TopLevelWindow>& windows() const { return windows_; }

 protected:
  virtual bool Accepts(const platform::TopLevelWindow&) const { return true; }

 private:
  std::size_t capacity_;
  std::vector<platform::TopLevelWindow> windows_;
};

class CMainWindowIterator final : public CWindowIterator {
 public:
  CMainWindowIterator(std::uint32_t processId, bool visibleOnly, std::size_t capacity = 1024)
      : CWindowIterator(capacity), processId_(processId), visibleOnly_(visibleOnly) {}

 protected:
  bool Accepts(const platform::TopLevelWindow& window) const override {
    if (visibleOnly_ && !window.visible) return false;
    return window.processId == processId_;
  }

 private:
  std::uint32_t processId_;
  bool visibleOnly_;
};

}  // namespace varnox::launch
