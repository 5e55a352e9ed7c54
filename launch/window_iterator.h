// CMainWindowIterator: the top-level windows of one process, picked out of
// an enumeration of the whole desktop.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/process_launcher.h"

namespace varnox::launch {

class CMainWindowIterator {
 public:
  CMainWindowIterator(std::uint32_t processId, bool visibleOnly)
      : m_processId(processId), m_bVisibleOnly(visibleOnly) {}

  // Takes one window of the enumeration; always lets it go on.
  bool AddWindow(const platform::TopLevelWindow& window) {
    if (window.processId == m_processId && (window.visible || !m_bVisibleOnly)) ++m_nCount;
    return true;
  }
  std::size_t count() const { return m_nCount; }

 private:
  std::uint32_t m_processId;
  bool m_bVisibleOnly;
  std::size_t m_nCount = 0;
};

}  // namespace varnox::launch
