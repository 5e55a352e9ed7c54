#include "tools/pack/codecs/signer_names.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace varnox::pack {

namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::uint8_t kSequence = 0x30;
constexpr std::uint8_t kSet = 0x31;
constexpr std::uint8_t kInteger = 0x02;
constexpr std::uint8_t kOid = 0x06;
constexpr std::uint8_t kExplicit0 = 0xA0;  // [0], constructed
constexpr std::uint8_t kImplicit1 = 0xA1;  // [1], constructed
// 1.2.840.113549.1.7.2 (signedData), 2.5.4.3 (commonName), 2.5.4.10 (organizationName).
constexpr std::uint8_t kSignedDataOid[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x02};
constexpr std::uint8_t kCommonNameOid[] = {0x55, 0x04, 0x03};
constexpr std::uint8_t kOrganizationOid[] = {0x55, 0x04, 0x0A};
// Far more certificates than any signature carries.
constexpr std::size_t kMaxCertificates = 64;

struct Element {
  std::uint8_t tag = 0;
  Bytes content;
  Bytes whole;  // tag, length and content
};

// Reads one DER element from the front of |in|, which then holds what
// follows it; nothing when it is cut short or not DER.
std::optional<Element> Next(Bytes& in) {
  if (in.size() < 2) return std::nullopt;
  Element element;
  element.tag = in[0];
  if ((element.tag & 0x1F) == 0x1F) return std::nullopt;  // high tag numbers: none in these structures
  std::size_t at = 2;
  std::size_t length = in[1];
  if (length & 0x80) {
    const std::size_t bytes = length & 0x7F;
    if (bytes == 0 || bytes > 4 || in.size() < 2 + bytes) return std::nullopt;  // indefinite, or past 4 GB
    length = 0;
    for (std::size_t i = 0; i < bytes; ++i) length = length << 8 | in[2 + i];
    at += bytes;
  }
  if (in.size() - at < length) return std::nullopt;
  element.content = in.subspan(at, length);
  element.whole = in.subspan(0, at + length);
  in = in.subspan(at + length);
  return element;
}

std::optional<Element> Expect(Bytes& in, std::uint8_t tag) {
  auto element = Next(in);
  if (!element || element->tag != tag) return std::nullopt;
  return element;
}

bool Equal(Bytes a, Bytes b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); }

void AppendUtf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// A directory string as UTF-8: UTF8String, PrintableString and IA5String as
// they are, T61String as Latin-1, BMPString from UTF-16 (a lone surrogate
// as U+FFFD).
std::string DirectoryString(const Element& value) {
  std::string text;
  switch (value.tag) {
    case 0x0C:
    case 0x13:
    case 0x16:
      return {value.content.begin(), value.content.end()};
    case 0x14:
      for (std::uint8_t byte : value.content) AppendUtf8(text, byte);
      return text;
    case 0x1E:
      for (std::size_t i = 0; i + 1 < value.content.size(); i += 2) {
        std::uint32_t unit = static_cast<std::uint32_t>(value.content[i]) << 8 | value.content[i + 1];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < value.content.size()) {
          const std::uint32_t low = static_cast<std::uint32_t>(value.content[i + 2]) << 8 | value.content[i + 3];
          if (low >= 0xDC00 && low <= 0xDFFF) {
            const std::uint32_t c = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            text += static_cast<char>(0xF0 | c >> 18);
            text += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            text += static_cast<char>(0x80 | (c & 0x3F));
            i += 2;
            continue;
          }
        }
        AppendUtf8(text, unit >= 0xD800 && unit <= 0xDFFF ? 0xFFFD : unit);
      }
      return text;
    default:
      return "?";
  }
}

// The name's common name, else its organisation; nothing when it is not a
// Name.
std::optional<std::string> NameText(Bytes name) {
  std::optional<std::string> common, organization;
  while (!name.empty()) {
    auto set = Expect(name, kSet);
    if (!set) return std::nullopt;
    Bytes attributes = set->content;
    while (!attributes.empty()) {
      auto attribute = Expect(attributes, kSequence);
      if (!attribute) return std::nullopt;
      Bytes fields = attribute->content;
      const auto oid = Expect(fields, kOid);
      const auto value = Next(fields);
      if (!oid || !value) return std::nullopt;
      if (!common && Equal(oid->content, kCommonNameOid)) common = DirectoryString(*value);
      if (!organization && Equal(oid->content, kOrganizationOid)) organization = DirectoryString(*value);
    }
  }
  if (common) return common;
  return organization.value_or("");
}

// A certificate's serial number, issuer and subject, as its TBSCertificate
// holds them.
struct CertificateNames {
  Bytes serial;
  Bytes issuer;  // the whole Name, to compare
  Bytes issuerContent;
  Bytes subjectContent;
};

std::optional<CertificateNames> ReadCertificate(Bytes certificate) {
  auto tbs = Expect(certificate, kSequence);
  if (!tbs) return std::nullopt;
  Bytes fields = tbs->content;
  auto first = Next(fields);
  if (first && first->tag == kExplicit0) first = Next(fields);  // the version
  if (!first || first->tag != kInteger) return std::nullopt;
  const auto algorithm = Expect(fields, kSequence);
  const auto issuer = Expect(fields, kSequence);
  const auto validity = Expect(fields, kSequence);
  const auto subject = Expect(fields, kSequence);
  if (!algorithm || !issuer || !validity || !subject) return std::nullopt;
  return CertificateNames{first->content, issuer->whole, issuer->content, subject->content};
}

}  // namespace

std::variant<SignerNames, std::string> ReadSignerNames(std::span<const std::uint8_t> signedData) {
  Bytes in = signedData;
  auto contentInfo = Expect(in, kSequence);
  if (!contentInfo) return std::string("not a DER ContentInfo");
  Bytes info = contentInfo->content;
  const auto type = Expect(info, kOid);
  if (!type || !Equal(type->content, kSignedDataOid)) return std::string("not PKCS#7 SignedData");
  auto wrapped = Expect(info, kExplicit0);
  if (!wrapped) return std::string("SignedData without its content");
  Bytes wrappedContent = wrapped->content;
  auto signedDataElement = Expect(wrappedContent, kSequence);
  if (!signedDataElement) return std::string("SignedData is not a sequence");
  Bytes fields = signedDataElement->content;
  if (!Expect(fields, kInteger) || !Expect(fields, kSet) || !Expect(fields, kSequence)) {
    return std::string("SignedData cut short before its certificates");
  }
  std::vector<Bytes> certificates;
  auto next = Next(fields);
  if (next && next->tag == kExplicit0) {
    Bytes list = next->content;
    while (!list.empty()) {
      auto certificate = Expect(list, kSequence);
      if (!certificate || certificates.size() == kMaxCertificates) return std::string("a damaged certificate list");
      certificates.push_back(certificate->content);
    }
    next = Next(fields);
  }
  if (next && next->tag == kImplicit1) next = Next(fields);  // revocation lists
  if (!next || next->tag != kSet) return std::string("SignedData without signer information");
  Bytes signers = next->content;
  auto signer = Expect(signers, kSequence);
  if (!signer) return std::string("no signer");
  Bytes signerFields = signer->content;
  const auto version = Expect(signerFields, kInteger);
  auto id = Next(signerFields);
  if (!version || !id) return std::string("signer information cut short");
  if (id->tag != kSequence) return std::string("the signer is named by its key identifier, which this tool does not read");
  Bytes issuerAndSerial = id->content;
  const auto issuer = Expect(issuerAndSerial, kSequence);
  const auto serial = Expect(issuerAndSerial, kInteger);
  if (!issuer || !serial) return std::string("the signer's issuer and serial number are damaged");
  for (const Bytes certificate : certificates) {
    const auto names = ReadCertificate(certificate);
    if (!names || !Equal(names->serial, serial->content) || !Equal(names->issuer, issuer->whole)) continue;
    const auto subject = NameText(names->subjectContent);
    const auto by = NameText(names->issuerContent);
    if (!subject || !by) return std::string("the signing certificate's names are damaged");
    return SignerNames{*subject, *by};
  }
  return std::string("the signing certificate is not among the signature's certificates");
}

std::optional<std::string> SignerCommonName(std::span<const std::uint8_t> certificateTable) {
  constexpr std::uint16_t kPkcsSignedData = 0x0002;
  if (certificateTable.size() < 8) return std::nullopt;
  const std::uint32_t length = static_cast<std::uint32_t>(certificateTable[0]) |
                               static_cast<std::uint32_t>(certificateTable[1]) << 8 |
                               static_cast<std::uint32_t>(certificateTable[2]) << 16 |
                               static_cast<std::uint32_t>(certificateTable[3]) << 24;
  const auto type = static_cast<std::uint16_t>(certificateTable[6] | certificateTable[7] << 8);
  if (type != kPkcsSignedData || length < 8 || length > certificateTable.size()) return std::nullopt;
  const auto read = ReadSignerNames(certificateTable.subspan(8, length - 8));
  if (const auto* names = std::get_if<SignerNames>(&read)) return names->subject;
  return std::nullopt;
}

}  // namespace varnox::pack
