#include "tools/pack/codecs/signer_name.h"

#include <vector>

namespace varnox::pack {

namespace {

constexpr std::uint16_t kPkcsSignedData = 0x0002;
constexpr std::uint8_t kSequence = 0x30;
constexpr std::uint8_t kSet = 0x31;
constexpr std::uint8_t kInteger = 0x02;
constexpr std::uint8_t kObjectId = 0x06;
constexpr std::uint8_t kContextZero = 0xA0;  // [0], constructed
constexpr std::uint8_t kCommonNameOid[] = {0x55, 0x04, 0x03};

// One DER element: its tag, its content, and the whole of it.
struct Element {
  std::uint8_t tag = 0;
  std::span<const std::uint8_t> content;
  std::span<const std::uint8_t> whole;
};

// Reads DER elements one after another from a span.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : m_rest(bytes) {}

  bool empty() const { return m_rest.empty(); }

  std::optional<Element> Next() {
    if (m_rest.size() < 2) return std::nullopt;
    const std::uint8_t tag = m_rest[0];
    std::size_t length = m_rest[1];
    std::size_t header = 2;
    if (length & 0x80) {
      const std::size_t octets = length & 0x7F;
      if (octets == 0 || octets > 4 || m_rest.size() < 2 + octets) return std::nullopt;
      length = 0;
      for (std::size_t octet = 0; octet < octets; ++octet) length = length << 8 | m_rest[2 + octet];
      header += octets;
    }
    if (m_rest.size() - header < length) return std::nullopt;
    Element element{tag, m_rest.subspan(header, length), m_rest.first(header + length)};
    m_rest = m_rest.subspan(header + length);
    return element;
  }

  // The next element when it has |tag|.
  std::optional<Element> Next(std::uint8_t tag) {
    auto element = Next();
    if (!element || element->tag != tag) return std::nullopt;
    return element;
  }

 private:
  std::span<const std::uint8_t> m_rest;
};

bool Same(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

// UTF-8 of a directory string: UTF8String, PrintableString, IA5String and
// T61String as they stand (their common names are ASCII), BMPString from
// UTF-16.
std::optional<std::string> DirectoryString(const Element& value) {
  switch (value.tag) {
    case 0x0C:
    case 0x13:
    case 0x14:
    case 0x16:
      return std::string(value.content.begin(), value.content.end());
    case 0x1E: {
      std::string text;
      for (std::size_t at = 0; at + 1 < value.content.size(); at += 2) {
        const unsigned unit = static_cast<unsigned>(value.content[at] << 8 | value.content[at + 1]);
        if (unit < 0x80) {
          text += static_cast<char>(unit);
        } else if (unit < 0x800) {
          text += static_cast<char>(0xC0 | unit >> 6);
          text += static_cast<char>(0x80 | (unit & 0x3F));
        } else {
          text += static_cast<char>(0xE0 | unit >> 12);
          text += static_cast<char>(0x80 | (unit >> 6 & 0x3F));
          text += static_cast<char>(0x80 | (unit & 0x3F));
        }
      }
      return text;
    }
    default:
      return std::nullopt;
  }
}

// The common name of a Name (a sequence of sets of type and value).
std::optional<std::string> CommonName(std::span<const std::uint8_t> name) {
  Reader names(name);
  while (auto set = names.Next(kSet)) {
    Reader attributes(set->content);
    while (auto attribute = attributes.Next(kSequence)) {
      Reader pair(attribute->content);
      const auto type = pair.Next(kObjectId);
      const auto value = pair.Next();
      if (type && value && Same(type->content, kCommonNameOid)) return DirectoryString(*value);
    }
  }
  return std::nullopt;
}

// A certificate's serial number, issuer and subject.
struct Certificate {
  std::span<const std::uint8_t> serial, issuer, subject;
};

std::optional<Certificate> ReadCertificate(const Element& certificate) {
  Reader outer(certificate.content);
  const auto tbs = outer.Next(kSequence);
  if (!tbs) return std::nullopt;
  Reader fields(tbs->content);
  auto field = fields.Next();
  if (field && field->tag == kContextZero) field = fields.Next();  // the version
  if (!field || field->tag != kInteger) return std::nullopt;
  const auto serial = field->content;
  const auto algorithm = fields.Next(kSequence);
  const auto issuer = fields.Next(kSequence);
  const auto validity = fields.Next(kSequence);
  const auto subject = fields.Next(kSequence);
  if (!algorithm || !issuer || !validity || !subject) return std::nullopt;
  return Certificate{serial, issuer->content, subject->content};
}

}  // namespace

std::optional<std::string> SignerCommonName(std::span<const std::uint8_t> certificateTable) {
  // WIN_CERTIFICATE: length, revision, type, then the signature.
  if (certificateTable.size() < 8) return std::nullopt;
  const std::uint32_t length = static_cast<std::uint32_t>(certificateTable[0] | certificateTable[1] << 8 |
                                                          certificateTable[2] << 16 | certificateTable[3] << 24);
  const auto type = static_cast<std::uint16_t>(certificateTable[6] | certificateTable[7] << 8);
  if (type != kPkcsSignedData || length < 8 || length > certificateTable.size()) return std::nullopt;

  Reader file(certificateTable.subspan(8, length - 8));
  const auto contentInfo = file.Next(kSequence);
  if (!contentInfo) return std::nullopt;
  Reader info(contentInfo->content);
  if (!info.Next(kObjectId)) return std::nullopt;
  const auto explicitContent = info.Next(kContextZero);
  if (!explicitContent) return std::nullopt;
  const auto signedData = Reader(explicitContent->content).Next(kSequence);
  if (!signedData) return std::nullopt;

  // version, digest algorithms, content, [0] certificates, [1] CRLs, signer infos.
  Reader parts(signedData->content);
  std::vector<Certificate> certificates;
  std::optional<Element> signerInfos;
  while (auto part = parts.Next()) {
    if (part->tag == kContextZero) {
      Reader list(part->content);
      while (auto certificate = list.Next(kSequence)) {
        if (auto read = ReadCertificate(*certificate)) certificates.push_back(*read);
      }
    } else if (part->tag == kSet) {
      signerInfos = part;  // the last set: the digest algorithms come first
    }
  }
  if (!signerInfos) return std::nullopt;
  const auto signer = Reader(signerInfos->content).Next(kSequence);
  if (!signer) return std::nullopt;
  Reader signerFields(signer->content);
  if (!signerFields.Next(kInteger)) return std::nullopt;
  const auto issuerAndSerial = signerFields.Next(kSequence);
  if (!issuerAndSerial) return std::nullopt;
  Reader pair(issuerAndSerial->content);
  const auto issuer = pair.Next(kSequence);
  const auto serial = pair.Next(kInteger);
  if (!issuer || !serial) return std::nullopt;
  for (const Certificate& certificate : certificates) {
    if (Same(certificate.serial, serial->content) && Same(certificate.issuer, issuer->content)) {
      return CommonName(certificate.subject);
    }
  }
  return std::nullopt;
}

}  // namespace varnox::pack
