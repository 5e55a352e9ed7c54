// The outcome of an operating-system call: its value, or the error code the
// system gave at the failing call (a Win32 error number, or an HRESULT where
// the call reports one). The error travels with the failure, so no caller
// has to ask for a last-error value lines later, after other calls may have
// changed it.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

namespace varnox::platform {

// A failure as the system reported it.
struct SystemError {
  std::uint32_t code = 0;
};

template <typename T>
class SystemResult {
 public:
  SystemResult(T value) : m_value(std::move(value)) {}
  SystemResult(SystemError error) : m_error(error.code) {}

  explicit operator bool() const { return m_value.has_value(); }
  T& operator*() { return *m_value; }
  const T& operator*() const { return *m_value; }
  T* operator->() { return &*m_value; }
  const T* operator->() const { return &*m_value; }
  T value_or(T fallback) const& { return m_value ? *m_value : std::move(fallback); }
  // The system's code for the failure; 0 on success.
  std::uint32_t error() const { return m_error; }

 private:
  std::optional<T> m_value;
  std::uint32_t m_error = 0;
};

// An operation with nothing to return but success or the system's error.
template <>
class SystemResult<void> {
 public:
  SystemResult() = default;
  SystemResult(SystemError error) : m_failed(true), m_error(error.code) {}

  explicit operator bool() const { return !m_failed; }
  std::uint32_t error() const { return m_error; }

 private:
  bool m_failed = false;
  std::uint32_t m_error = 0;
};

using SystemStatus = SystemResult<void>;

}  // namespace varnox::platform
