// The blocks of a compressed payload decoded into the workspace: one task a
// block, as many at once as the machine has processors, each streaming its
// block's bytes through bounded buffers straight into the files that lie in
// it and checking each file's length and CRC-32. The tasks log nothing and
// touch nothing shared but the files they were handed: the caller logs each
// file's outcome afterwards, in its own order.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "payload/block_index.h"
#include "platform/file_system.h"
#include "platform/resource_source.h"
#include "platform/threading.h"

namespace varnox::payload {

// One payload file of a block, opened for writing before the tasks start,
// and what became of it.
struct BlockFileTarget {
  enum class Outcome { kWritten, kNotOpen, kWriteFailed, kCorrupt };

  FileRecord record;
  std::unique_ptr<platform::IOutputFile> file;  // null: it could not be made
  Outcome outcome = Outcome::kCorrupt;
  std::uint32_t systemError = 0;  // kWriteFailed: the system's code
};

// Decodes every block of |index| into the files of |targets|, which are all
// closed when it returns and carry their outcome. Files of a block whose
// resource is missing, whose stream is damaged or ends early, or whose bytes
// do not match their CRC-32 are kCorrupt; bytes no target wants are decoded
// past.
void DecodeBlocks(const BlockIndex& index, std::vector<BlockFileTarget>& targets,
                  const platform::IResourceSource& resources, platform::ModuleHandle module,
                  platform::IThreading& threading);

// The bytes of a small resource, read through the module's own file where it
// lies there (what was verified), else from the image. Nothing when the
// resource cannot be found, loaded or locked, or its bytes cannot be read.
std::optional<std::vector<std::uint8_t>> ReadWholeResource(const platform::IResourceSource& resources,
                                                           platform::ModuleHandle module, std::uint32_t id,
                                                           const std::wstring& type);

}  // namespace varnox::payload
