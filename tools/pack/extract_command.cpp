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

void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw PackError(path.string() + ": cannot be written");
}

}  // namespace

void Extract(const std::filesystem::path& executable, const std::filesystem::path& folder) {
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
  for (const auto& [id, record] : installer.records()) {
    if (const ResourceData* resource = installer.ToolkitResource(id)) {
      WriteFile(Target(folder, record.m_strFileName), resource->Load());
    }
  }
  if (installer.infoBlock()) WriteFile(folder / "info.xml", *installer.infoBlock());
}

}  // namespace varnox::pack
