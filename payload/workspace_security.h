// Who may do what in the workspace, as the security descriptor (in SDDL)
// that the workspace folder is created with.
//
// The installer runs elevated from a folder in the user's temporary folder;
// if the user's ordinary, unelevated processes could still write there,
// any of them could swap the payload between extraction and launch. So the
// access list is protected (nothing is inherited from the temporary folder)
// and is itself inherited by everything made inside: SYSTEM and
// Administrators have full control, Everyone may read and run, and the
// installer's own user gets full control only when the installer is not
// elevated (it could not write its own files otherwise).
#pragma once

#include <string>

#include "platform/workspace_services.h"

namespace varnox::payload {

std::wstring WorkspaceSecurityDescriptor(const platform::ProcessIdentity& identity);

// Whether nobody but the system and administrators can rename, delete or
// replace |folder|, anything in it, or any folder above it, going by the
// owners and access lists that |files| reports. A removal at the next
// restart goes by path, long after the installer has ended: only where
// nobody else can put a link on that path may it be asked for, or it could
// be sent to any file of the machine.
bool OnlyAdministratorsCanReplace(platform::IFolderSecurity& files, const std::wstring& folder);

}  // namespace varnox::payload
