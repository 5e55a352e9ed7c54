#include "payload/compressed_extraction.h"

#include <algorithm>
#include <functional>

#include "payload/lzma_block_decoder.h"
#include "toolkit/byte_buffer.h"
#include "toolkit/crc32.h"

namespace varnox::payload {

namespace {

// Each task's two buffers: reading the stream and decoding from it.
constexpr std::size_t kBufferBytes = std::size_t{1} << 20;
// What the coder may leave unread of a complete stream: the range coder's
// last bytes.
constexpr std::uint64_t kStreamTailBytes = 8;

// The stored bytes of one block, read a buffer at a time.
class BlockInput {
 public:
  BlockInput(const IBlockSource& source, toolkit::ByteBuffer buffer) : m_source(source), m_buffer(std::move(buffer)) {}

  // The next unread bytes, refilling when all were used; empty at the end or
  // when the bytes cannot be read.
  std::span<const std::uint8_t> Available() {
    if (m_start == m_end) Refill();
    return std::span<const std::uint8_t>(m_buffer.data(), m_end).subspan(m_start);
  }
  void Consume(std::size_t count) { m_start += count; }
  // Bytes of the block not yet handed out.
  std::uint64_t Unread() const { return (m_source.size() - m_position) + (m_end - m_start); }

 private:
  void Refill() {
    m_start = m_end = 0;
    const std::size_t wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(m_buffer.size(), m_source.size() - m_position));
    if (wanted == 0) return;
    const auto read = m_source.Read(m_position, std::span(m_buffer.data(), wanted));
    if (!read) return;
    m_end = std::min(*read, wanted);
    m_position += m_end;
  }

  const IBlockSource& m_source;
  toolkit::ByteBuffer m_buffer;
  std::uint64_t m_position = 0;
  std::size_t m_start = 0;
  std::size_t m_end = 0;
};

// A block in the module's resources.
class ModuleBlock final : public IBlockSource {
 public:
  ModuleBlock(const platform::IResourceSource& resources, const platform::ResourceBytes& found)
      : m_resources(resources), m_found(found) {}
  std::uint64_t size() const override { return m_found.bytes.size(); }
  std::optional<std::size_t> Read(std::uint64_t offset, std::span<std::uint8_t> into) const override {
    if (m_found.fileOffset) {
      const auto read = m_resources.ReadModuleFile(*m_found.fileOffset + offset, into);
      if (!read) return std::nullopt;
      return *read;
    }
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(into.size(), size() - offset));
    std::copy_n(m_found.bytes.data() + offset, count, into.data());
    return count;
  }

 private:
  const platform::IResourceSource& m_resources;
  const platform::ResourceBytes m_found;
};

// Decodes one block into the files that lie in it (sorted by offset). The
// decoder and buffers live only while Run does.
class BlockTask {
 public:
  BlockTask(const BlockRecord& block, std::vector<BlockFileTarget*> files, const BlockOpener& open,
            toolkit::ProgressCounter* progress)
      : m_block(block), m_files(std::move(files)), m_open(open), m_progress(progress) {}

  void Run() {
    const std::unique_ptr<IBlockSource> source = m_open(m_block);
    if (!source || source->size() != m_block.storedBytes) return;  // all corrupt
    std::optional<toolkit::ByteBuffer> inputBuffer = toolkit::ByteBuffer::TryAllocate(kBufferBytes);
    std::optional<toolkit::ByteBuffer> outputBuffer = toolkit::ByteBuffer::TryAllocate(kBufferBytes);
    if (!inputBuffer || !outputBuffer) return OutOfMemory();
    BlockInput input(*source, std::move(*inputBuffer));
    std::uint8_t properties[kLzmaPropertiesSize];
    std::size_t propertiesRead = 0;
    while (propertiesRead < kLzmaPropertiesSize) {
      const auto available = input.Available();
      if (available.empty()) return;
      const std::size_t take = std::min(available.size(), kLzmaPropertiesSize - propertiesRead);
      std::copy_n(available.data(), take, properties + propertiesRead);
      propertiesRead += take;
      input.Consume(take);
    }
    LzmaBlockDecoder decoder;
    switch (decoder.Start(properties, std::min(m_block.dictionaryBytes, kMaxDictionaryBytes))) {
      case LzmaBlockDecoder::StartResult::kOk: break;
      case LzmaBlockDecoder::StartResult::kInvalid: return;
      case LzmaBlockDecoder::StartResult::kNoMemory: return OutOfMemory();
    }
    Decoding decoding{input, decoder, outputBuffer->span()};
    for (BlockFileTarget* target : m_files) {
      const FileRecord& record = target->record;
      if (!Produce(decoding, record.offset - m_decoded, nullptr, nullptr)) return;
      const bool open = target->file != nullptr;
      toolkit::Crc32 crc;
      if (!Produce(decoding, record.length, target, &crc)) {
        target->file.reset();
        return;
      }
      target->file.reset();  // closed before the caller looks at it
      if (!open || target->outcome == BlockFileTarget::Outcome::kWriteFailed) continue;
      target->outcome =
          crc.Value() == record.crc32 ? BlockFileTarget::Outcome::kWritten : BlockFileTarget::Outcome::kCorrupt;
    }
    // The whole stream makes the block's bytes: a stream that goes on past
    // them is not the one that was packed.
    if (!Produce(decoding, m_block.decodedBytes - m_decoded, nullptr, nullptr) || input.Unread() > kStreamTailBytes) {
      for (BlockFileTarget* target : m_files) {
        if (target->outcome == BlockFileTarget::Outcome::kWritten) target->outcome = BlockFileTarget::Outcome::kCorrupt;
      }
    }
  }

 private:
  struct Decoding {
    BlockInput& input;
    LzmaBlockDecoder& decoder;
    std::span<std::uint8_t> output;
  };

  // Nothing of the block was decoded: its files are not corrupt, there was
  // no memory to look at them.
  void OutOfMemory() {
    for (BlockFileTarget* target : m_files) {
      target->file.reset();
      if (target->outcome != BlockFileTarget::Outcome::kNotOpen) target->outcome = BlockFileTarget::Outcome::kOutOfMemory;
    }
  }

  // Decodes |count| bytes, into |target|'s file when there is one; false when
  // the stream is damaged or ends first.
  bool Produce(Decoding& decoding, std::uint64_t count, BlockFileTarget* target, toolkit::Crc32* crc) {
    while (count > 0) {
      const auto available = decoding.input.Available();
      const std::size_t room = static_cast<std::size_t>(std::min<std::uint64_t>(decoding.output.size(), count));
      const LzmaBlockDecoder::Step step = decoding.decoder.Decode(available, decoding.output.first(room));
      decoding.input.Consume(step.consumed);
      // A stream that makes no headway has ended, or is damaged.
      if (!step.ok || (step.produced == 0 && (available.empty() || step.consumed == 0))) return false;
      m_decoded += step.produced;
      count -= step.produced;
      if (!target) continue;
      const std::span<const std::uint8_t> piece(decoding.output.data(), step.produced);
      if (crc) crc->Update(piece);
      if (target->file && target->outcome != BlockFileTarget::Outcome::kWriteFailed) {
        const platform::SystemStatus written =
            target->file->Write(std::string_view(reinterpret_cast<const char*>(piece.data()), piece.size()));
        if (!written) {
          target->outcome = BlockFileTarget::Outcome::kWriteFailed;
          target->systemError = written.error();
        } else if (m_progress) {
          m_progress->Add(piece.size());
        }
      }
    }
    return true;
  }

  const BlockRecord& m_block;
  std::vector<BlockFileTarget*> m_files;
  const BlockOpener& m_open;
  toolkit::ProgressCounter* m_progress;
  std::uint64_t m_decoded = 0;
};

}  // namespace

// |targets| must be in id order, as SortById leaves them. Null when |id| is not among them.
BlockFileTarget* FindTarget(std::span<BlockFileTarget> targets, std::uint32_t id) {
  const auto found = std::lower_bound(targets.begin(), targets.end(), id,
                                      [](const BlockFileTarget& target, std::uint32_t wanted) { return target.record.id < wanted; });
  return found != targets.end() && found->record.id == id ? &*found : nullptr;
}

// Sorting moves the targets, so pointers from FindTarget must be taken afterwards.
void SortById(std::vector<BlockFileTarget>& targets) {
  std::sort(targets.begin(), targets.end(),
            [](const BlockFileTarget& a, const BlockFileTarget& b) { return a.record.id < b.record.id; });
}

void DecodeBlocks(const BlockIndex& index, std::vector<BlockFileTarget>& targets, const BlockOpener& open,
                  const TaskRunner& run, toolkit::ProgressCounter* progress) {
  // Each task changes only its own block's targets.
  std::vector<std::vector<BlockFileTarget*>> perBlock(index.blocks.size());
  for (BlockFileTarget& target : targets) {
    target.outcome = target.file ? BlockFileTarget::Outcome::kCorrupt : BlockFileTarget::Outcome::kNotOpen;
    if (target.record.method == StorageMethod::kLzma) perBlock[target.record.block].push_back(&target);
  }
  // The largest blocks first: when there are more blocks than processors, a
  // large one started last would run on alone. Equal sizes keep the index's
  // order; the tie-break does it with the sort the stub has already, not a
  // stable sort's 2 KB of merging code.
  std::vector<std::size_t> largestFirst(index.blocks.size());
  for (std::size_t block = 0; block < largestFirst.size(); ++block) largestFirst[block] = block;
  std::sort(largestFirst.begin(), largestFirst.end(), [&](std::size_t a, std::size_t b) {
    const std::uint64_t sizeA = index.blocks[a].decodedBytes;
    const std::uint64_t sizeB = index.blocks[b].decodedBytes;
    return sizeA != sizeB ? sizeA > sizeB : a < b;
  });
  std::vector<std::unique_ptr<BlockTask>> tasks;
  std::vector<std::function<void()>> bodies;
  for (const std::size_t block : largestFirst) {
    auto& files = perBlock[block];
    if (files.empty()) continue;
    std::sort(files.begin(), files.end(),
              [](const BlockFileTarget* a, const BlockFileTarget* b) { return a->record.offset < b->record.offset; });
    tasks.push_back(std::make_unique<BlockTask>(index.blocks[block], files, open, progress));
    bodies.push_back([task = tasks.back().get()] { task->Run(); });
  }
  run(bodies);
  for (BlockFileTarget& target : targets) target.file.reset();
}

void DecodeBlocks(const BlockIndex& index, std::vector<BlockFileTarget>& targets,
                  const platform::IResourceSource& resources, platform::ModuleHandle module,
                  platform::IThreading& threading, toolkit::ProgressCounter* progress) {
  const BlockOpener open = [&](const BlockRecord& block) -> std::unique_ptr<IBlockSource> {
    const platform::ResourceBytes found = resources.Load(module, block.resourceId, kCompressedResourceType);
    if (found.step != platform::ResourceStep::kOk) return nullptr;
    return std::make_unique<ModuleBlock>(resources, found);
  };
  DecodeBlocks(index, targets, open,
               [&](std::span<const std::function<void()>> tasks) { threading.RunTasks(tasks, threading.ProcessorCount()); },
               progress);
}

// Nothing is returned when the resource cannot be loaded or read in full; an empty resource gives
// an empty vector.
std::optional<std::vector<std::uint8_t>> ReadWholeResource(const platform::IResourceSource& resources,
                                                           platform::ModuleHandle module, std::uint32_t id,
                                                           const std::wstring& type) {
  const platform::ResourceBytes found = resources.Load(module, id, type);
  if (found.step != platform::ResourceStep::kOk) return std::nullopt;
  if (!found.fileOffset) return std::vector<std::uint8_t>(found.bytes.begin(), found.bytes.end());
  std::vector<std::uint8_t> bytes(found.bytes.size());
  std::size_t done = 0;
  while (done < bytes.size()) {
    const auto read = resources.ReadModuleFile(*found.fileOffset + done, std::span(bytes).subspan(done));
    // A read of zero bytes counts as a failure, or the loop would never end.
    if (!read || *read == 0) return std::nullopt;
    done += *read;
  }
  return bytes;
}

}  // namespace varnox::payload
