/*
 * Prints a finished InspectReport as one JSON document without reading the installer again. The
 * top level holds the settings as ProjectSettingsOf gives them, and everything that was only
 * observed goes under "inspected". The helpers turn records, blocks and origins into JSON values.
 * What the installer lacks mostly appears as null or an empty array, so that a reader finds the
 * same keys. The ordered JSON type keeps the keys in the order they are added here.
 */
#include <nlohmann/json.hpp>

#include "tools/pack/base/text.h"
#include "tools/pack/inspect/inspect_report.h"
#include "tools/pack/languages/language_tags.h"
#include "tools/pack/project/project_file.h"

namespace varnox::pack {

namespace {

using Json = nlohmann::ordered_json;

// |value| or null.
template <typename T>
Json OrNull(const std::optional<T>& value) {
  // An optional that is set but holds an empty text stays "", so the output tells an empty value
  // from a missing one.
  return value ? Json(*value) : Json(nullptr);
}

// |record| must be set, while |resource| may be null and then gives a null resourceSize.
// "alsoAFolder" appears only when true, and "method" and "block" only for a compressed installer.
Json RecordJson(const InspectReport& report, const InspectedRecord& inspected) {
  const auto problem = inspected.NameProblem();
  Json entry = {
      {"id", inspected.record->id},
      {"name", WideToUtf8(inspected.record->name)},
      {"size", inspected.record->size},
      {"resourceSize", inspected.resource ? Json(inspected.resource->size) : Json(nullptr)},
      {"matches", inspected.matches},
      {"nameProblem", problem ? Json(WideToUtf8(*problem)) : Json(nullptr)}};
  if (inspected.usedAsFolder) entry["alsoAFolder"] = true;
  if (report.compressed) {
    entry["method"] = inspected.method;
    entry["block"] = OrNull(inspected.block);
  }
  return entry;
}

Json ManifestJson(const InspectReport& report) {
  // A null means there is no manifest at all; a damaged one still gives an object, with "valid"
  // false.
  if (!report.hasManifest) return nullptr;
  Json manifest = {{"size", report.manifestSize}, {"valid", report.manifestValid}};
  // Made an array before the loop, so a manifest without records prints [] and not null. The lists
  // below are set up the same way.
  manifest["records"] = Json::array();
  for (const InspectedRecord& inspected : report.records) manifest["records"].push_back(RecordJson(report, inspected));
  return manifest;
}

// Three outcomes: the block sizes when the index was read, an object with only "problem" when it
// was not, and null when the installer is not compressed.
Json CompressionJson(const InspectReport& report) {
  if (report.blockIndex) {
    Json blocks = Json::array();
    for (const payload::BlockRecord& block : report.blockIndex->blocks) {
      blocks.push_back(
          {{"storedSize", block.storedBytes}, {"size", block.decodedBytes}, {"dictionary", block.dictionaryBytes}});
    }
    return {{"blockSizeMB", report.blockIndex->blockSizeMB}, {"blocks", blocks}};
  }
  if (report.blockIndexProblem) return {{"problem", WideToUtf8(report.blockIndexProblem)}};
  return nullptr;
}

const char* OriginName(PictureOrigin origin) { return NameOf(origin).json; }

}  // namespace

void PrintInspectJson(const InspectReport& report, std::ostream& out) {
  // The settings under the project file's names, then what was found.
  InstallerFacts facts;
  // These facts come from outside the string table, so ProjectSettingsOf cannot draw them from
  // |strings| and gets them beside it.
  facts.is64 = report.is64;
  facts.program = report.program;
  facts.blockIndex = report.blockIndex;
  facts.infoBlock = report.infoBlock;
  facts.languages = report.languages;
  facts.pictures = report.pictureFiles;
  Json document = ProjectSettingsOf(report.strings, facts);
  // A rebuild takes the redistributable from beside the project file, where
  // extract --dotnet-redist writes it.
  if (report.redistributable) {
    document["dotnetRedist"] = kRedistributableFileName;
    document["dotnetRedistRelease"] = report.redistributable->release;
  }
  // ordered_json keeps an object's members in a vector, so a new key in |document| may move them
  // and leave this reference dangling. Top-level keys therefore have to be set before this line.
  Json& found = document["inspected"];
  // The path goes through its wide form to UTF-8, because string() would use the narrow code page
  // on Windows.
  found["file"] = Utf16ToUtf8(WideToUtf16(report.file.wstring()));
  found["architecture"] = report.architecture;
  found["configuration"] = Json::array();
  for (const InspectedSetting& setting : report.configuration) {
    found["configuration"].push_back(
        {{"id", setting.id}, {"value", OrNull(setting.value)}, {"meaning", setting.meaning}});
  }
  found["dotnetRequirement"] = report.dotnetRequirement;
  // Their texts are the settings' "languages"; here which ones, by id.
  found["languages"] = Json::array();
  // The base language comes first and is the default as long as no carried language has been found
  // for that setting.
  found["languages"].push_back({{"tag", OrNull(TagOfLanguage(report.baseLanguage))},
                                {"langid", LanguageIdText(report.baseLanguage)},
                                {"stubsOwn", true},
                                {"default", !report.defaultLanguage}});
  // sameTexts runs parallel to languages: InspectInstaller adds one entry for each language, in
  // the same order. The "default" test below is false for every language when defaultLanguage is
  // empty, as an empty optional equals no value.
  for (std::size_t i = 0; i < report.languages.size(); ++i) {
    const CarriedLanguage& language = report.languages[i];
    found["languages"].push_back({{"tag", OrNull(language.tag)},
                                  {"langid", LanguageIdText(language.langid)},
                                  {"texts", language.texts.size()},
                                  {"asEnglish", report.sameTexts[i].asEnglish},
                                  {"asDefault", report.sameTexts[i].asDefault},
                                  {"default", report.defaultLanguage == language.langid}});
  }
  found["manifest"] = ManifestJson(report);
  found["compression"] = CompressionJson(report);
  found["program"] = report.program ? Json({{"id", report.program->id},
                                            {"name", WideToUtf8(report.program->name)}})
                                    : Json(nullptr);
  found["unlisted"] = Json::array();
  for (const CatalogueEntry& entry : report.unlisted) {
    found["unlisted"].push_back({{"name", entry.name.ToString()}, {"size", entry.data->size}});
  }
  found["dotnetRedist"] = report.redistributable ? Json({{"size", report.redistributable->size},
                                                          {"release", report.redistributable->release},
                                                          {"name", report.redistributable->name},
                                                          {"signer", OrNull(report.redistributable->signer)}})
                                                 : Json(nullptr);
  // "size" counts the whole block while "text" ends at its first zero byte, so the text can be
  // shorter than the size says.
  found["infoBlock"] =
      report.infoBlock ? Json({{"size", report.infoBlock->size()}, {"text", report.infoText}}) : Json(nullptr);
  for (const InspectedPicture& picture : report.pictures) {
    Json scales = Json::array();
    for (const StoredPicture& scale : picture.scales) {
      // Absent scales are left out, so a picture with none prints an empty "scales" array beside
      // its origin.
      if (!scale.present) continue;
      Json entry = {{"percent", scale.percent}, {"id", scale.id}};
      // A picture that is present but has no readable header is still listed, marked as damaged in
      // place of its width and height.
      if (scale.header) {
        entry["width"] = scale.header->width;
        entry["height"] = scale.header->height;
      } else {
        entry["damaged"] = true;
      }
      scales.push_back(entry);
    }
    found["pictures"][picture.slot->name] = {{"origin", OriginName(picture.origin)}, {"scales", scales}};
  }
  found["pictures"]["icon"] = {{"origin", OriginName(report.iconOrigin)}, {"sizes", report.iconSizes}};
  found["certificateTable"] =
      report.certificateTableSize ? Json({{"size", report.certificateTableSize}}) : Json(nullptr);
  // InspectInstaller looks for a signer only when the table has a size, so "certificateTable" is
  // an object by now and gains a key.
  if (report.signer) {
    // The variant holds either the names or the reason they could not be read; exactly one of
    // "signer" and "signerProblem" is written.
    if (const auto* names = std::get_if<SignerNames>(&*report.signer)) {
      found["certificateTable"]["signer"] = {{"subject", names->subject}, {"issuer", names->issuer}};
    } else {
      found["certificateTable"]["signerProblem"] = std::get<std::string>(*report.signer);
    }
  }
  // Text the installer carries need not be valid UTF-8 (a block of any
  // bytes): such bytes come out as U+FFFD, so the output always parses.
  out << TerminalSafeJson(document.dump(2, ' ', false, Json::error_handler_t::replace)) << "\n";
}

}  // namespace varnox::pack
