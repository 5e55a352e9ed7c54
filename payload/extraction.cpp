#include "payload/extraction.h"

#include <algorithm>
#include <vector>

#include "payload/embedded_info.h"
#include "payload/manifest.h"
#include "toolkit/path.h"

namespace varnox::payload {

namespace {

// What the log says when a resource cannot be found, loaded or locked.
struct ResourceStepLines {
  const wchar_t* notFound;
  const wchar_t* loadFailed;
  const wchar_t* lockFailed;
};
// The two sets differ in wording so that the log tells a manifest that could not be read from a
// payload file that could not.
constexpr ResourceStepLines kManifestStepLines = {L"ExtractSelf FindResource has failed\n",
                                                  L"ExtractSelf LoadResource has failed\n",
                                                  L"ExtractSelf LockResource has failed\n"};
constexpr ResourceStepLines kFileStepLines = {L"FindResource has failed\n", L"ResourceLoaded has failed\n",
                                              L"LockResource has failed\n"};

// True when |found| was found, loaded and locked; otherwise logs the step
// that failed and the system's code.
bool LoadedOrLogged(const platform::ResourceBytes& found, const ResourceStepLines& lines, log::DiagnosticLog& log) {
  // A failing step breaks out to the shared line after the switch, so the log shows the step first
  // and the system's code after it.
  switch (found.step) {
    case platform::ResourceStep::kOk: return true;
    case platform::ResourceStep::kNotFound: log.LogText(lines.notFound); break;
    case platform::ResourceStep::kLoadFailed: log.LogText(lines.loadFailed); break;
    case platform::ResourceStep::kLockFailed: log.LogText(lines.lockFailed); break;
  }
  log.LogSystemError(found.error);
  return false;
}

}  // namespace

ResultCode PayloadExtractor::EnumerateResources(platform::ModuleHandle module, ResourceList& catalogue,
                                                std::wstring& programPath, toolkit::ProgressCounter& progress) {
  const platform::SystemResult<std::vector<std::uint32_t>> ids = m_resources.EnumerateNames(module, kResourceType);
  if (!ids) {
    m_log.LogText(L"Enumerate Resources has failed\n");
    m_log.LogSystemError(ids.error());
    return kFail;
  }
  for (const std::uint32_t id : *ids) {
    auto resource = std::make_unique<CResource>();
    resource->m_dwID = id;
    resource->m_hModule = module;
    resource->m_strType = kResourceType;
    m_workspace.SetTargetPath(*resource);
    catalogue.push_front(std::move(resource));
    m_log.LogPrintf(L"Enumerate Resources %s %x\n", kResourceType, id);
  }
  m_log.LogText(L"Enumerate Resources OK \n");
  const ResultCode named = WorkOutFileNames(catalogue, programPath);
  if (named != kOk) return named;
  return ExtractResources(catalogue, progress);
}

ResultCode PayloadExtractor::ExtractSelf(const CResource& resource, std::wstring& text) {
  const platform::ResourceBytes found = m_resources.Load(resource.m_hModule, resource.m_dwID, resource.m_strType);
  if (!LoadedOrLogged(found, kManifestStepLines, m_log)) return kFail;
  text = m_codec.FromAnsi(
      std::string_view(reinterpret_cast<const char*>(found.bytes.data()), found.bytes.size()));
  return kOk;
}

ResultCode PayloadExtractor::WorkOutFileNames(ResourceList& catalogue, std::wstring& programPath) {
  ManifestMap records;
  for (const auto& resource : catalogue) {
    if (resource->m_dwID != kManifestResourceId) continue;
    std::wstring text;
    const ResultCode read = ExtractSelf(*resource, text);
    if (read != kOk) {
      m_log.LogPrintf(L"WorkOutFileNames %x\n", read);
      return read;
    }
    if (ParseManifest(text, records) != ManifestParse::kOk) {
      m_log.LogText(L"Invalid manifest: it ends after a file name\n");
      m_log.LogPrintf(L"WorkOutFileNames %x\n", kFail);
      return kFail;
    }
    break;
  }
  // A name that could reach outside the workspace, or that could not be
  // removed again from this workspace, makes the whole manifest invalid,
  // before anything is named or written.
  for (const auto& [id, record] : records) {
    if (PayloadNameProblem(record.m_strFileName)) {
      m_log.LogPrintf(L"Invalid file name in manifest record %ld '%s'\n", id, record.m_strFileName);
      m_log.LogPrintf(L"WorkOutFileNames %x\n", kFail);
      return kFail;
    }
    CResource named;
    named.m_strFileName = record.m_strFileName;
    if (!m_workspace.GetTargetPath(named)) {
      m_log.LogPrintf(L"File name too long for the workspace in manifest record %ld '%s'\n", id,
                     record.m_strFileName);
      m_log.LogPrintf(L"WorkOutFileNames %x\n", kFail);
      return kFail;
    }
  }
  for (auto& resource : catalogue) {
    const auto found = records.find(resource->m_dwID);
    if (found == records.end()) continue;
    resource->m_strFileName = found->second.m_strFileName;
    resource->m_lSize = found->second.m_lSize;
    m_workspace.SetTargetPath(*resource);
    if (IsProgramFile(resource->m_strFileName) && !resource->m_strTargetPath.empty()) {
      programPath = resource->m_strTargetPath;
    }
    m_log.LogPrintf(L"Work Out FileName %s, Bytes %ld\n", resource->m_strFileName, resource->m_lSize);
  }
  m_log.LogPrintf(L"WorkOutFileNames %x\n", kOk);
  return kOk;
}

ResultCode PayloadExtractor::ExtractResources(const ResourceList& catalogue, toolkit::ProgressCounter& progress) {
  std::uint64_t total = 0;
  for (const auto& resource : catalogue) {
    if (!resource->m_strFileName.empty() && resource->m_lSize > 0) total += static_cast<std::uint64_t>(resource->m_lSize);
  }
  progress.Begin(total);
  std::optional<BlockIndex> index;
  if (!catalogue.empty()) {
    const ResultCode loaded = LoadBlockIndex(catalogue.front()->m_hModule, index);
    if (loaded != kOk) return loaded;
  }
  if (index) DecodeBlockFiles(catalogue, *index, progress);
  ResultCode result = kOk;
  auto resource = catalogue.begin();
  for (; resource != catalogue.end() && result == kOk; ++resource) {
    if ((*resource)->m_strFileName.empty()) continue;
    result = index ? ExtractIndexedFile(**resource, *index, progress) : ExtractFile(**resource, progress);
    m_log.LogPrintf(L"Extract File %s %x\n", (*resource)->m_strFileName, result);
    // The code of a failed write follows the line that says which file.
    if (m_writeError) m_log.LogSystemError(*m_writeError);
    m_writeError.reset();
  }
  // Decoded ahead of the walk, but never reached by it: not left on disk
  // unlisted.
  for (; resource != catalogue.end(); ++resource) {
    if (BlockFileTarget* decoded = FindTarget(m_blockFiles, (*resource)->m_dwID); decoded && !decoded->path.empty()) {
      m_removal.RemoveFile(decoded->path);
    }
  }
  // Not kept while the payload runs.
  m_copyBuffer = {};
  m_blockFiles = std::vector<BlockFileTarget>();
  return result;
}

ResultCode PayloadExtractor::LoadBlockIndex(platform::ModuleHandle module, std::optional<BlockIndex>& index) {
  const platform::ResourceBytes found = m_resources.Load(module, kBlockIndexResourceId, kCompressedResourceType);
  if (found.step == platform::ResourceStep::kNotFound) return kOk;  // stored as it is
  const auto bytes = ReadWholeResource(m_resources, module, kBlockIndexResourceId, kCompressedResourceType);
  const wchar_t* problem = L"it cannot be read";
  if (bytes) index = ParseBlockIndex(*bytes, &problem);
  if (index) return kOk;
  m_log.LogPrintf(L"Invalid block index: %s\n", problem);
  return kCorruptFile;
}

void PayloadExtractor::DecodeBlockFiles(const ResourceList& catalogue, const BlockIndex& index,
                                        toolkit::ProgressCounter& progress) {
  for (const auto& resource : catalogue) {
    const FileRecord* record = index.FindFile(resource->m_dwID);
    if (resource->m_strFileName.empty() || !record || record->method != StorageMethod::kLzma) continue;
    BlockFileTarget& target = m_blockFiles.emplace_back();
    target.record = *record;
    const std::wstring& targetPath = resource->m_strTargetPath;
    if (targetPath.empty() || m_workspace.MakeFoldersFor(*resource) != kOk) continue;
    auto file = m_tree.CreateOutputFile(targetPath);
    if (!file) {
      target.systemError = file.error();
      continue;
    }
    target.file = std::move(*file);
    target.path = targetPath;
  }
  SortById(m_blockFiles);
  DecodeBlocks(index, m_blockFiles, m_resources, catalogue.front()->m_hModule, m_threading, &progress);
  // What did not come out whole is not left behind half-written.
  for (BlockFileTarget& target : m_blockFiles) {
    if (!target.path.empty() && target.outcome != BlockFileTarget::Outcome::kWritten) {
      m_removal.RemoveFile(target.path);
      target.path.clear();
    }
  }
}

ResultCode PayloadExtractor::ExtractIndexedFile(const CResource& resource, const BlockIndex& index,
                                                toolkit::ProgressCounter& progress) {
  const std::wstring& target = resource.m_strTargetPath.empty() ? resource.m_strFileName : resource.m_strTargetPath;
  const FileRecord* record = index.FindFile(resource.m_dwID);
  const BlockFileTarget* decoded = FindTarget(m_blockFiles, resource.m_dwID);
  // Every file of a compressed build carries its length and checksum.
  if (!record || resource.m_lSize < 0 || record->length != static_cast<std::uint64_t>(resource.m_lSize)) {
    // A block's files are written already: this one does not stay.
    if (decoded && !decoded->path.empty()) m_removal.RemoveFile(decoded->path);
    m_log.LogPrintf(L"%s Write file has failed\n", target);
    return kCorruptFile;
  }
  if (record->method == StorageMethod::kStored) return ExtractFile(resource, progress, record->crc32);
  // Every file in a block was given a target before decoding.
  if (!decoded) {
    m_log.LogPrintf(L"%s Write file has failed\n", target);
    return kCorruptFile;
  }
  switch (decoded->outcome) {
    case BlockFileTarget::Outcome::kWritten: m_log.LogPrintf(L"%s written Ok\n", target); return kOk;
    case BlockFileTarget::Outcome::kNotOpen:
      m_log.LogPrintf(L"%s Create file has failed\n", target);
      if (decoded->systemError != 0) m_log.LogSystemError(decoded->systemError);
      return kFail;
    case BlockFileTarget::Outcome::kWriteFailed: m_writeError = decoded->systemError; return kFail;
    case BlockFileTarget::Outcome::kOutOfMemory:
      m_log.LogPrintf(L"%s Not enough memory to decode it\n", target);
      m_log.LogSystemError(kWin32NotEnoughMemory);
      return kOutOfMemory;
    case BlockFileTarget::Outcome::kCorrupt: break;
  }
  m_log.LogPrintf(L"%s Write file has failed\n", target);
  return kCorruptFile;
}

ResultCode PayloadExtractor::ExtractFile(const CResource& resource, toolkit::ProgressCounter& progress,
                                         std::optional<std::uint32_t> expectedCrc) {
  const platform::ResourceBytes found = m_resources.Load(resource.m_hModule, resource.m_dwID, resource.m_strType);
  if (!LoadedOrLogged(found, kFileStepLines, m_log)) return kFail;
  if (resource.m_strTargetPath.empty()) {
    m_log.LogPrintf(L"%s Create file has failed\n", resource.m_strFileName);
    return kFail;
  }
  const std::wstring& target = resource.m_strTargetPath;
  if (m_workspace.MakeFoldersFor(resource) != kOk) {
    m_log.LogPrintf(L"%s Create file has failed\n", target);
    return kFail;
  }
  auto file = m_tree.CreateOutputFile(target);
  if (!file) {
    m_log.LogPrintf(L"%s Create file has failed\n", target);
    m_log.LogSystemError(file.error());
    return kFail;
  }
  // Read from the file rather than the mapped image where possible: writing
  // straight from the mapping faults its pages in one at a time, several
  // times slower than reading the file, and keeps them all resident.
  // Summed only where there is a sum to compare with: it costs time.
  toolkit::Crc32 crc;
  toolkit::Crc32* const summing = expectedCrc ? &crc : nullptr;
  if (found.fileOffset) {
    if (!CopyFromModuleFile(*found.fileOffset, found.bytes.size(), **file, target, summing, progress)) return kFail;
  } else {
    if (summing) summing->Update(found.bytes);
    const platform::SystemStatus written =
        (*file)->Write(std::string_view(reinterpret_cast<const char*>(found.bytes.data()), found.bytes.size()));
    if (!written) {
      m_writeError = written.error();
      return kFail;
    }
    progress.Add(found.bytes.size());
  }
  const std::size_t written = found.bytes.size();
  if (expectedCrc && crc.Value() != *expectedCrc) {
    // Not left behind half right.
    file->reset();
    m_removal.RemoveFile(target);
    m_log.LogPrintf(L"%s Write file has failed\n", target);
    return kCorruptFile;
  }
  if (resource.m_lSize >= 0 && written == static_cast<std::size_t>(resource.m_lSize)) {
    m_log.LogPrintf(L"%s written Ok\n", target);
    return kOk;
  }
  m_log.LogPrintf(L"%s Write file has failed\n", target);
  return kCorruptFile;
}

bool PayloadExtractor::CopyFromModuleFile(std::uint64_t offset, std::size_t size, platform::IOutputFile& file,
                                          const std::wstring& target, toolkit::Crc32* crc,
                                          toolkit::ProgressCounter& progress) {
  // A megabyte at a time: large enough that the calls cost nothing, small
  // enough to stay in the cache. One buffer serves every file.
  constexpr std::size_t kChunkBytes = std::size_t{1} << 20;
  if (m_copyBuffer.size() < std::min(size, kChunkBytes)) m_copyBuffer.resize(std::min(size, kChunkBytes));
  std::size_t copied = 0;
  while (copied < size) {
    const std::size_t wanted = std::min(m_copyBuffer.size(), size - copied);
    const platform::SystemResult<std::size_t> read =
        m_resources.ReadModuleFile(offset + copied, std::span(m_copyBuffer.data(), wanted));
    if (!read || *read == 0) {
      m_log.LogPrintf(L"%s Reading the installer file has failed\n", target);
      // Nothing more to read before the resource's end: the file is short.
      m_log.LogSystemError(read ? kWin32EndOfFile : read.error());
      return false;
    }
    if (crc) crc->Update(std::span<const std::uint8_t>(m_copyBuffer.data(), *read));
    const platform::SystemStatus written =
        file.Write(std::string_view(reinterpret_cast<const char*>(m_copyBuffer.data()), *read));
    if (!written) {
      m_writeError = written.error();
      return false;
    }
    progress.Add(*read);
    copied += *read;
  }
  return true;
}

void PayloadExtractor::ExtractEmbeddedInfo(const std::wstring& modulePath) {
  const std::optional<std::wstring> output =
      toolkit::AppendPath(m_workspace.GetWorkspaceFolder(), L"info.xml", kTargetPathCapacity);
  const platform::SystemResult<platform::FileTail> tail = m_tree.ReadFileTail(modulePath, kInfoTailBytes, 1);
  m_log.LogText(L"Scanning for Signature\r\n");
  if (!tail) {
    m_log.LogPrintf(L"Failed to open installer file %s %x\r\n", modulePath, tail.error());
    return;
  }
  if (tail->readError != 0) {
    m_log.LogPrintf(L"Failed to read installer file %s\r\n", modulePath);
    m_log.LogSystemError(tail->readError);
    return;
  }
  if (tail->size < kInfoMinFileSize || !tail->bytes) return;
  const std::optional<InfoBlockLocation> found = FindEmbeddedInfo(*tail->bytes);
  if (!found) return;
  const std::string_view block(reinterpret_cast<const char*>(tail->bytes->data()) + found->offset, found->length);
  m_log.LogPrintf(L"Found embedded information '%s'\r\n", m_codec.FromAnsi(block.substr(0, block.find('\0'))));
  if (!output || m_workspace.GetWorkspaceFolder().empty()) return;
  if (const auto kind = m_tree.KindOf(*output); !kind || *kind == platform::PathKind::kLink) {
    m_log.LogPrintf(L"Refusing to write through '%s'\r\n", *output);
    return;
  }
  const auto file = m_tree.CreateOutputFile(*output);
  if (!file) {
    m_log.LogPrintf(L"Failed to create temp file %s %ld\r\n", *output, file.error());
    return;
  }
  if (const platform::SystemStatus written = (*file)->Write(block); written) {
    m_log.LogPrintf(L"Written out embedded information %ld bytes to file %s\r\n", block.size(), *output);
  } else {
    m_log.LogPrintf(L"Write fail for embedded information %ld bytes to file %s\r\n", block.size(), *output);
    m_log.LogSystemError(written.error());
  }
}

}  // namespace varnox::payload
