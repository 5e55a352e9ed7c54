// The packer's two ways of refusing: a bad input, and a bad command line.
// Each carries the exit status of its kind (exit_statuses.def).
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include "tools/pack/base/exit_status.h"

namespace varnox::pack {

// A bad input: a message naming the file and the reason, which the command
// prints before it exits with |status| (by default: the input cannot be
// used; kCannotRead, kCannotWrite for a file that cannot be read or written).
class PackError : public std::runtime_error {
 public:
  explicit PackError(const std::string& message, ExitStatus status = ExitStatus::kFailed)
      : std::runtime_error(message), m_status(status) {}
  ExitStatus status() const { return m_status; }

 private:
  ExitStatus m_status;
};

// A command line that names a bad option or value: the command exits with
// status 2 and prints the message and a pointer to its help.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Why |path| cannot be made or written, as a person reads it: that its
// folder does not exist when it does not, else the system's own words for
// |error| ("Permission denied"), else nothing. In parentheses, with a blank
// before them, or empty.
std::string WhyNotWritten(const std::filesystem::path& path, const std::error_code& error);

// The same for a file that cannot be read.
std::string WhyNotRead(const std::error_code& error);

}  // namespace varnox::pack
