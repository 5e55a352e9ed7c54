// The one way the packer reports a bad input: a message naming the file and
// the reason, which the command prints before it exits non-zero.
#pragma once

#include <stdexcept>
#include <string>

namespace varnox::pack {

class PackError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace varnox::pack
