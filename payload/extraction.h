// Turning the module's TOOLKIT resources into files in the workspace:
// catalogue them, name them from the manifest, write the named ones; and the
// information block at the end of the executable, written as "info.xml".
#pragma once

#include <string>
#include <vector>

#include "log/diagnostic_log.h"
#include "payload/catalogue.h"
#include "payload/workspace.h"
#include "platform/resource_source.h"
#include "platform/result_codes.h"
#include "platform/text_codec.h"
#include "platform/workspace_services.h"

namespace varnox::payload {

class PayloadExtractor {
 public:
  PayloadExtractor(const platform::IResourceSource& resources, platform::IWorkspaceServices& files,
                   const platform::ITextCodec& codec, Workspace& workspace, log::DiagnosticLog& log)
      : resources_(resources), files_(files), codec_(codec), workspace_(workspace), log_(log) {}

  // The whole extraction, not only the enumeration its name tells of:
  // catalogues the module's TOOLKIT resources into |catalogue|, names them
  // from the manifest, picks the program (|programPath|, unchanged when none
  // qualifies) and writes every named resource into the workspace. kOk,
  // kFail or kCorruptFile.
  ResultCode EnumerateResources(platform::ModuleHandle module, ResourceList& catalogue, std::wstring& programPath);

  // Reads the manifest, names the catalogued records and picks the program.
  // A manifest that names a file outside the workspace, or ends after a file
  // name, is refused (kFail) before any file is written.
  ResultCode WorkOutFileNames(ResourceList& catalogue, std::wstring& programPath);
  ResultCode ExtractResources(const ResourceList& catalogue);
  ResultCode ExtractFile(const CResource& resource);

  // Writes the information block carried at the end of |modulePath| into the
  // workspace as "info.xml", if there is one. What goes wrong is logged and
  // never stops the run.
  void ExtractEmbeddedInfo(const std::wstring& modulePath);

 private:
  ResultCode ExtractSelf(const CResource& resource, std::wstring& text);
  // Copies |size| bytes of the module's file from |offset| on into |file|
  // (at |target|); false, with the cause logged, when not all arrived.
  bool CopyFromModuleFile(std::uint64_t offset, std::size_t size, platform::IOutputFile& file,
                          const std::wstring& target);

  const platform::IResourceSource& resources_;
  platform::IWorkspaceServices& files_;
  const platform::ITextCodec& codec_;
  Workspace& workspace_;
  log::DiagnosticLog& log_;
  std::vector<std::uint8_t> copyBuffer_;
};

}  // namespace varnox::payload
