// The blocks of a compressed payload decoded into the workspace: one task a
// block, as many at once as the machine has processors, each streaming its
// block's bytes through bounded buffers straight into the files that lie in
// it and checking each file's length and CRC-32. The tasks log nothing and
// touch nothing shared but the files they were handed: the caller logs each
// file's outcome afterwards, in its own order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "payload/block_index.h"
#include "toolkit/progress_counter.h"
#include "platform/file_system.h"
#include "platform/resource_source.h"
#include "platform/threading.h"

namespace varnox::payload {

// One payload file of a block, opened for writing before the tasks start,
// and what became of it.
struct BlockFileTarget {
  // kOutOfMemory: the block's decoder or buffers could not be had; the
  // file's bytes were never looked at.
  enum class Outcome { kWritten, kNotOpen, kWriteFailed, kCorrupt, kOutOfMemory };

  FileRecord record;
  std::unique_ptr<platform::IOutputFile> file;  // null: it could not be made
  Outcome outcome = Outcome::kCorrupt;
  // kWriteFailed, or kNotOpen when creating it failed: the system's code
  // (0: none).
  std::uint32_t systemError = 0;
  // Where the file goes; empty when it has no place.
  std::wstring path;
};

// The target of the payload file |id|; null when none was made for it.
// |targets| must be sorted by id (SortById).
BlockFileTarget* FindTarget(std::span<BlockFileTarget> targets, std::uint32_t id);
void SortById(std::vector<BlockFileTarget>& targets);

// The stored bytes of one block, read a piece at a time.
class IBlockSource {
 public:
  virtual ~IBlockSource() = default;
  virtual std::uint64_t size() const = 0;
  // Reads up to |into|'s size from |offset| on; nothing when it cannot.
  virtual std::optional<std::size_t> Read(std::uint64_t offset, std::span<std::uint8_t> into) const = 0;
};

// Opens a block's stored bytes; null when its resource cannot be had.
using BlockOpener = std::function<std::unique_ptr<IBlockSource>(const BlockRecord& block)>;
// Runs every task and returns once all have ended, in any order and on any
// threads.
using TaskRunner = std::function<void(std::span<const std::function<void()>> tasks)>;

// Decodes every block of |index| into the files of |targets|, which are all
// closed when it returns and carry their outcome. Files of a block whose
// resource is missing or not of its stored size, whose stream is damaged or
// ends early, or whose bytes do not match their CRC-32 are kCorrupt; bytes
// no target wants are decoded past. One task a block; a task holds its
// decoder and buffers only while it runs, so memory is bounded by the
// tasks running at once, never by the number of blocks.
// Each byte written to a file is added to |progress| when there is one.
void DecodeBlocks(const BlockIndex& index, std::vector<BlockFileTarget>& targets, const BlockOpener& open,
                  const TaskRunner& run, toolkit::ProgressCounter* progress = nullptr);

// The installer's: blocks read from |module|'s resources, through its file
// where they lie there, as many at once as the machine has processors.
void DecodeBlocks(const BlockIndex& index, std::vector<BlockFileTarget>& targets,
                  const platform::IResourceSource& resources, platform::ModuleHandle module,
                  platform::IThreading& threading, toolkit::ProgressCounter* progress = nullptr);

// The bytes of a small resource, read through the module's own file where it
// lies there (what was verified), else from the image. Nothing when the
// resource cannot be found, loaded or locked, or its bytes cannot be read.
std::optional<std::vector<std::uint8_t>> ReadWholeResource(const platform::IResourceSource& resources,
                                                           platform::ModuleHandle module, std::uint32_t id,
                                                           const std::wstring& type);

}  // namespace varnox::payload
