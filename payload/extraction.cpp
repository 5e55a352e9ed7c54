#include "payload/extraction.h"

#include <algorithm>
#include <vector>

#include "payload/embedded_info.h"
#include "payload/manifest.h"
#include "toolkit/path.h"

namespace varnox::payload {

ResultCode PayloadExtractor::EnumerateResources(platform::ModuleHandle module, ResourceList& catalogue,
                                                std::wstring& programPath) {
  const platform::SystemResult<std::vector<std::uint32_t>> ids = resources_.EnumerateNames(module, kResourceType);
  if (!ids) {
    log_.LogText(L"Enumerate Resources has failed\n");
    return kFail;
  }
  for (const std::uint32_t id : *ids) {
    auto resource = std::make_unique<CResource>();
    resource->m_dwID = id;
    resource->m_hModule = module;
    resource->m_strType = kResourceType;
    catalogue.push_front(std::move(resource));
    log_.LogPrintf(L"Enumerate Resources %s %x\n", kResourceType, id);
  }
  log_.LogText(L"Enumerate Resources OK \n");
  const ResultCode named = WorkOutFileNames(catalogue, programPath);
  if (named != kOk) return named;
  return ExtractResources(catalogue);
}

ResultCode PayloadExtractor::ExtractSelf(const CResource& resource, std::wstring& text) {
  const platform::ResourceBytes found = resources_.Load(resource.m_hModule, resource.m_dwID, resource.m_strType);
  switch (found.step) {
    case platform::ResourceStep::kNotFound: log_.LogText(L"ExtractSelf FindResource has failed\n"); return kFail;
    case platform::ResourceStep::kLoadFailed: log_.LogText(L"ExtractSelf LoadResource has failed\n"); return kFail;
    case platform::ResourceStep::kLockFailed: log_.LogText(L"ExtractSelf LockResource has failed\n"); return kFail;
    case platform::ResourceStep::kOk: break;
  }
  text = codec_.FromAnsi(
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
      log_.LogPrintf(L"WorkOutFileNames %x\n", read);
      return read;
    }
    if (ParseManifest(text, records) != ManifestParse::kOk) {
      log_.LogText(L"Invalid manifest: it ends after a file name\n");
      log_.LogPrintf(L"WorkOutFileNames %x\n", kFail);
      return kFail;
    }
    break;
  }
  // A name that could reach outside the workspace, or that could not be
  // removed again from this workspace, makes the whole manifest invalid,
  // before anything is named or written.
  for (const auto& [id, record] : records) {
    if (PayloadNameProblem(record.m_strFileName)) {
      log_.LogPrintf(L"Invalid file name in manifest record %ld '%s'\n", id, record.m_strFileName);
      log_.LogPrintf(L"WorkOutFileNames %x\n", kFail);
      return kFail;
    }
    CResource named;
    named.m_strFileName = record.m_strFileName;
    if (!workspace_.GetTargetPath(named)) {
      log_.LogPrintf(L"File name too long for the workspace in manifest record %ld '%s'\n", id,
                     record.m_strFileName);
      log_.LogPrintf(L"WorkOutFileNames %x\n", kFail);
      return kFail;
    }
  }
  for (auto& resource : catalogue) {
    const auto found = records.find(resource->m_dwID);
    if (found == records.end()) continue;
    resource->m_strFileName = found->second.m_strFileName;
    resource->m_lSize = found->second.m_lSize;
    if (IsProgramFile(resource->m_strFileName)) {
      if (const auto target = workspace_.GetTargetPath(*resource)) programPath = *target;
    }
    log_.LogPrintf(L"Work Out FileName %s, Bytes %ld\n", resource->m_strFileName, resource->m_lSize);
  }
  log_.LogPrintf(L"WorkOutFileNames %x\n", kOk);
  return kOk;
}

ResultCode PayloadExtractor::ExtractResources(const ResourceList& catalogue) {
  ResultCode result = kOk;
  for (const auto& resource : catalogue) {
    if (resource->m_strFileName.empty()) continue;
    result = ExtractFile(*resource);
    log_.LogPrintf(L"Extract File %s %x\n", resource->m_strFileName, result);
    if (result != kOk) break;
  }
  // Not kept while the payload runs.
  copyBuffer_ = {};
  return result;
}

ResultCode PayloadExtractor::ExtractFile(const CResource& resource) {
  const platform::ResourceBytes found = resources_.Load(resource.m_hModule, resource.m_dwID, resource.m_strType);
  switch (found.step) {
    case platform::ResourceStep::kNotFound: log_.LogText(L"FindResource has failed\n"); return kFail;
    case platform::ResourceStep::kLoadFailed: log_.LogText(L"ResourceLoaded has failed\n"); return kFail;
    case platform::ResourceStep::kLockFailed: log_.LogText(L"LockResource has failed\n"); return kFail;
    case platform::ResourceStep::kOk: break;
  }
  const std::optional<std::wstring> target = workspace_.GetTargetPath(resource);
  if (!target) {
    log_.LogPrintf(L"%s Create file has failed\n", resource.m_strFileName);
    return kFail;
  }
  if (workspace_.MakeFoldersFor(resource) != kOk) {
    log_.LogPrintf(L"%s Create file has failed\n", *target);
    return kFail;
  }
  const auto file = files_.CreateOutputFile(*target);
  if (!file) {
    log_.LogPrintf(L"%s Create file has failed\n", *target);
    return kFail;
  }
  // Read from the file rather than the mapped image where possible: writing
  // straight from the mapping faults its pages in one at a time, several
  // times slower than reading the file, and keeps them all resident.
  const std::size_t written =
      found.fileOffset ? CopyFromModuleFile(*found.fileOffset, found.bytes.size(), **file, *target)
                       : (*file)->Write(std::string_view(reinterpret_cast<const char*>(found.bytes.data()),
                                                         found.bytes.size()));
  if (written != found.bytes.size()) return kFail;
  if (resource.m_lSize >= 0 && written == static_cast<std::size_t>(resource.m_lSize)) {
    log_.LogPrintf(L"%s written Ok\n", *target);
    return kOk;
  }
  log_.LogPrintf(L"%s Write file has failed\n", *target);
  return kCorruptFile;
}

std::size_t PayloadExtractor::CopyFromModuleFile(std::uint64_t offset, std::size_t size, platform::IOutputFile& file,
                                                const std::wstring& target) {
  // A megabyte at a time was the fastest of the sizes measured (64 KB
  // pieces took half as long again, 4 MB ones longer too). One buffer
  // serves every file.
  constexpr std::size_t kChunkBytes = std::size_t{1} << 20;
  if (copyBuffer_.size() < std::min(size, kChunkBytes)) copyBuffer_.resize(std::min(size, kChunkBytes));
  std::size_t copied = 0;
  while (copied < size) {
    const std::size_t wanted = std::min(copyBuffer_.size(), size - copied);
    const platform::SystemResult<std::size_t> read =
        resources_.ReadModuleFile(offset + copied, std::span(copyBuffer_.data(), wanted));
    if (!read || *read == 0) {
      log_.LogPrintf(L"%s Reading the installer file has failed %x\n", target, read ? 0u : read.error());
      break;
    }
    const std::size_t written =
        file.Write(std::string_view(reinterpret_cast<const char*>(copyBuffer_.data()), *read));
    copied += written;
    if (written != *read) break;
  }
  return copied;
}

ResultCode PayloadExtractor::ExtractEmbeddedInfo(const std::wstring& modulePath) {
  const std::optional<std::wstring> output =
      toolkit::AppendPath(workspace_.GetWorkspaceFolder(), L"info.xml", kTargetPathCapacity);
  const platform::SystemResult<platform::FileTail> tail = files_.ReadFileTail(modulePath, kInfoTailBytes, 1);
  log_.LogText(L"Scanning for Signature\r\n");
  if (!tail) {
    log_.LogPrintf(L"Failed to open installer file %s %x\r\n", modulePath, tail.error());
    return kOk;
  }
  if (tail->size < kInfoMinFileSize || !tail->bytes) return kOk;
  const std::optional<InfoBlockLocation> found = FindEmbeddedInfo(*tail->bytes);
  if (!found) return kOk;
  const std::string_view block(reinterpret_cast<const char*>(tail->bytes->data()) + found->offset, found->length);
  log_.LogPrintf(L"Found embedded information '%s'\r\n", codec_.FromAnsi(block.substr(0, block.find('\0'))));
  if (!output || workspace_.GetWorkspaceFolder().empty()) return kOk;
  if (const auto kind = files_.KindOf(*output); !kind || *kind == platform::PathKind::kLink) {
    log_.LogPrintf(L"Refusing to write through '%s'\r\n", *output);
    return kOk;
  }
  const auto file = files_.CreateOutputFile(*output);
  if (!file) {
    log_.LogPrintf(L"Failed to create temp file %s %ld\r\n", *output, file.error());
    return kOk;
  }
  if ((*file)->Write(block) == block.size()) {
    log_.LogPrintf(L"Written out embedded information %ld bytes to file %s\r\n", block.size(), *output);
  } else {
    log_.LogPrintf(L"Write fail for embedded information %ld bytes to file %s\r\n", block.size(), *output);
  }
  return kOk;
}

}  // namespace varnox::payload
