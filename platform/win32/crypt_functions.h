// The functions of WinTrust and CryptoAPI that the trust provider calls,
// taken from the system folder's DLLs on first use and kept for the life of
// the process, and owners for the handles they hand out.
#pragma once

#include "platform/win32/system_library.h"
#include "toolkit/win32/unique_handle.h"
#include "toolkit/win32/windows_api.h"

// After windows.h.
#include <wincrypt.h>
#include <wintrust.h>

namespace varnox::platform {

struct CryptFunctions {
  CryptFunctions();
  // True when every function was found.
  bool complete() const;

  SystemLibrary wintrust{L"wintrust.dll"};
  SystemLibrary crypt32{L"crypt32.dll"};
  decltype(::WinVerifyTrust)* WinVerifyTrust = nullptr;
  decltype(::CryptQueryObject)* CryptQueryObject = nullptr;
  decltype(::CryptMsgGetParam)* CryptMsgGetParam = nullptr;
  decltype(::CryptMsgClose)* CryptMsgClose = nullptr;
  decltype(::CertCloseStore)* CertCloseStore = nullptr;
  decltype(::CryptDecodeObject)* CryptDecodeObject = nullptr;
  decltype(::CertFindCertificateInStore)* CertFindCertificateInStore = nullptr;
  decltype(::CertGetNameStringW)* CertGetNameStringW = nullptr;
  decltype(::CertFreeCertificateContext)* CertFreeCertificateContext = nullptr;
};

const CryptFunctions& Crypt();

struct CertificateStoreTraits {
  using Handle = HCERTSTORE;
  static Handle Empty() { return nullptr; }
  // Without forcing other holders' contexts closed.
  static void Release(Handle store) { Crypt().CertCloseStore(store, 0); }
};
struct CryptMessageTraits {
  using Handle = HCRYPTMSG;
  static Handle Empty() { return nullptr; }
  static void Release(Handle message) { Crypt().CryptMsgClose(message); }
};
struct CertificateTraits {
  using Handle = PCCERT_CONTEXT;
  static Handle Empty() { return nullptr; }
  static void Release(Handle certificate) { Crypt().CertFreeCertificateContext(certificate); }
};

using UniqueCertificateStore = toolkit::UniqueResource<CertificateStoreTraits>;
using UniqueCryptMessage = toolkit::UniqueResource<CryptMessageTraits>;
using UniqueCertificate = toolkit::UniqueResource<CertificateTraits>;

}  // namespace varnox::platform
