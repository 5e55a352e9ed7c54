#include "checks/signature_verification.h"

#include "res/string_table.h"
#include "toolkit/format.h"
#include "toolkit/path.h"

namespace varnox::checks {

namespace {

constexpr std::uint32_t kLinkUrl = 1;
constexpr std::uint32_t kLinkFile = 3;

// Whether the last error a verdict left says the file carries no signature
// at all, rather than one that could not be read.
bool LastErrorMeansUnsigned(std::uint32_t lastError) {
  // The last error is unsigned while the result codes are not, so the cast is needed to compare
  // the same bits.
  for (const ResultCode code : {kNoSignature, kTrustSubjectFormUnknown, kTrustProviderUnknown}) {
    if (lastError == static_cast<std::uint32_t>(code)) return true;
  }
  return false;
}

// A link's text is kept only for the kinds that carry one.
std::optional<std::wstring> LinkText(const platform::SignatureLink& link) {
  if (link.kind == kLinkUrl || link.kind == kLinkFile) return link.text;
  return std::nullopt;
}

// Copies the signer's statement about the program into the details. A statement that was not
// decoded is logged with its error and changes nothing in them; in a decoded one, an absent part
// is logged and skipped, so the parts after it are still read.
void GetProgAndPublisherInfo(const platform::ProgramStatement& statement, log::DiagnosticLog& log,
                             SignerDetails& details) {
  using Decoding = platform::ProgramStatement::Decoding;
  switch (statement.decoding) {
    case Decoding::kSizeFailed: log.LogText(L"GetProgAndPublisherInfo failed CryptDecodeObject\n"); break;
    case Decoding::kAllocationFailed: log.LogText(L"GetProgAndPublisherInfo failed Allocate1\n"); break;
    case Decoding::kDecodeFailed: log.LogText(L"GetProgAndPublisherInfo failed CryptoDecodeObject\n"); break;
    case Decoding::kOk: break;
  }
  if (statement.decoding != Decoding::kOk) {
    log.LogSystemError(statement.error);
    return;
  }
  if (statement.programName) {
    details.programName = statement.programName;
  } else {
    log.LogText(L"GetProgAndPublisherInfo failed pwszProgramName\n");
  }
  if (statement.publisherInfo) {
    // The result is empty for a link kind without usable text, so the kind logged next is what
    // tells that case from a missing link.
    details.publisherLink = LinkText(*statement.publisherInfo);
    log.LogPrintf(L"GetProgAndPublisherInfo switch 1 %d\n", statement.publisherInfo->kind);
  } else {
    log.LogText(L"GetProgAndPublisherInfo pPublisheInfo = null\n");
  }
  if (statement.moreInfo) {
    details.moreInfoLink = LinkText(*statement.moreInfo);
    log.LogPrintf(L"GetProgAndPublisherInfo switch MoreInfo %d\n", statement.moreInfo->kind);
  } else {
    log.LogText(L"GetProgAndPublisherInfo pMoreInfo = null\n");
  }
}

void GetSignerCertificateInfo(const platform::SignerCertificate& certificate, SignerDetails& details) {
  details.serialNumber = certificate.serialNumber;
  details.issuerName = certificate.issuerName;
  details.subjectName = certificate.subjectName;
}

// The pointer refers to the optional's own text, so it is good only while that optional lives and
// is unchanged. A text that is present but empty logs as '', an absent one as 'null'.
const wchar_t* OrNull(const std::optional<std::wstring>& text) { return text ? text->c_str() : L"null"; }

}  // namespace

std::wstring DescribeTrustResult(const platform::TrustVerdict& verdict, const std::wstring& path,
                                const cmdline::BuildConfiguration& texts) {
  std::wstring words;
  switch (verdict.result) {
    // Never shown: a verified file asks nothing.
    case kOk: return toolkit::Format(L"The file \"%s\" is signed and the signature was verified.\n", path);
    case kNoSignature:
      words = LastErrorMeansUnsigned(verdict.lastError)
                  ? texts.Text(IDS_MSG_SIGNATURE_NOT_SIGNED, path, verdict.lastError)
                  : texts.Text(IDS_MSG_SIGNATURE_UNKNOWN_ERROR, path, verdict.lastError);
      break;
    case kTrustExplicitDistrust: words = texts.Text(IDS_MSG_SIGNATURE_DISALLOWED); break;
    case kTrustSubjectNotTrusted: words = texts.Text(IDS_MSG_SIGNATURE_NOT_TRUSTED); break;
    case kTrustSecuritySettings: words = texts.Text(IDS_MSG_SIGNATURE_POLICY); break;
    case kTrustChainingError: words = texts.Text(IDS_MSG_SIGNATURE_CHAIN); break;
    default: words = texts.Text(IDS_MSG_SIGNATURE_ERROR, static_cast<std::uint32_t>(verdict.result)); break;
  }
  return words + L"\n";
}

ResultCode VerifyFileSignature(platform::ITrustProvider& trust, log::DiagnosticLog& log, const std::wstring& path,
                               const SignatureTexts& texts, std::wstring& description) {
  const platform::TrustVerdict verdict = trust.VerifyFile(path);
  log.LogPrintf(L"Digital verification: '%s'\n", DescribeTrustResult(verdict, path, texts.english));
  description = DescribeTrustResult(verdict, path, texts.shown);
  return verdict.result;
}

// Takes one way in and one way out, so the closing log line is written after a failure too. The
// details are touched only when the signature was read.
bool GetAuthenticodeInformation(platform::ITrustProvider& trust, log::DiagnosticLog& log, const std::wstring& path,
                                SignerDetails& details) {
  log.LogText(L"GetAuthenticodeInformation \n");
  bool read = false;
  // A path of exactly kMaxPath characters is refused too, since the terminating null needs a place
  // in the buffer.
  if (path.size() >= toolkit::kMaxPath) {
    // The path would not fit the buffer the signature is read through.
    log.LogPrintf(L"GetAuthenticodeInformation failed strcpy %s\n", path);
  } else {
    using Reading = platform::EmbeddedSignature::Reading;
    const platform::EmbeddedSignature signature = trust.ReadEmbeddedSignature(path);
    switch (signature.reading) {
      case Reading::kNoSignature: break;
      case Reading::kSignerInfoSizeFailed: log.LogText(L"GetAuthenticodeInformation failed CryptMsgGetParam\n"); break;
      case Reading::kSignerInfoAllocationFailed: log.LogText(L"GetAuthenticodeInformation failed Allocate 1\n"); break;
      case Reading::kSignerInfoReadFailed: log.LogText(L"GetAuthenticodeInformation failed SignerInfo \n"); break;
      case Reading::kOk:
        // The statement and the certificate are independent and may each be absent; the reading
        // still counts as successful, with the matching details left empty.
        if (signature.statement) GetProgAndPublisherInfo(*signature.statement, log, details);
        if (signature.certificate) GetSignerCertificateInfo(*signature.certificate, details);
        read = true;
        break;
    }
    // An unsigned file is no failure worth a code.
    if (!read && signature.reading != Reading::kNoSignature) log.LogSystemError(signature.error);
  }
  log.LogText(L"GetAuthenticodeInformation Fininshed\n");
  return read;
}

std::wstring FormatSerialNumber(const std::vector<std::uint8_t>& leastSignificantFirst) {
  std::wstring text;
  // Walks from the last byte to the first: the bytes 0A 1B 2C give "2C1B0A". Two digits a byte
  // keep the zero of 0A, without which the digits would no longer line up with bytes. An empty
  // number gives an empty text.
  for (auto byte = leastSignificantFirst.rbegin(); byte != leastSignificantFirst.rend(); ++byte) {
    text += toolkit::Format(L"%02X", *byte);
  }
  return text;
}

void LogSignerDetails(platform::ITrustProvider& trust, log::DiagnosticLog& log, const std::wstring& path) {
  SignerDetails details;
  // A false answer also covers a file without a signature, so this line does not by itself mean an
  // error.
  if (!GetAuthenticodeInformation(trust, log, path, details)) {
    log.LogText(L"Digital verification: Failed\n");
    return;
  }
  log.LogPrintf(L"Digital verification: SubjectName '%s'\n", OrNull(details.subjectName));
  log.LogPrintf(L"Digital verification: ProgramName '%s'\n", OrNull(details.programName));
  log.LogPrintf(L"Digital verification: MoreInfo    '%s'\n", OrNull(details.moreInfoLink));
  log.LogPrintf(L"Digital verification: SerialNumber %s\n", FormatSerialNumber(details.serialNumber));
  log.LogPrintf(L"Digital verification: IssuerName '%s'\n", OrNull(details.issuerName));
}

}  // namespace varnox::checks
