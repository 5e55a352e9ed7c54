// A file opened for writing through Win32, closed with the object.
#pragma once

#include <algorithm>

#include "platform/file_system.h"
#include "toolkit/win32/unique_handle.h"

namespace varnox::platform {

class Win32OutputFile final : public IOutputFile {
 public:
  explicit Win32OutputFile(toolkit::UniqueFile file) : m_file(std::move(file)) {}
  SystemStatus Write(std::string_view bytes) override {
    std::size_t total = 0;
    while (total < bytes.size()) {
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - total, 1u << 24));
      DWORD written = 0;
      if (!::WriteFile(m_file.get(), bytes.data() + total, chunk, &written, nullptr)) {
        return SystemError{::GetLastError()};
      }
      // Success without progress would loop forever.
      if (written == 0) return SystemError{ERROR_WRITE_FAULT};
      total += written;
    }
    return {};
  }

 private:
  toolkit::UniqueFile m_file;
};

}  // namespace varnox::platform
