// Who signed a PE file, read from its certificate table: the common name
// of the certificate that the Authenticode signature's signer names. Only
// read, for inspect to show; nothing here verifies anything (the installer
// verifies the signature with the system's trust provider before it runs
// the file).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace varnox::pack {

// The signer's common name (UTF-8) from the certificate table's first
// entry (WIN_CERTIFICATE holding PKCS #7 signed data); nothing when the
// table holds no such name.
std::optional<std::string> SignerCommonName(std::span<const std::uint8_t> certificateTable);

}  // namespace varnox::pack
