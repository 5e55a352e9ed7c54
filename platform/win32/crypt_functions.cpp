/*
 * Looks up the signature functions by name at run time and shares one table of them through
 * Crypt(), so a missing function shows up in complete() instead of stopping the program from
 * loading.
 */
#include "platform/win32/crypt_functions.h"

namespace varnox::platform {

// Members are initialised in the order the struct declares them, so both libraries must stay
// declared above the pointers that call Find on them. The compiler does not check the quoted name
// against the type beside it.
CryptFunctions::CryptFunctions()
    : WinVerifyTrust(wintrust.Find<decltype(::WinVerifyTrust)>("WinVerifyTrust")),
      CryptQueryObject(crypt32.Find<decltype(::CryptQueryObject)>("CryptQueryObject")),
      CryptMsgGetParam(crypt32.Find<decltype(::CryptMsgGetParam)>("CryptMsgGetParam")),
      CryptMsgClose(crypt32.Find<decltype(::CryptMsgClose)>("CryptMsgClose")),
      CertCloseStore(crypt32.Find<decltype(::CertCloseStore)>("CertCloseStore")),
      CryptDecodeObject(crypt32.Find<decltype(::CryptDecodeObject)>("CryptDecodeObject")),
      CertFindCertificateInStore(crypt32.Find<decltype(::CertFindCertificateInStore)>("CertFindCertificateInStore")),
      CertGetNameStringW(crypt32.Find<decltype(::CertGetNameStringW)>("CertGetNameStringW")),
      CertFreeCertificateContext(crypt32.Find<decltype(::CertFreeCertificateContext)>("CertFreeCertificateContext")) {}

// One null pointer makes the whole table incomplete. The handle owners' Release functions call
// through it without a check of their own.
bool CryptFunctions::complete() const {
  return WinVerifyTrust && CryptQueryObject && CryptMsgGetParam && CryptMsgClose && CertCloseStore &&
         CryptDecodeObject && CertFindCertificateInStore && CertGetNameStringW && CertFreeCertificateContext;
}

const CryptFunctions& Crypt() {
  // Threads that arrive during the first call wait until the table is built; lookups are not
  // repeated afterwards, so a pointer left null stays null.
  static const CryptFunctions functions;
  return functions;
}

}  // namespace varnox::platform
