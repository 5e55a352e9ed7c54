#include "payload/workspace_security.h"

namespace varnox::payload {

std::wstring WorkspaceSecurityDescriptor(const platform::ProcessIdentity& identity) {
  // OICI: inherited by files and sub-folders; FA full control; FRFX read
  // and execute.
  std::wstring sddl = L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FRFX;;;WD)";
  if (!identity.elevated) sddl += L"(A;OICI;FA;;;" + identity.userSid + L")";
  return sddl;
}

}  // namespace varnox::payload
