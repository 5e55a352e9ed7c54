// Turning the module's TOOLKIT resources into files in the workspace:
// catalogue them, name them from the manifest, write the named ones; and the
// information block at the end of the executable, written as "info.xml".
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "log/diagnostic_log.h"
#include "payload/block_index.h"
#include "payload/catalogue.h"
#include "payload/compressed_extraction.h"
#include "toolkit/progress_counter.h"
#include "payload/workspace.h"
#include "platform/resource_source.h"
#include "platform/result_codes.h"
#include "platform/text_codec.h"
#include "platform/threading.h"
#include "platform/workspace_services.h"
#include "toolkit/crc32.h"

namespace varnox::payload {

class PayloadExtractor {
 public:
  PayloadExtractor(const platform::IResourceSource& resources, platform::IFolderTree& tree,
                   platform::IFileRemoval& removal, const platform::ITextCodec& codec, platform::IThreading& threading,
                   Workspace& workspace, log::DiagnosticLog& log)
      : m_resources(resources),
        m_tree(tree),
        m_removal(removal),
        m_codec(codec),
        m_threading(threading),
        m_workspace(workspace),
        m_log(log) {}

  // The whole extraction, not only the enumeration its name tells of:
  // catalogues the module's TOOLKIT resources into |catalogue|, names them
  // from the manifest, picks the program (|programPath|, unchanged when none
  // qualifies) and writes every named resource into the workspace, each
  // byte written counted in |progress| against the manifest's sizes of the
  // files to write. kOk, kFail or kCorruptFile.
  ResultCode EnumerateResources(platform::ModuleHandle module, ResourceList& catalogue, std::wstring& programPath,
                                toolkit::ProgressCounter& progress);

  // Reads the manifest, names the catalogued records and picks the program.
  // A manifest that names a file outside the workspace, or ends after a file
  // name, is refused (kFail) before any file is written.
  ResultCode WorkOutFileNames(ResourceList& catalogue, std::wstring& programPath);
  // Writes every named resource, in catalogue order, stopping at the first
  // failure. A compressed build's blocks are decoded first, all at once;
  // after a failure, the decoded files the walk did not reach are removed
  // again, so that what is on disk is what the log lists.
  ResultCode ExtractResources(const ResourceList& catalogue, toolkit::ProgressCounter& progress);
  // Writes one resource stored as it is; with |expectedCrc|, a file whose
  // bytes do not match it is removed again as corrupt.
  ResultCode ExtractFile(const CResource& resource, toolkit::ProgressCounter& progress,
                         std::optional<std::uint32_t> expectedCrc = std::nullopt);

  // Writes the information block carried at the end of |modulePath| into the
  // workspace as "info.xml", if there is one. What goes wrong is logged and
  // never stops the run.
  void ExtractEmbeddedInfo(const std::wstring& modulePath);

 private:
  ResultCode ExtractSelf(const CResource& resource, std::wstring& text);
  // The compressed build's block index into |index|; kOk with none for a
  // build without compression, kCorruptFile for one that cannot be read.
  ResultCode LoadBlockIndex(platform::ModuleHandle module, std::optional<BlockIndex>& index);
  // Opens the files that lie in blocks and decodes the blocks into them; a
  // file that did not come out whole is removed again.
  void DecodeBlockFiles(const ResourceList& catalogue, const BlockIndex& index, toolkit::ProgressCounter& progress);
  // One named file of a compressed build: its outcome logged as a stored
  // file's would be.
  ResultCode ExtractIndexedFile(const CResource& resource, const BlockIndex& index, toolkit::ProgressCounter& progress);

  // Copies |size| bytes of the module's file from |offset| on into |file|
  // (at |target|), summing them into |crc| when there is one; false, with
  // the cause logged, when not all arrived.
  bool CopyFromModuleFile(std::uint64_t offset, std::size_t size, platform::IOutputFile& file,
                          const std::wstring& target, toolkit::Crc32* crc, toolkit::ProgressCounter& progress);

  const platform::IResourceSource& m_resources;
  platform::IFolderTree& m_tree;
  platform::IFileRemoval& m_removal;
  const platform::ITextCodec& m_codec;
  platform::IThreading& m_threading;
  Workspace& m_workspace;
  log::DiagnosticLog& m_log;
  std::vector<std::uint8_t> m_copyBuffer;
  // A compressed build's files in blocks, sorted by id, each with its path
  // and what became of it.
  std::vector<BlockFileTarget> m_blockFiles;
  // The system's code of the file write that failed, logged after the line
  // that names the file.
  std::optional<std::uint32_t> m_writeError;
};

}  // namespace varnox::payload
