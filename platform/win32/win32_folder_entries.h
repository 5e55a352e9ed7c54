// The entries of a folder reached through the folder's own open handle, one
// name at a time (the native API's relative opens), never by a path from
// above: the folder may have been renamed meanwhile, and a path as deep as
// the tree costs its whole length at every step.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/workspace_services.h"
#include "toolkit/win32/unique_handle.h"
#include "toolkit/win32/windows_api.h"

namespace varnox::platform {

// What tells one file or folder from any other on the machine.
struct FileIdentity {
  std::uint32_t volume = 0;
  std::uint64_t index = 0;
  bool operator==(const FileIdentity&) const = default;
};

// What an entry of a folder is, as the folder lists it: a link shows here
// (Wine marks a link to a folder only in its folder's listing, never on the
// handle opened through it).
struct ListedEntry {
  std::uint32_t attributes = 0;
  std::uint64_t index = 0;
};

// Opens |name| in the folder |folder| as itself (a link is opened, not
// followed, where the system can), with |access|; |directory| asks for a
// folder. Sharing reading and writing, and deletion when |shareDelete|.
SystemResult<toolkit::UniqueHandle> OpenEntry(HANDLE folder, const std::wstring& name, ACCESS_MASK access,
                                              bool directory, bool shareDelete);

// The folder's entries. Wine lists a handle's folder once and answers every
// later listing of that handle from then: |fresh| reads them through a
// handle of its own, as the folder is now; otherwise through |folder|
// itself, which must be open for listing and never listed before.
SystemResult<std::vector<DirectoryEntry>> ListEntries(HANDLE folder, bool fresh);

// The one entry |name| of the folder as it lists it; kWin32FileNotFound when
// there is none.
SystemResult<ListedEntry> ListedEntryOf(HANDLE folder, const std::wstring& name);

// The file or folder an open handle refers to, and its attributes.
SystemResult<FileIdentity> IdentityOf(HANDLE handle, std::uint32_t* attributes = nullptr);

// The attributes of what an open handle refers to. Cheap under Wine at any
// depth, unlike IdentityOf, whose answer Wine works out from the path.
SystemResult<std::uint32_t> AttributesOf(HANDLE handle);

// Its number on its volume, as cheaply.
SystemResult<std::uint64_t> IndexOf(HANDLE handle);

// Its full name as the system resolved it, volume included: a link followed
// shows as its target's name.
SystemResult<std::wstring> FullNameOf(HANDLE handle);

}  // namespace varnox::platform
