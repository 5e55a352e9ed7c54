#include "platform/win32/win32_trust_provider.h"

#include <cstring>
#include <vector>

#include "platform/result_codes.h"
#include "platform/win32/crypt_functions.h"
#include "platform/win32/win32_sized_buffer.h"

// After windows.h.
#include <softpub.h>

namespace varnox::platform {

namespace {

constexpr DWORD kEncoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;

// dwLinkChoice tells which member of the union is valid, so text is filled only for a URL or a
// file. Another choice, such as a moniker, is kept with an empty text; no link at all gives
// nullopt.
std::optional<SignatureLink> ReadLink(const SPC_LINK* link) {
  if (!link) return std::nullopt;
  SignatureLink read{link->dwLinkChoice, {}};
  if (link->dwLinkChoice == SPC_URL_LINK_CHOICE && link->pwszUrl) read.text = link->pwszUrl;
  if (link->dwLinkChoice == SPC_FILE_LINK_CHOICE && link->pwszFile) read.text = link->pwszFile;
  return read;
}

// The signer's statement about the program, if the signature carries one.
std::optional<ProgramStatement> ReadStatement(const CMSG_SIGNER_INFO& signer) {
  const CRYPT_ATTRIBUTE* found = nullptr;
  // Only the authenticated attributes are searched, the ones the signer's signature covers. The
  // first match ends the loop.
  for (DWORD i = 0; i < signer.AuthAttrs.cAttr && !found; ++i) {
    const CRYPT_ATTRIBUTE& attribute = signer.AuthAttrs.rgAttr[i];
    if (attribute.pszObjId && std::strcmp(attribute.pszObjId, SPC_SP_OPUS_INFO_OBJID) == 0) found = &attribute;
  }
  if (!found) return std::nullopt;
  ProgramStatement statement;
  // The attribute exists but holds no value. That is returned as a statement with an error, to
  // keep it apart from nullopt, which means there is no such attribute.
  if (found->cValue == 0) {
    statement.decoding = ProgramStatement::Decoding::kSizeFailed;
    statement.error = static_cast<std::uint32_t>(CRYPT_E_ATTRIBUTES_MISSING);
    return statement;
  }
  const CRYPT_ATTR_BLOB& value = found->rgValue[0];
  const FilledBuffer block = AskSizeThenFill([&value](void* buffer, DWORD& size) {
    return Crypt().CryptDecodeObject(kEncoding, SPC_SP_OPUS_INFO_STRUCT, value.pbData, value.cbData, 0, buffer,
                                     &size) != FALSE;
  });
  switch (block.step) {
    case FilledBuffer::Step::kOk: break;
    case FilledBuffer::Step::kSizeFailed: statement.decoding = ProgramStatement::Decoding::kSizeFailed; break;
    case FilledBuffer::Step::kAllocationFailed: statement.decoding = ProgramStatement::Decoding::kAllocationFailed; break;
    case FilledBuffer::Step::kFillFailed: statement.decoding = ProgramStatement::Decoding::kDecodeFailed; break;
  }
  statement.error = block.error;
  // A block smaller than the structure, an empty result included, counts as a decoding failure. In
  // that case error stays 0, because no call failed.
  if (!block || block.size < sizeof(SPC_SP_OPUS_INFO)) {
    if (block) statement.decoding = ProgramStatement::Decoding::kDecodeFailed;
    return statement;
  }
  // The decoded structure points at strings inside its own block, so everything is copied out
  // before block is freed at the return.
  const auto* opus = reinterpret_cast<const SPC_SP_OPUS_INFO*>(block.bytes.get());
  if (opus->pwszProgramName) statement.programName = opus->pwszProgramName;
  statement.publisherInfo = ReadLink(opus->pPublisherInfo);
  statement.moreInfo = ReadLink(opus->pMoreInfo);
  return statement;
}

// Gives the display name of the subject, or of the issuer with CERT_NAME_ISSUER_FLAG. For the name
// Abc the system returns 4 characters, size becomes 8 bytes, and 8 / 2 - 1 = 3 characters are
// kept.
std::optional<std::wstring> CertificateName(PCCERT_CONTEXT certificate, DWORD flags) {
  const FilledBuffer name = AskSizeThenFill([&](void* buffer, DWORD& size) {
    // Counts in characters, terminator included; 1 is the empty name.
    const DWORD length = Crypt().CertGetNameStringW(certificate, CERT_NAME_SIMPLE_DISPLAY_TYPE, flags, nullptr,
                                                    static_cast<wchar_t*>(buffer), size / sizeof(wchar_t));
    size = length * sizeof(wchar_t);
    return length != 0;
  });
  if (!name || name.size < sizeof(wchar_t)) return std::nullopt;
  // Up to the terminator, which the system always writes.
  return std::wstring(reinterpret_cast<const wchar_t*>(name.bytes.get()), name.size / sizeof(wchar_t) - 1);
}

std::optional<SignerCertificate> ReadCertificate(HCERTSTORE store, const CMSG_SIGNER_INFO& signer) {
  // A signer info names its certificate by issuer and serial number. CERT_FIND_SUBJECT_CERT
  // compares just these two, so the other fields can stay zero.
  CERT_INFO wanted{};
  wanted.Issuer = signer.Issuer;
  wanted.SerialNumber = signer.SerialNumber;
  const UniqueCertificate certificate(
      Crypt().CertFindCertificateInStore(store, kEncoding, 0, CERT_FIND_SUBJECT_CERT, &wanted, nullptr));
  if (!certificate) return std::nullopt;
  // CryptoAPI holds the serial number with the least significant byte first, and the copy keeps
  // that order; a display in the usual form has to reverse it.
  const CRYPT_INTEGER_BLOB& serial = certificate.get()->pCertInfo->SerialNumber;
  SignerCertificate read;
  read.serialNumber.assign(serial.pbData, serial.pbData + serial.cbData);
  read.issuerName = CertificateName(certificate.get(), CERT_NAME_ISSUER_FLAG);
  read.subjectName = CertificateName(certificate.get(), 0);
  return read;
}

}  // namespace

TrustVerdict Win32TrustProvider::VerifyFile(const std::wstring& path) {
  // Without the system's trust provider nothing can be verified.
  if (!Crypt().complete()) return {kTrustProviderUnknown, ERROR_MOD_NOT_FOUND};
  WINTRUST_FILE_INFO file{};
  file.cbStruct = sizeof(file);
  file.pcwszFilePath = path.c_str();
  // The executable's own file is verified through the handle that the
  // payload is later read through.
  if (m_moduleFile.IsOpen() && path == m_moduleFile.Path()) file.hFile = m_moduleFile.Handle();
  WINTRUST_DATA request{};
  request.cbStruct = sizeof(request);
  request.dwUIChoice = WTD_UI_NONE;
  request.fdwRevocationChecks = WTD_REVOKE_NONE;
  request.dwUnionChoice = WTD_CHOICE_FILE;
  request.pFile = &file;
  request.dwStateAction = 0;
  request.dwProvFlags = WTD_SAFER_FLAG;
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  const LONG result = Crypt().WinVerifyTrust(nullptr, &action, &request);
  return {static_cast<std::int32_t>(result), ::GetLastError()};
}

EmbeddedSignature Win32TrustProvider::ReadEmbeddedSignature(const std::wstring& path) {
  EmbeddedSignature signature;
  if (!Crypt().complete()) {
    signature.reading = EmbeddedSignature::Reading::kNoSignature;
    signature.error = ERROR_MOD_NOT_FOUND;
    return signature;
  }
  HCERTSTORE rawStore = nullptr;
  HCRYPTMSG rawMessage = nullptr;
  const BOOL queried = Crypt().CryptQueryObject(CERT_QUERY_OBJECT_FILE, path.c_str(),
                                          CERT_QUERY_CONTENT_FLAG_PKCS7_SIGNED_EMBED, CERT_QUERY_FORMAT_FLAG_BINARY, 0,
                                          nullptr, nullptr, nullptr, &rawStore, &rawMessage, nullptr);
  // Saved at once, since later calls may overwrite the last error.
  const DWORD queryError = queried ? ERROR_SUCCESS : ::GetLastError();
  // The owners take both handles before the next return, so each path from here on releases them.
  const UniqueCertificateStore store(rawStore);
  const UniqueCryptMessage message(rawMessage);
  if (!queried) {
    signature.reading = EmbeddedSignature::Reading::kNoSignature;
    signature.error = queryError;
    return signature;
  }
  const FilledBuffer block = AskSizeThenFill([&message](void* buffer, DWORD& size) {
    return Crypt().CryptMsgGetParam(message.get(), CMSG_SIGNER_INFO_PARAM, 0, buffer, &size) != FALSE;
  });
  signature.error = block.error;
  switch (block.step) {
    case FilledBuffer::Step::kOk: break;
    case FilledBuffer::Step::kSizeFailed: signature.reading = EmbeddedSignature::Reading::kSignerInfoSizeFailed; break;
    case FilledBuffer::Step::kAllocationFailed:
      signature.reading = EmbeddedSignature::Reading::kSignerInfoAllocationFailed;
      break;
    case FilledBuffer::Step::kFillFailed: signature.reading = EmbeddedSignature::Reading::kSignerInfoReadFailed; break;
  }
  if (!block) return signature;
  // A result too small for the structure, an empty one included, must not reach the cast below.
  if (block.size < sizeof(CMSG_SIGNER_INFO)) {
    signature.reading = EmbeddedSignature::Reading::kSignerInfoReadFailed;
    return signature;
  }
  // The signer info points into block, which therefore has to live until the statement and the
  // certificate have been read.
  const auto& signer = *reinterpret_cast<const CMSG_SIGNER_INFO*>(block.bytes.get());
  // A missing statement or certificate shows as nullopt in its own field; it does not change
  // reading, which speaks of the signer info.
  signature.statement = ReadStatement(signer);
  signature.certificate = ReadCertificate(store.get(), signer);
  return signature;
}

}  // namespace varnox::platform
