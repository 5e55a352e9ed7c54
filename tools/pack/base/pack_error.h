// The packer's two ways of refusing: a bad input, and a bad command line.
#pragma once

#include <stdexcept>
#include <string>

namespace varnox::pack {

// A bad input: a message naming the file and the reason, which the command
// prints before it exits with status 1.
class PackError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A command line that names a bad option or value: the command exits with
// status 2 and prints its usage after the message.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace varnox::pack
