// Turning a fuzzer's bytes into the inputs the installer's code reads.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace varnox::fuzz {

// Pairs of bytes as UTF-16 code units, little-endian; an odd last byte is
// dropped.
inline std::wstring Utf16(const std::uint8_t* data, std::size_t size) {
  std::wstring text;
  for (std::size_t i = 0; i + 1 < size; i += 2) text += static_cast<wchar_t>(data[i] | (data[i + 1] << 8));
  return text;
}

// Bytes as a single-byte code page (Latin-1), as the manifest is read.
inline std::wstring Latin1(const std::uint8_t* data, std::size_t size) {
  std::wstring text;
  for (std::size_t i = 0; i < size; ++i) text += static_cast<wchar_t>(data[i]);
  return text;
}

// Writes the fuzzer's bytes to a file of this process's own (|name| tells
// the targets apart) and returns its path: for code that reads files.
inline std::filesystem::path WriteScratchFile(const char* name, const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("varnox-fuzz-" + std::string(name) + "-" + std::to_string(::getpid()));
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  out.close();
  return path;
}

}  // namespace varnox::fuzz
