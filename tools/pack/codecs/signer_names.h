// Who signed a file: the signing certificate's subject and issuer, read
// from the PKCS#7 SignedData of its certificate table (Authenticode). A
// minimal DER reader: definite lengths only, every length checked against
// what holds it, nesting no deeper than the structure; it reads names and
// verifies nothing (the installer checks the signature itself).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>

namespace varnox::pack {

struct SignerNames {
  std::string subject;  // the common name (CN), else the organisation (O); UTF-8 as the certificate holds it
  std::string issuer;
};

// The signer named by the first SignerInfo of |signedData| (a ContentInfo
// holding SignedData), found among its certificates by issuer and serial
// number; or why it cannot be told.
std::variant<SignerNames, std::string> ReadSignerNames(std::span<const std::uint8_t> signedData);

// The signer's name from a certificate table's first entry (WIN_CERTIFICATE:
// its length, revision and type, then the SignedData); nothing when the
// table holds no readable Authenticode signature.
std::optional<std::string> SignerCommonName(std::span<const std::uint8_t> certificateTable);

}  // namespace varnox::pack
