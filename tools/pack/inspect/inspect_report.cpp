/*
 * Gathers what can be learned from a PackedInstaller into one InspectReport, which
 * PrintInspectJson prints. InspectInstaller works in steps that build on each other: strings, then
 * languages and the default among them, then the manifest's records checked against their
 * resources, then pictures, icon and signature. The report holds pointers to the installer's
 * records, block index and info block, so the installer has to outlive it. Given the resources of
 * a stub, it compares pictures and icon with them, which gives a firmer origin than the list of
 * replaced pictures alone.
 */
#include "tools/pack/inspect/inspect_report.h"

#include "tools/pack/inspect/stub_resources.h"

#include <algorithm>
#include <set>
#include <string_view>

#include "res/string_table.h"
#include "toolkit/ascii.h"
#include "tools/pack/base/text.h"
#include "tools/pack/languages/language_tags.h"
#include "tools/pack/pe/binary_layout.h"
#include "tools/pack/pe/reading_limits.h"
#include "tools/pack/languages/translatable_texts.h"
#include "tools/pack/resources/branding.h"
#include "tools/pack/resources/payload_plan.h"
#include "tools/pack/resources/string_table.h"
#include "tools/pack/settings/configuration_entries.h"
#include "tools/pack/settings/dotnet_requirement.h"

namespace varnox::pack {

namespace {

// |replaced| as ReplacedPictures gives it.
PictureOrigin OriginOf(bool present, const std::vector<std::string>& replaced, const std::string& name) {
  // Absence outweighs the list, so a picture that is listed as replaced but not there is reported
  // missing. The fourth origin, kNotTheStubs, needs a stub to compare with and is set in
  // InspectInstaller.
  if (!present) return PictureOrigin::kMissing;
  const bool byBuild = std::find(replaced.begin(), replaced.end(), name) != replaced.end();
  return byBuild ? PictureOrigin::kReplaced : PictureOrigin::kStub;
}

// As the bootstrapper logs it: up to the first zero byte.
std::string BlockText(const std::vector<std::uint8_t>& block) {
  std::string text;
  for (std::uint8_t byte : block) {
    // A block without a zero byte is taken to its end. The bytes are copied as they are and need
    // not form valid UTF-8.
    if (byte == 0) break;
    text += static_cast<char>(byte);
  }
  return text;
}

constexpr std::uint16_t kCertificateTypePkcsSignedData = 0x0002;

// The signer of the certificate table's first entry (WIN_CERTIFICATE: its
// length, revision and type, then the PKCS#7 SignedData).
std::variant<SignerNames, std::string> SignerOf(const PeImage& image) {
  // In the security directory the address field is a file offset and not a virtual address, which
  // is why it goes to ReadAt and is compared with the file size.
  const DataDirectory table = image.directory(kDirectorySecurity);
  // The offset is checked before the subtraction, which would otherwise wrap, and no sum is formed
  // that could overflow. In a file of 1000 bytes, a table at 900 may have 100 bytes: 1000 - 900 is
  // not less than 100. With 101 it is refused.
  if (table.size < 8 || table.rva > image.fileSize() || image.fileSize() - table.rva < table.size) {
    return std::string("the certificate table lies outside the file");
  }
  const std::vector<std::uint8_t> header = image.ReadAt(table.rva, 8);
  const std::uint32_t length = ReadU32(&header[0]);
  if (ReadU16(&header[6]) != kCertificateTypePkcsSignedData) return std::string("not an Authenticode signature");
  // The length includes the 8-byte header; a smaller one would make the subtraction below wrap to
  // a huge size.
  if (length < 8 || length > table.size) return std::string("its first entry does not fit the table");
  const std::size_t content = std::min<std::size_t>(length - 8, kMaxSignatureBytes);
  return ReadSignerNames(image.ReadAt(table.rva + 8, content));
}

// |resource| and |packed| may be null, which makes the record a mismatch where they are needed.
// Without compression, |packed| plays no part and the resource alone must have the size the
// manifest gives.
InspectedRecord RecordOf(const ManifestRecord& record, const ResourceData* resource,
                         const payload::FileRecord* packed, bool compressed) {
  InspectedRecord inspected;
  inspected.record = &record;
  inspected.resource = resource;
  inspected.packed = packed;
  const auto size = static_cast<std::uint64_t>(record.size);
  const bool inBlock = packed && packed->method == payload::StorageMethod::kLzma;
  if (!compressed) {
    inspected.matches = resource && resource->size == size;
    return inspected;
  }
  // A file in a block keeps an empty resource of its own.
  const std::uint64_t own = packed && !inBlock ? packed->length : 0;
  // Three sizes must agree. For a file of 5000 bytes the index must say 5000, and the file's own
  // resource must hold 5000 bytes if it is stored, or 0 if it sits in a block.
  inspected.matches = resource && packed && packed->length == size && resource->size == own;
  inspected.method = !packed ? "missing" : inBlock ? "lzma" : "stored";
  // Blocks are reported counting from 1, so index value 0 becomes block 1. A stored or missing
  // file leaves the field empty.
  if (inBlock) inspected.block = packed->block + 1;
  return inspected;
}

}  // namespace

// |stub| may be null; the origins then rest on ReplacedPictures alone.
InspectReport InspectInstaller(const PackedInstaller& installer, const std::filesystem::path& file,
                               const TypeMap* stub) {
  InspectReport report;
  report.file = file;
  report.is64 = installer.image().is64();
  report.architecture = report.is64 ? "x86-64 (PE32+)" : "i386 (PE32)";
  report.strings = installer.strings();
  report.baseLanguage = StringTableLanguage(installer.resources());
  report.languages = CarriedLanguages(installer.resources(), report.baseLanguage);
  if (const auto setting = report.strings.find(IDS_DEFAULT_LANGUAGE); setting != report.strings.end()) {
    for (const CarriedLanguage& language : report.languages) {
      // The setting counts only if it has exactly the text LanguageIdText gives for a carried
      // language. One that names a language not carried leaves defaultLanguage empty, and the base
      // language is reported as the default.
      if (Utf16ToUtf8(setting->second) == LanguageIdText(language.langid)) report.defaultLanguage = language.langid;
    }
  }
  // Points into report.languages, so that list must not grow or be replaced while the loop below
  // uses it.
  const CarriedLanguage* defaultCarried = nullptr;
  for (const CarriedLanguage& language : report.languages) {
    if (report.defaultLanguage == language.langid) defaultCarried = &language;
  }
  for (const CarriedLanguage& language : report.languages) {
    // Added before anything can be skipped, so that sameTexts[i] belongs to languages[i];
    // PrintInspectJson pairs them by index.
    InspectReport::SameTexts& same = report.sameTexts.emplace_back();
    for (const auto& [id, text] : language.texts) {
      const TranslatableText* known = FindTranslatableText(id);
      if (!known) continue;
      const auto base = report.strings.find(id);
      // The installer's own string comes before the built-in English one, so a text the build
      // changed is compared with the changed wording.
      const std::u16string english = base != report.strings.end() ? base->second : std::u16string(known->english);
      // A text equal to the English goes into asEnglish only, even when the default language has
      // the same one.
      if (text == english) {
        same.asEnglish.push_back(known->key);
        continue;
      }
      // The default language is not compared with itself, or each of its remaining texts would
      // count as a copy.
      if (!defaultCarried || defaultCarried == &language) continue;
      const auto fallback = defaultCarried->texts.find(id);
      if (fallback != defaultCarried->texts.end() && fallback->second == text) same.asDefault.push_back(known->key);
    }
  }
  // Each known entry gets a row, whether the installer has it or not; a missing one keeps an empty
  // value, printed as null.
  for (const ConfigurationEntry& entry : ConfigurationEntries()) {
    const auto found = report.strings.find(entry.id);
    InspectedSetting& setting = report.configuration.emplace_back();
    setting.id = entry.id;
    setting.meaning = entry.meaning;
    if (found != report.strings.end()) setting.value = Utf16ToUtf8(found->second);
  }
  report.dotnetRequirement = DescribeDotNetRequirement(EffectiveDotNetRows(report.strings));
  report.redistributable = CarriedRedistributable(installer.resources());
  const std::vector<std::string> replacedPictures = ReplacedPictures(installer.resources());

  report.hasManifest = installer.hasManifest();
  report.manifestSize = installer.manifestSize();
  report.manifestValid = installer.manifestValid();
  const auto& index = installer.blockIndex();
  // An index that could not be read also means compressed. Its records then find no entry, so
  // RecordOf gives them the method "missing" and no match.
  report.compressed = index || installer.blockIndexProblem();
  report.blockIndex = index ? &*index : nullptr;
  report.blockIndexProblem = installer.blockIndexProblem();
  std::vector<std::wstring_view> names;
  for (const auto& [id, record] : installer.records()) {
    report.records.push_back(RecordOf(record, installer.ToolkitResource(id), index ? index->FindFile(id) : nullptr,
                                      report.compressed));
    names.push_back(record.name);
  }
  // Whether a file name also serves as a folder depends on all the names, hence a second pass once
  // the list is complete. The lookup uses the ASCII lower-case form, so letter case makes no
  // difference.
  const std::set<std::wstring> usedAsFolders = FilesUsedAsFolders(names);
  for (InspectedRecord& inspected : report.records) {
    inspected.usedAsFolder = usedAsFolders.count(toolkit::ToAsciiLower<wchar_t>(inspected.record->name)) != 0;
  }

  for (const CatalogueEntry& entry : installer.Catalogue()) {
    // Only a numeric id can be listed, either the manifest's own or that of a record; a resource
    // with a text name is always reported as unlisted.
    const bool listed = !entry.name.isName() && (entry.name.id == payload::kManifestResourceId ||
                                                 installer.records().count(entry.name.id));
    if (!listed) report.unlisted.push_back(entry);
  }
  report.program = installer.Program();
  if (const auto& block = installer.infoBlock()) {
    report.infoBlock = &*block;
    report.infoText = BlockText(*block);
  }
  // Taken by reference because the report keeps the address of the slot; a copy would be gone
  // after the loop step.
  for (const PictureSlot& slot : kPictureSlots) {
    std::vector<StoredPicture> scales = StoredPictures(installer.resources(), slot);
    // The first scale stands for the whole picture, so StoredPictures has to return at least one
    // entry.
    const bool present = scales.front().present;
    PictureOrigin origin = OriginOf(present, replacedPictures, slot.name);
    if (stub && present) {
      const bool asStub = CarriesAsStub(installer.resources(), *stub, PictureType(), ResourceKey::Id(slot.id100)) &&
                          CarriesAsStub(installer.resources(), *stub, PictureType(), ResourceKey::Id(slot.id200));
      // The comparison outweighs the replaced list. If both sizes equal the stub's, the origin is
      // the stub; if they differ although the list says stub, it is kNotTheStubs; otherwise the
      // build replaced the picture.
      origin = asStub ? PictureOrigin::kStub
               : origin == PictureOrigin::kStub ? PictureOrigin::kNotTheStubs
                                                : PictureOrigin::kReplaced;
    }
    report.pictures.push_back({&slot, std::move(scales), origin});
  }
  report.pictureFiles = ReplacedPictureFiles(installer.resources());
  report.iconSizes = ApplicationIconSizes(installer.resources());
  const auto groups = installer.resources().find(ResourceKey::Id(kTypeGroupIcon));
  // The end test comes first, since an installer without any icon group has no entry to look into.
  const bool icon = groups != installer.resources().end() && groups->second.count(ResourceKey::Id(IDI_APPLICATION_ICON));
  report.iconOrigin = OriginOf(icon, replacedPictures, "icon");
  // Decided as for the pictures, except that one icon group takes the place of the two sizes.
  if (stub && icon) {
    const bool asStub = CarriesAsStub(installer.resources(), *stub, ResourceKey::Id(kTypeGroupIcon),
                                      ResourceKey::Id(IDI_APPLICATION_ICON));
    report.iconOrigin = asStub                                       ? PictureOrigin::kStub
                        : report.iconOrigin == PictureOrigin::kStub ? PictureOrigin::kNotTheStubs
                                                                    : PictureOrigin::kReplaced;
  }
  report.certificateTableSize = installer.certificateTableSize();
  // An installer without a certificate table leaves |signer| empty; with one, it holds either the
  // names or the reason there are none.
  if (report.certificateTableSize) report.signer = SignerOf(installer.image());
  return report;
}

}  // namespace varnox::pack
