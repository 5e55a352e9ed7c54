// The installer's own Authenticode signature: the system's verdict, put
// into words for the log and the user, and the signer's details, read from
// the signature for the log only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cmdline/build_configuration.h"
#include "log/diagnostic_log.h"
#include "platform/result_codes.h"
#include "platform/trust_provider.h"

namespace varnox::checks {

// The words for a verdict on the file at |path| in |texts|' language and
// style; every text ends in "\n".
std::wstring DescribeTrustResult(const platform::TrustVerdict& verdict, const std::wstring& path,
                                 const cmdline::BuildConfiguration& texts);

// The tables a verdict is put into words from: the log's (always English)
// and the window's (the run's language).
struct SignatureTexts {
  const cmdline::BuildConfiguration& english;
  const cmdline::BuildConfiguration& shown;
};

// Verifies |path|, logs the description in English and returns the
// verdict's result unchanged, with its description for the window in
// |description|.
ResultCode VerifyFileSignature(platform::ITrustProvider& trust, log::DiagnosticLog& log, const std::wstring& path,
                               const SignatureTexts& texts, std::wstring& description);

// What the log tells of the signer.
struct SignerDetails {
  std::optional<std::wstring> programName;
  std::optional<std::wstring> publisherLink;
  std::optional<std::wstring> moreInfoLink;
  std::vector<std::uint8_t> serialNumber;  // as the certificate stores it: least significant byte first
  std::optional<std::wstring> issuerName;
  std::optional<std::wstring> subjectName;
};

// Reads the signer's details from the signature embedded in |path|, logging
// each step; false when the signature or its signer record cannot be read.
bool GetAuthenticodeInformation(platform::ITrustProvider& trust, log::DiagnosticLog& log, const std::wstring& path,
                                SignerDetails& details);

// A serial number as certificate viewers show it: most significant byte
// first, two upper-case hexadecimal digits a byte, no separators.
std::wstring FormatSerialNumber(const std::vector<std::uint8_t>& leastSignificantFirst);

// Logs the signer's details of the file at |path|, or that they could not
// be read. Decides nothing.
void LogSignerDetails(platform::ITrustProvider& trust, log::DiagnosticLog& log, const std::wstring& path);

}  // namespace varnox::checks
