// The file, folder, security and GUID services the payload workspace needs.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace varnox::platform {

using Guid = std::array<std::uint8_t, 16>;

struct DirectoryEntry {
  std::wstring name;
  bool isDirectory = false;
  // A junction or symbolic link: removed itself, never followed.
  bool isLink = false;
};

class IWorkspaceServices {
 public:
  virtual ~IWorkspaceServices() = default;
  // A new GUID; nothing when none can be generated.
  virtual std::optional<Guid> NewGuid() = 0;
  // One folder level; false when it fails (it may exist already).
  virtual bool MakeFolder(const std::wstring& path) = 0;
  // A folder with all missing parents.
  virtual bool MakeFolderTree(const std::wstring& path) = 0;
  // Creates and closes a file that is deleted when closed: can the folder
  // take files?
  virtual bool ProbeFileCreation(const std::wstring& path) = 0;
  // Creates (replacing) a file for writing, without sharing; null on failure.
  virtual std::unique_ptr<IOutputFile> CreateOutputFile(const std::wstring& path) = 0;
  // The folder's entries (without "." and ".."); nothing when it cannot be
  // listed.
  virtual std::optional<std::vector<DirectoryEntry>> ListFolder(const std::wstring& path) = 0;
  virtual bool RemoveFile(const std::wstring& path) = 0;
  // Removes an empty folder.
  virtual bool RemoveFolder(const std::wstring& path) = 0;
  // Removes a junction or symbolic link itself, never what it points to.
  virtual bool RemoveLink(const std::wstring& path) = 0;
  virtual bool ChangeCurrentDirectory(const std::wstring& path) = 0;
  // Lets every user read and run what is in the folder (inherited by its
  // files and sub-folders); silent on failure.
  virtual void GrantEveryoneReadAndExecute(const std::wstring& path) = 0;
  // The last |count| bytes of |path| before its final |skip| bytes, and the
  // file's size; nothing when the file cannot be opened.
  struct FileTail {
    bool opened = false;
    std::uint32_t openError = 0;
    std::optional<std::uint64_t> size;
    std::optional<std::vector<std::uint8_t>> bytes;
  };
  virtual FileTail ReadFileTail(const std::wstring& path, std::size_t count, std::size_t skip) = 0;
  virtual std::uint32_t LastError() const = 0;
};

}  // namespace varnox::platform
