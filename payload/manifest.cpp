#include "payload/manifest.h"

#include <algorithm>
#include <cstddef>

#include "toolkit/ascii.h"
#include "toolkit/decimal.h"
#include "toolkit/format.h"

namespace varnox::payload {

namespace {

// The runtime tokenizer's behaviour with the separator set "*": skips any
// run of separators, then returns the text up to the next one; an empty
// token once the text is used up.
template <typename Char>
class FieldReader {
 public:
  explicit FieldReader(std::basic_string_view<Char> text) : m_text(text) {}
  std::basic_string_view<Char> Next() {
    while (m_pos < m_text.size() && m_text[m_pos] == Char('*')) ++m_pos;
    if (m_pos >= m_text.size()) return {};
    const std::size_t end = std::min(m_text.find(Char('*'), m_pos), m_text.size());
    const std::basic_string_view<Char> field = m_text.substr(m_pos, end - m_pos);
    m_pos = end < m_text.size() ? end + 1 : end;
    return field;
  }

 private:
  std::basic_string_view<Char> m_text;
  std::size_t m_pos = 0;
};

// A field as the installer's wide text has it: bytes stand for the code
// points of the same value.
std::wstring Widened(std::wstring_view field) { return std::wstring(field); }
std::wstring Widened(std::string_view field) {
  std::wstring wide;
  wide.reserve(field.size());
  // Through unsigned char first: where char is signed, byte 0xE9 would otherwise be sign-extended
  // to 0xFFE9 in a 16-bit wchar_t instead of becoming 0x00E9.
  for (char c : field) wide += static_cast<wchar_t>(static_cast<unsigned char>(c));
  return wide;
}
std::int32_t DecimalOf(std::wstring_view field) { return toolkit::ParseDecimal(field); }
std::int32_t DecimalOf(std::string_view field) { return toolkit::ParseDecimal(Widened(field)); }

// A field cannot be empty, so a gap shifts what follows: "102**5" gives 102 and then 5 as the file
// name, and the result is kMissingSize. |records| is not cleared first, and after an error it
// still holds the records read before it.
template <typename Char>
ManifestParse ParseFields(std::basic_string_view<Char> text, ManifestMap& records) {
  FieldReader<Char> reader(text);
  std::basic_string_view<Char> idText = reader.Next();
  while (!idText.empty()) {
    const std::basic_string_view<Char> fileName = reader.Next();
    const auto id = static_cast<std::uint32_t>(DecimalOf(idText));
    if (fileName.empty()) break;  // a dangling id is dropped
    const std::basic_string_view<Char> sizeText = reader.Next();
    if (sizeText.empty()) return ManifestParse::kMissingSize;
    records[id] = CResourceFile{id, DecimalOf(sizeText), Widened(fileName)};
    idText = reader.Next();
  }
  return ManifestParse::kOk;
}

bool IsLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }

bool IsPortNumber(wchar_t c) {
  // Windows takes the superscript digits one to three as port numbers too.
  return (c >= L'1' && c <= L'9') || c == L'\u00B9' || c == L'\u00B2' || c == L'\u00B3';
}

// The part before the first dot decides, lowered and without trailing blanks: "NUL .txt" becomes
// "nul" and is reserved, while "com10" has five characters and is not.
bool IsReservedDeviceName(std::wstring_view element) {
  // CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM1-9 and LPT1-9 name devices
  // whatever follows a dot.
  std::wstring base = toolkit::ToAsciiLower(element.substr(0, element.find(L'.')));
  while (!base.empty() && base.back() == L' ') base.pop_back();
  if (base == L"con" || base == L"prn" || base == L"aux" || base == L"nul" || base == L"conin$" ||
      base == L"conout$") {
    return true;
  }
  return base.size() == 4 && (base.starts_with(L"com") || base.starts_with(L"lpt")) && IsPortNumber(base[3]);
}

}  // namespace

ManifestParse ParseManifest(std::wstring_view text, ManifestMap& records) { return ParseFields(text, records); }

ManifestParse ParseManifest(std::string_view bytes, ManifestMap& records) { return ParseFields(bytes, records); }

std::wstring WriteManifest(const std::vector<CResourceFile>& records) {
  std::wstring text;
  for (const CResourceFile& record : records) {
    if (!text.empty()) text += L'*';
    text += toolkit::Format(L"%u*%s*%d", record.m_dwID, record.m_strFileName, record.m_lSize);
  }
  return text;
}

// The match need not be at the end: "setup.exe.bak" counts, a bare ".exe" does not.
bool IsProgramFile(std::wstring_view fileName) {
  const std::wstring lower = toolkit::ToAsciiLower(fileName);
  const std::size_t found = lower.find(L".exe");
  return found != std::wstring::npos && found > 0;
}

std::optional<std::wstring> PayloadNameProblem(std::wstring_view name) {
  // Must come first: front() below needs a name that is not empty.
  if (name.empty()) return L"the name is empty";
  if (name.size() > kMaxPayloadNameLength) {
    return toolkit::Format(L"the name is longer than %u characters, more than the installer can write in its workspace",
                           kMaxPayloadNameLength);
  }
  if (name.find(L'*') != std::wstring_view::npos) return L"'*' separates the manifest's fields";
  if (name.find(L'/') != std::wstring_view::npos) return L"'/' is not a separator here: use '\\'";
  if (name.front() == L'\\') return L"the name is not relative (it starts at a root, UNC or device path)";
  if (name.size() >= 2 && IsLetter(name[0]) && name[1] == L':') return L"the name starts with a drive";
  if (name.find(L':') != std::wstring_view::npos) return L"':' would name a stream or a drive";
  std::size_t start = 0;
  // "<=" lets a trailing backslash be seen: for "a\" the second round starts at 2, the size, and
  // finds an empty element. After the last real element, start is size + 1 and the loop ends.
  while (start <= name.size()) {
    std::size_t end = name.find(L'\\', start);
    if (end == std::wstring_view::npos) end = name.size();
    const std::wstring_view element = name.substr(start, end - start);
    if (element.empty()) return L"the name has an empty path element";
    if (element == L"." || element == L"..") return L"'.' and '..' elements could leave the workspace";
    if (element.back() == L'.' || element.back() == L' ') return L"Windows drops a trailing dot or blank";
    for (wchar_t c : element) {
      // '*', '/' and ':' were refused above and a backslash cannot be inside an element, so they
      // are not in this list.
      if (c < 0x20 || std::wstring_view(L"<>\"|?").find(c) != std::wstring_view::npos) {
        return L"the name holds a character Windows does not allow in file names";
      }
    }
    if (IsReservedDeviceName(element)) return L"the element names a device";
    start = end + 1;
  }
  return std::nullopt;
}

}  // namespace varnox::payload
