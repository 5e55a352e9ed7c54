// Bytes for the packer's tests and the installer's: text as bytes, text that
// shrinks, bytes that do not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace varnox::testing {

// |text|'s bytes, as files, resources, the encoder and the checksum take them.
inline std::vector<std::uint8_t> Text(const std::string& text) { return {text.begin(), text.end()}; }

// Text that compresses well, different for each |seed|.
inline std::string Compressible(std::size_t size, int seed) {
  std::string text;
  for (int line = 0; text.size() < size; ++line) {
    text += "line " + std::to_string(line % 97) + " of file " + std::to_string(seed) + ": the same words again\n";
  }
  text.resize(size);
  return text;
}

// Bytes that do not compress, the same on every run.
inline std::string Random(std::size_t size) {
  std::string bytes(size, '\0');
  std::uint32_t state = 12345;
  for (char& c : bytes) {
    state = state * 1664525u + 1013904223u;
    c = static_cast<char>(state >> 24);
  }
  return bytes;
}

}  // namespace varnox::testing
