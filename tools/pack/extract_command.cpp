#include <fstream>

#include "tools/pack/commands.h"
#include "tools/pack/pack_error.h"
#include "tools/pack/packed_installer.h"
#include "tools/pack/text.h"

namespace varnox::pack {

namespace {

std::filesystem::path Target(const std::filesystem::path& folder, const std::wstring& name) {
  std::filesystem::path path = folder;
  std::wstring element;
  for (wchar_t c : name + L'\\') {
    if (c != L'\\') {
      element += c;
      continue;
    }
    path /= WideToUtf8(element);
    element.clear();
  }
  return path;
}

// Written beside its place and renamed into it only when complete, so that
// a full disk leaves no truncated file behind.
void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::filesystem::path partial = path;
  partial += ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      out.close();
      std::error_code ignored;
      std::filesystem::remove(partial, ignored);
      throw PackError(path.string() + ": cannot be written (disk full?)");
    }
  }
  std::error_code error;
  std::filesystem::rename(partial, path, error);
  if (error) {
    std::filesystem::remove(partial, error);
    throw PackError(path.string() + ": cannot be written");
  }
}

}  // namespace

void Extract(const std::filesystem::path& executable, const std::filesystem::path& folder, bool payloadOnly) {
  const PackedInstaller installer(executable);
  const std::string name = executable.string();
  if (!installer.hasManifest()) throw PackError(name + ": has no payload manifest (resource TOOLKIT 101)");
  if (!installer.manifestValid()) throw PackError(name + ": its payload manifest ends after a file name");

  // Check everything before writing anything, as the installer would refuse.
  for (const auto& [id, record] : installer.records()) {
    const ResourceData* resource = installer.ToolkitResource(id);
    if (!resource) continue;  // a record without a resource is ignored
    if (const auto problem = payload::PayloadNameProblem(record.m_strFileName)) {
      throw PackError(name + ": payload file \"" + WideToUtf8(record.m_strFileName) + "\": " + WideToUtf8(*problem));
    }
    if (resource->size != static_cast<std::uint64_t>(record.m_lSize)) {
      throw PackError(name + ": payload file \"" + WideToUtf8(record.m_strFileName) + "\" has " +
                      std::to_string(resource->size) + " bytes, the manifest says " + std::to_string(record.m_lSize) +
                      " (the installer would report a corrupt file)");
    }
  }
  // In the installer's order: the information block first, so that a payload
  // file of the same name wins; then the payload, highest id first.
  if (installer.infoBlock() && !payloadOnly) WriteFile(folder / "info.xml", *installer.infoBlock());
  for (auto record = installer.records().rbegin(); record != installer.records().rend(); ++record) {
    if (const ResourceData* resource = installer.ToolkitResource(record->first)) {
      WriteFile(Target(folder, record->second.m_strFileName), resource->Load());
    }
  }
}

}  // namespace varnox::pack
