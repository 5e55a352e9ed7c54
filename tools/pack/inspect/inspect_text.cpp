/*
 * Turns a finished InspectReport into plain text of headed sections, their rows mostly split into
 * columns by tabs. PrintInspectText is the way in: it runs the four section printers in a fixed
 * order (settings and strings, languages, manifest, compression) and then writes the program, the
 * redistributable, the unlisted resources, the pictures, the information block and the certificate
 * line itself. The printers share only the constant report and the stream and hand nothing to each
 * other. Findings that need attention stand out in capitals, such as MISSING, DAMAGED or SIZE
 * DIFFERS.
 */
#include <string>

#include "tools/pack/base/text.h"
#include "tools/pack/inspect/inspect_report.h"
#include "tools/pack/languages/language_tags.h"
#include "tools/pack/languages/translatable_texts.h"
#include "tools/pack/settings/configuration_entries.h"

namespace varnox::pack {

namespace {

// Converts first and escapes last, so that what TerminalSafe has passed goes to the terminal
// unchanged. The record pointer must be set.
std::string Name(const InspectedRecord& inspected) { return TerminalSafe(WideToUtf8(inspected.record->name)); }

void PrintStrings(const InspectReport& report, std::ostream& out) {
  out << "\nBuild configuration:\n";
  for (const InspectedSetting& setting : report.configuration) {
    out << "  " << setting.id << "\t" << (setting.value ? "\"" + TerminalSafe(*setting.value) + "\"" : "(missing)")
        << "\t" << setting.meaning << "\n";
  }
  out << "  .NET Framework: " << report.dotnetRequirement << "\n";
  out << "\nOther string-table entries:\n";
  for (const auto& [id, text] : report.strings) {
    // The rows are picked by the exact wording MeaningOf returns, so changing either phrase there
    // without changing it here would silently drop those entries. An id with another meaning is
    // left out.
    const std::string meaning = MeaningOf(id);
    if (meaning == "message text" || meaning == "not read by the bootstrapper") {
      out << "  " << id << "\t\"" << TerminalSafe(Utf16ToUtf8(text)) << "\"\t" << meaning << "\n";
    }
  }
}

void PrintLanguages(const InspectReport& report, std::ostream& out) {
  out << "\nLanguages:\n";
  out << "  " << TagOfLanguage(report.baseLanguage).value_or("?") << "\t" << LanguageIdText(report.baseLanguage)
      << "\tthe stub's own" << (report.defaultLanguage ? "" : ", the default") << "\n";
  // The yardstick for a complete language: with 40 translatable texts, a language carrying 38 is
  // printed as "38 of 40 texts".
  const std::size_t all = TranslatableTexts().size();
  // Falls back to the LANGID's text when the language has no tag, and stays empty when the stub's
  // own language is the default.
  const std::string defaultTag =
      report.defaultLanguage ? TagOfLanguage(*report.defaultLanguage).value_or(LanguageIdText(*report.defaultLanguage))
                             : std::string();
  // The two lists run in parallel: sameTexts must hold one entry for each language, in the same
  // order.
  for (std::size_t i = 0; i < report.languages.size(); ++i) {
    const CarriedLanguage& language = report.languages[i];
    const InspectReport::SameTexts& same = report.sameTexts[i];
    out << "  " << language.tag.value_or("?") << "\t" << LanguageIdText(language.langid) << "\t";
    if (language.texts.size() == all) {
      out << "every text";
    } else {
      out << language.texts.size() << " of " << all << " texts (the others: the stub's own)";
    }
    // A text as the English (or the default language's) was filled in by a
    // build, or never translated: either way, not this language's own.
    if (!same.asEnglish.empty()) out << ", " << same.asEnglish.size() << " of them the English";
    // The two counts never overlap, as asDefault leaves out texts already counted as English: 3
    // and 2 mean 5 texts that are not this language's own.
    if (!same.asDefault.empty()) out << ", " << same.asDefault.size() << " the default language's (" << defaultTag << ")";
    if (!language.tag) out << ", NOT a language this tool packs";
    // An empty optional equals no LANGID, so without a default no row here is marked; the stub's
    // row above carries the mark instead.
    if (report.defaultLanguage == language.langid) out << ", the default";
    out << "\n";
  }
}

void PrintManifest(const InspectReport& report, std::ostream& out) {
  if (!report.hasManifest) {
    out << "\nPayload manifest: none (resource TOOLKIT 101 is missing)\n";
    return;
  }
  out << "\nPayload manifest: " << CountOf(report.manifestSize, "byte") << ", " << CountOf(report.records.size(), "record")
      << (report.manifestValid ? "" : " (INVALID: it ends after a file name)") << "\n";
  for (const InspectedRecord& inspected : report.records) {
    out << "  " << inspected.record->id << "\t" << (inspected.record->size == 1 ? std::string("1 byte") : std::to_string(inspected.record->size) + " bytes") << "\t";
    // The first finding that applies wins, so a refused name hides a missing resource or a
    // differing size. The test for a null resource has to stay ahead of the last branch, which
    // reads the resource's size.
    if (const auto problem = inspected.NameProblem()) {
      out << "NAME REFUSED by the installer: " << TerminalSafe(WideToUtf8(*problem));
    } else if (inspected.usedAsFolder) {
      out << "ALSO A FOLDER of another file: Windows cannot make both";
    } else if (!inspected.resource) {
      out << "no such resource";
    } else if (inspected.matches) {
      out << "ok";
    } else {
      out << "SIZE DIFFERS: the resource has " << CountOf(inspected.resource->size, "byte");
    }
    out << "\t" << Name(inspected) << "\n";
  }
}

void PrintCompression(const InspectReport& report, std::ostream& out) {
  // Tested before blockIndex, which is null for a damaged index as well: the other way round,
  // damage would be reported as no compression.
  if (report.blockIndexProblem) {
    out << "\nCompression: DAMAGED block index: " << WideToUtf8(report.blockIndexProblem) << "\n";
    return;
  }
  if (!report.blockIndex) {
    out << "\nCompression: none (every file stored as it is)\n";
    return;
  }
  out << "\nCompression: LZMA, blocks of about " << report.blockIndex->blockSizeMB << " MB\n";
  // Blocks are printed counting from 1, to agree with the block column of the file table below.
  for (std::size_t block = 0; block < report.blockIndex->blocks.size(); ++block) {
    const payload::BlockRecord& record = report.blockIndex->blocks[block];
    out << "  block " << block + 1 << "\t" << CountOf(record.storedBytes, "byte") << " stored\t"
        << CountOf(record.decodedBytes, "byte") << " decoded\tdictionary " << CountOf(record.dictionaryBytes, "byte")
        << "\n";
  }
  out << "  id\tmethod\tstored\treal\tblock\tname\n";
  // A dash keeps "not known" apart from a real zero: an empty resource prints 0, an absent one
  // "-". The value is evaluated before the call even when it is not known, so the callers below
  // must guard their pointers themselves; the 0 they pass then is never shown.
  auto orDash = [](bool known, std::uint64_t value) { return known ? std::to_string(value) : std::string("-"); };
  for (const InspectedRecord& inspected : report.records) {
    out << "  " << inspected.record->id << "\t" << inspected.method << "\t"
        << orDash(inspected.resource, inspected.resource ? inspected.resource->size : 0) << "\t"
        << orDash(inspected.packed, inspected.packed ? inspected.packed->length : 0) << "\t"
        << orDash(inspected.block.has_value(), inspected.block.value_or(0)) << "\t" << Name(inspected) << "\n";
  }
}

const char* OriginText(PictureOrigin origin) { return NameOf(origin).text; }

}  // namespace

void PrintInspectText(const InspectReport& report, std::ostream& out) {
  out << TerminalSafe(report.file.string()) << ": " << report.architecture << "\n";
  PrintStrings(report, out);
  PrintLanguages(report, out);
  PrintManifest(report, out);
  PrintCompression(report, out);
  out << "\nProgram the installer runs: "
      << (report.program ? TerminalSafe(WideToUtf8(report.program->name)) + " (resource " +
                               std::to_string(report.program->id) + ")"
                         : "none")
      << "\n";
  out << "\n.NET Framework redistributable: "
      << (report.redistributable ? DescribeRedistributable(*report.redistributable) : std::string("none")) << "\n";
  out << "\nResources the manifest does not name:" << (report.unlisted.empty() ? " none" : "") << "\n";
  for (const CatalogueEntry& entry : report.unlisted) {
    out << "  TOOLKIT " << TerminalSafe(entry.name.ToString()) << "\t" << CountOf(entry.data->size, "byte") << "\n";
  }
  out << "\nPictures:\n";
  for (const InspectedPicture& picture : report.pictures) {
    for (const StoredPicture& scale : picture.scales) {
      out << "  " << picture.slot->name << " " << scale.percent << " % (picture " << scale.id << ")\t";
      // Presence is tested first, then the header, which is empty for a picture that cannot be
      // decoded; only the last branch may read the width and height. The origin belongs to the
      // picture as a whole, so its scales all show the same one.
      if (!scale.present) {
        // Only a 200 % picture may be missing: the installer scales the 100 % one.
        out << (scale.percent == 100 ? "MISSING" : "none: the installer scales the 100 % picture") << "\n";
      } else if (!scale.header) {
        out << "DAMAGED: not a picture the installer decodes; it shows none\n";
      } else {
        out << scale.header->width << " x " << scale.header->height << "\t" << OriginText(picture.origin) << "\n";
      }
    }
  }
  std::string sizes;
  // The separator goes in front of each size but the first: 16, 32 and 48 give "16, 32, 48", and
  // no images leave the string empty, which the next line relies on.
  for (int size : report.iconSizes) sizes += (sizes.empty() ? "" : ", ") + std::to_string(size);
  out << "  icon (icon group " << IDI_APPLICATION_ICON << ")\t" << (sizes.empty() ? "no images" : sizes + " pixels")
      << "\t" << OriginText(report.iconOrigin) << "\n";
  out << "\nInformation block: ";
  if (report.infoBlock) {
    // The size is the whole block's, while the text ends at the block's first zero byte, so the
    // number may be larger than the text suggests.
    out << CountOf(report.infoBlock->size(), "byte") << ": \"" << TerminalSafe(report.infoText) << "\"\n";
  } else {
    out << "none\n";
  }
  // The line is left open here so that the signer can follow on it; the last statement ends it in
  // every case.
  out << "Certificate table: "
      << (report.certificateTableSize ? CountOf(report.certificateTableSize, "byte") : "none");
  if (report.signer) {
    // get_if gives null instead of throwing when the variant holds the reason, and that is then
    // the only other alternative std::get can meet.
    if (const auto* names = std::get_if<SignerNames>(&*report.signer)) {
      out << ", signed by \"" << TerminalSafe(names->subject) << "\" (issued by \"" << TerminalSafe(names->issuer)
          << "\"; not verified here)";
    } else {
      out << ", its signer unknown: " << std::get<std::string>(*report.signer);
    }
  }
  out << "\n";
}

}  // namespace varnox::pack
