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
  SystemResult(T value) : value_(std::move(value)) {}
  SystemResult(SystemError error) : error_(error.code) {}

  explicit operator bool() const { return value_.has_value(); }
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  T value_or(T fallback) const& { return value_ ? *value_ : std::move(fallback); }
  // The system's code for the failure; 0 on success.
  std::uint32_t error() const { return error_; }

 private:
  std::optional<T> value_;
  std::uint32_t error_ = 0;
};

// An operation with nothing to return but success or the system's error.
template <>
class SystemResult<void> {
 public:
  SystemResult() = default;
  SystemResult(SystemError error) : failed_(true), error_(error.code) {}

  explicit operator bool() const { return !failed_; }
  std::uint32_t error() const { return error_; }

 private:
  bool failed_ = false;
  std::uint32_t error_ = 0;
};

using SystemStatus = SystemResult<void>;

}  // namespace varnox::platform
