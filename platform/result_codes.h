// Result codes that cross subsystems: signed 32-bit values in the COM style
// (0 success, negative failure) and the few Win32 error numbers the
// installer hands on as they are.
#pragma once

#include <cstdint>

namespace varnox {

using ResultCode = std::int32_t;

constexpr ResultCode MakeResult(std::uint32_t bits) { return static_cast<ResultCode>(bits); }

inline constexpr ResultCode kOk = 0;
inline constexpr ResultCode kHelpRequested = 1;
inline constexpr ResultCode kFail = MakeResult(0x80004005);              // E_FAIL
inline constexpr ResultCode kAbort = MakeResult(0x80004004);             // E_ABORT
inline constexpr ResultCode kInvalidArg = MakeResult(0x80070057);        // E_INVALIDARG
inline constexpr ResultCode kInvalidParameter = MakeResult(0x80030057);  // STG_E_INVALIDPARAMETER
inline constexpr ResultCode kMediumFull = MakeResult(0x80030070);        // STG_E_MEDIUMFULL
inline constexpr ResultCode kNotAdministrator = MakeResult(0x80110413);
inline constexpr ResultCode kDotNetMissing = MakeResult(0x80110409);
inline constexpr ResultCode kCorruptFile = MakeResult(0x80040167);
inline constexpr ResultCode kOutOfMemory = MakeResult(0x8007000E);       // E_OUTOFMEMORY
inline constexpr ResultCode kMsiEngineTooOld = 1613;  // ERROR_INSTALL_PACKAGE_VERSION
// A "<installer>.local" redirection beside the installer: refused to run.
// HRESULT_FROM_WIN32(ERROR_ACCESS_DISABLED_BY_POLICY).
inline constexpr ResultCode kDllRedirection = MakeResult(0x800704EC);

// The trust provider's verdicts that the installer tells apart. The first
// also stops a run whose signature was refused.
inline constexpr ResultCode kNoSignature = MakeResult(0x800B0100);              // TRUST_E_NOSIGNATURE
inline constexpr ResultCode kTrustProviderUnknown = MakeResult(0x800B0001);     // TRUST_E_PROVIDER_UNKNOWN
inline constexpr ResultCode kTrustSubjectFormUnknown = MakeResult(0x800B0003);  // TRUST_E_SUBJECT_FORM_UNKNOWN
inline constexpr ResultCode kTrustSubjectNotTrusted = MakeResult(0x800B0004);   // TRUST_E_SUBJECT_NOT_TRUSTED
inline constexpr ResultCode kTrustChainingError = MakeResult(0x800B010A);       // CERT_E_CHAINING
inline constexpr ResultCode kTrustExplicitDistrust = MakeResult(0x800B0111);    // TRUST_E_EXPLICIT_DISTRUST
inline constexpr ResultCode kTrustSecuritySettings = MakeResult(0x80092026);    // CRYPT_E_SECURITY_SETTINGS

// Win32 error numbers the logic tells apart.
inline constexpr std::uint32_t kWin32FileNotFound = 2;         // ERROR_FILE_NOT_FOUND
inline constexpr std::uint32_t kWin32PathNotFound = 3;         // ERROR_PATH_NOT_FOUND
inline constexpr std::uint32_t kWin32AccessDenied = 5;         // ERROR_ACCESS_DENIED
inline constexpr std::uint32_t kWin32NotEnoughMemory = 8;      // ERROR_NOT_ENOUGH_MEMORY
inline constexpr std::uint32_t kWin32SharingViolation = 32;    // ERROR_SHARING_VIOLATION
inline constexpr std::uint32_t kWin32LockViolation = 33;       // ERROR_LOCK_VIOLATION
inline constexpr std::uint32_t kWin32EndOfFile = 38;           // ERROR_HANDLE_EOF
inline constexpr std::uint32_t kWin32DirectoryNotEmpty = 145;  // ERROR_DIR_NOT_EMPTY
// A link that could not be removed without reaching what it points to.
inline constexpr std::uint32_t kWin32ReparsePointEncountered = 4395;  // ERROR_REPARSE_POINT_ENCOUNTERED

// HRESULT_FROM_WIN32: a Win32 error number as a failure code.
constexpr ResultCode ResultFromWin32(std::uint32_t error) {
  if (static_cast<ResultCode>(error) <= 0) return static_cast<ResultCode>(error);
  return MakeResult((error & 0x0000FFFFu) | 0x80070000u);
}

}  // namespace varnox
