// Authenticode: the system's verdict on a file's signature, and the signer's
// details decoded from the signature embedded in it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace varnox::platform {

// WinVerifyTrust's result and the last-error code it left, read at once.
struct TrustVerdict {
  std::int32_t result = 0;
  std::uint32_t lastError = 0;
};

// A link of the signer's statement: its kind (1 URL, 2 moniker, 3 file)
// and, for a URL or a file, its text.
struct SignatureLink {
  std::uint32_t kind = 0;
  std::wstring text;
};

// The signer's statement about the program (the SPC_SP_OPUS_INFO attribute).
struct ProgramStatement {
  enum class Decoding { kOk, kSizeFailed, kAllocationFailed, kDecodeFailed };
  Decoding decoding = Decoding::kOk;
  // The system's code where decoding stopped; 0 when it did not.
  std::uint32_t error = 0;
  std::optional<std::wstring> programName;
  std::optional<SignatureLink> publisherInfo;
  std::optional<SignatureLink> moreInfo;
};

// The signer's certificate as found in the signature's certificate store.
struct SignerCertificate {
  std::vector<std::uint8_t> serialNumber;  // in the order the certificate stores it: least significant first
  std::optional<std::wstring> issuerName;
  std::optional<std::wstring> subjectName;
};

struct EmbeddedSignature {
  // How far the reading got: the signature message, then its signer record.
  enum class Reading { kOk, kNoSignature, kSignerInfoSizeFailed, kSignerInfoAllocationFailed, kSignerInfoReadFailed };
  Reading reading = Reading::kOk;
  // The system's code where reading stopped; 0 when it did not.
  std::uint32_t error = 0;
  // Nothing when the signer made no statement about the program.
  std::optional<ProgramStatement> statement;
  // Nothing when the signer's certificate is not in the signature.
  std::optional<SignerCertificate> certificate;
};

class ITrustProvider {
 public:
  virtual ~ITrustProvider() = default;
  // Verifies the file's embedded signature: no user interface, no
  // revocation checks, the SAFER flag set.
  virtual TrustVerdict VerifyFile(const std::wstring& path) = 0;
  virtual EmbeddedSignature ReadEmbeddedSignature(const std::wstring& path) = 0;
};

}  // namespace varnox::platform
