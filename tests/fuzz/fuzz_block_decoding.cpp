// The installer's decoding of a compressed payload: the block index as it
// reads it, then every block decoded into the files the index names.
// Whatever the bytes, each file ends written or refused, never a crash, a
// hang or memory beyond the dictionary's bound.
//
// Input: a 2-byte length, that many bytes of block index, then the bytes
// every block resource holds.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "payload/block_index.h"
#include "payload/compressed_extraction.h"

namespace {

using namespace varnox;

class Blocks final : public platform::IResourceSource {
 public:
  Blocks(std::span<const std::uint8_t> index, std::span<const std::uint8_t> stream) : m_index(index), m_stream(stream) {}
  platform::ModuleHandle Module() const override { return this; }
  platform::SystemResult<std::vector<std::uint32_t>> EnumerateNames(platform::ModuleHandle,
                                                                   const std::wstring&) const override {
    return platform::SystemError{1813};
  }
  platform::ResourceBytes Load(platform::ModuleHandle, std::uint32_t id, const std::wstring&) const override {
    return {platform::ResourceStep::kOk, 0, id == payload::kBlockIndexResourceId ? m_index : m_stream, {}};
  }
  platform::SystemResult<std::size_t> ReadModuleFile(std::uint64_t, std::span<std::uint8_t>) const override {
    return platform::SystemError{6};
  }

 private:
  std::span<const std::uint8_t> m_index;
  std::span<const std::uint8_t> m_stream;
};

// Takes the bytes and forgets them.
class Sink final : public platform::IOutputFile {
 public:
  platform::SystemStatus Write(std::string_view) override { return {}; }
};

class OneThread final : public platform::IThreading {
 public:
  platform::SystemResult<std::unique_ptr<platform::IEvent>> CreateManualResetEvent() override {
    return platform::SystemError{8};
  }
  platform::SystemStatus StartWorker(std::function<void()>) override { return platform::SystemError{8}; }
  void DrainMessages() override {}
  platform::WakeReason WaitForEventsOrInput(platform::IEvent&, platform::IEvent&) override {
    return platform::WakeReason::kOther;
  }
  std::uint32_t ProcessorCount() const override { return 2; }
  void RunTasks(std::span<const std::function<void()>> tasks, std::uint32_t) override {
    for (const auto& task : tasks) task();
  }
};

// What a file may claim here: enough to reach every path, little enough that
// a stream which expands a lot stays quick.
constexpr std::uint64_t kMaxBytesAFile = 1 << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t indexSize = std::min<std::size_t>(data[0] | (data[1] << 8), size - 2);
  const std::span<const std::uint8_t> index(data + 2, indexSize);
  const std::span<const std::uint8_t> stream(data + 2 + indexSize, size - 2 - indexSize);
  const auto parsed = payload::ParseBlockIndex(index);
  if (!parsed) return 0;
  std::vector<payload::BlockFileTarget> targets;
  for (const payload::FileRecord& file : parsed->files) {
    if (file.method != payload::StorageMethod::kLzma || file.offset + file.length > kMaxBytesAFile) continue;
    payload::BlockFileTarget& target = targets.emplace_back();
    target.record = file;
    target.file = std::make_unique<Sink>();
  }
  Blocks blocks(index, stream);
  OneThread threading;
  payload::DecodeBlocks(*parsed, targets, blocks, blocks.Module(), threading);
  for (const payload::BlockFileTarget& target : targets) {
    if (target.file) __builtin_trap();  // every file is closed when decoding returns
  }
  return 0;
}
