/*
 * Reports what a built installer holds, either as one JSON document or as text for a terminal. The
 * executable is read once into a PackedInstaller, and its pictures and manifest records are turned
 * into views that both outputs share, so the two agree on what matches, what is missing and what
 * was replaced. Those views mostly point into the installer object and must not outlive it. The
 * JSON branch returns before the text branch begins, so one call writes one form only.
 */
#include <algorithm>
#include <ostream>
#include <set>
#include <sstream>

#include "payload/manifest.h"
#include "toolkit/ascii.h"
#include "tools/pack/branding.h"
#include "tools/pack/commands.h"
#include "tools/pack/configuration_entries.h"
#include "tools/pack/packed_installer.h"
#include "tools/pack/payload_plan.h"
#include "tools/pack/project_file.h"
#include "tools/pack/text.h"

namespace varnox::pack {

namespace {

// The bytes 41 42 00 43 give "AB". A block without a zero byte is taken whole, and an empty one
// gives an empty string.
std::string BlockText(const std::vector<std::uint8_t>& block) {
  // As the bootstrapper logs it: up to the first zero byte.
  std::string text;
  for (std::uint8_t byte : block) {
    if (byte == 0) break;
    text += static_cast<char>(byte);
  }
  return text;
}

// "stub", "replaced" or "missing" (no 100 % picture, or no icon group);
// |replaced| as ReplacedPictures gives it.
std::string PictureOrigin(bool present, const std::vector<std::string>& replaced, const std::string& name) {
  // Presence is tested before the list of replaced names, so a picture that is gone reads as
  // missing even if the build recorded it as replaced.
  if (!present) return "missing";
  return std::find(replaced.begin(), replaced.end(), name) != replaced.end() ? "replaced" : "stub";
}

std::string OriginText(const std::string& origin) {
  return origin == "stub" ? "the stub's own" : origin == "replaced" ? "replaced by the build" : "MISSING";
}

// The pictures as the installer finds them: each at its scales, then the icon.
struct PicturesView {
  // One slot at its several scales. The origin is judged for the slot as a whole, so its scales
  // share it.
  struct Picture {
    const PictureSlot* slot;
    std::vector<StoredPicture> scales;
    std::string origin;
  };
  std::vector<Picture> pictures;
  std::vector<int> iconSizes;
  std::string iconOrigin;

  PicturesView(const TypeMap& resources, const std::vector<std::string>& replaced)
      : iconSizes(ApplicationIconSizes(resources)) {
    for (const PictureSlot& slot : kPictureSlots) {
      std::vector<StoredPicture> scales = StoredPictures(resources, slot);
      // The first scale stands for the slot: with only the 200 % picture there, the slot still
      // counts as missing. It must be read here, because the next statement moves the scales away
      // before PictureOrigin gets its argument.
      const bool present = scales.front().present;
      pictures.push_back({&slot, std::move(scales), PictureOrigin(present, replaced, slot.name)});
    }
    const auto groups = resources.find(ResourceKey::Id(kTypeGroupIcon));
    // Both the resource type and the group's id must be found; a tree with other icon groups only
    // still has a missing application icon.
    const bool icon = groups != resources.end() && groups->second.count(ResourceKey::Id(IDI_APPLICATION_ICON));
    iconOrigin = PictureOrigin(icon, replaced, "icon");
  }
};

// A manifest record beside the resource and the block-index entry that belong to it. The pointers
// are borrowed, and the last two may be null: no such resource, or no entry in a readable index.
struct RecordView {
  const payload::CResourceFile* record;
  const ResourceData* resource;
  const payload::FileRecord* packed;  // a compressed build's entry for it
  bool compressed;                    // the build has a block index
  // Without compression the resource must be as long as the record says. With it, the index entry
  // must give the record's size, and the resource holds the bytes only if the file is stored. For
  // an LZMA file of 5000 bytes the entry says 5000 and the resource must have 0 bytes, since the
  // data lies in a block; a stored one needs 5000 in both.
  bool matches() const {
    if (!resource) return false;
    if (!compressed) return resource->size == static_cast<std::uint64_t>(record->m_lSize);
    const std::uint64_t own = packed && packed->method == payload::StorageMethod::kStored ? packed->length : 0;
    return packed && packed->length == static_cast<std::uint64_t>(record->m_lSize) && resource->size == own;
  }
  // "lzma", "stored" or "none" (a build without compression).
  const char* method() const {
    // A fourth answer, "missing", is for a compressed build whose index has no entry for the file,
    // or whose index could not be read.
    if (!compressed) return "none";
    if (!packed) return "missing";
    return packed->method == payload::StorageMethod::kLzma ? "lzma" : "stored";
  }
  // Why the installer would refuse the record's name, if it would.
  std::optional<std::wstring> nameProblem() const { return payload::PayloadNameProblem(record->m_strFileName); }
  // Left out of the initial values and filled in afterwards, because it depends on the names of
  // all the records.
  bool usedAsFolder = false;  // another file's path goes through this name
};

}  // namespace

void Inspect(const std::filesystem::path& executable, bool json, std::ostream& out) {
  // Everything that may be refused is read before anything is printed.
  const PackedInstaller installer(executable);
  const auto strings = installer.strings();
  const PicturesView pictures(installer.resources(), ReplacedPictures(installer.resources()));
  std::vector<RecordView> records;
  const auto& index = installer.blockIndex();
  // A damaged index still marks the build as compressed. Otherwise its records would be reported
  // as "none" and their sizes checked by the rule for uncompressed builds.
  const bool compressed = index || installer.blockIndexProblem();
  std::vector<std::wstring_view> names;
  for (const auto& [id, record] : installer.records()) {
    records.push_back({&record, installer.ToolkitResource(id), index ? index->FindFile(id) : nullptr, compressed});
    names.push_back(record.m_strFileName);
  }
  // The check needs the complete list of names, hence a second pass over the views. Files "Data"
  // and "data\x.txt" clash on Windows although their case differs, so each name is looked up in
  // ASCII lower case.
  const std::set<std::wstring> usedAsFolders = FilesUsedAsFolders(names);
  for (RecordView& view : records) {
    view.usedAsFolder = usedAsFolders.count(toolkit::ToAsciiLower<wchar_t>(view.record->m_strFileName)) != 0;
  }
  std::vector<CatalogueEntry> unlisted;
  for (const CatalogueEntry& entry : installer.Catalogue()) {
    // The manifest's own resource counts as listed though no record names it. Records have numeric
    // ids, so a resource with a text name ends up among the unlisted.
    const bool listed = !entry.name.isName() && (entry.name.id == payload::kManifestResourceId ||
                                                 installer.records().count(entry.name.id));
    if (!listed) unlisted.push_back(entry);
  }
  const payload::CResourceFile* program = installer.Program();
  const char* architecture = installer.image().is64() ? "x86-64 (PE32+)" : "i386 (PE32)";
  // An absent entry gives no value rather than an empty string, so that JSON can show null and the
  // text "(missing)" where an empty entry would show "".
  auto valueOf = [&strings](std::uint32_t id) -> std::optional<std::string> {
    const auto found = strings.find(id);
    if (found == strings.end()) return std::nullopt;
    return Utf16ToUtf8(found->second);
  };

  if (json) {
    // The settings under the project file's names, then what was found.
    nlohmann::ordered_json document = ProjectSettingsOf(installer);
    // This reference points into the document, and an ordered_json object keeps its members in a
    // vector. Adding another top-level key while it is in use could move them and leave it
    // dangling.
    nlohmann::ordered_json& found = document["inspected"];
    found["file"] = Utf16ToUtf8(WideToUtf16(executable.wstring()));
    found["architecture"] = architecture;
    found["configuration"] = nlohmann::ordered_json::array();
    for (const ConfigurationEntry& entry : ConfigurationEntries()) {
      const auto value = valueOf(entry.id);
      found["configuration"].push_back(
          {{"id", entry.id}, {"value", value ? nlohmann::ordered_json(*value) : nullptr}, {"meaning", entry.meaning}});
    }
    // Null means that there is no manifest; a manifest without records has an empty array instead.
    if (!installer.hasManifest()) {
      found["manifest"] = nullptr;
    } else {
      nlohmann::ordered_json manifest = {{"size", installer.manifestSize()}, {"valid", installer.manifestValid()}};
      manifest["records"] = nlohmann::ordered_json::array();
      for (const RecordView& view : records) {
        const auto problem = view.nameProblem();
        nlohmann::ordered_json entry = {
            {"id", view.record->m_dwID},
            {"name", WideToUtf8(view.record->m_strFileName)},
            {"size", view.record->m_lSize},
            {"resourceSize", view.resource ? nlohmann::ordered_json(view.resource->size) : nullptr},
            {"matches", view.matches()},
            {"nameProblem", problem ? nlohmann::ordered_json(WideToUtf8(*problem)) : nullptr}};
        // Written only when true, so a reader has to take a missing key as false.
        if (view.usedAsFolder) entry["alsoAFolder"] = true;
        if (compressed) {
          entry["method"] = view.method();
          // Blocks count from 0 in the index but from 1 in both outputs. A record with "block" 1
          // therefore belongs to the first element of the "blocks" array below. A stored file has
          // no block and gets null.
          entry["block"] = view.packed && view.packed->method == payload::StorageMethod::kLzma
                               ? nlohmann::ordered_json(view.packed->block + 1)
                               : nlohmann::ordered_json(nullptr);
        }
        manifest["records"].push_back(entry);
      }
      found["manifest"] = manifest;
    }
    // Three outcomes for a reader to tell apart: a readable index gives its blocks, a damaged one
    // only "problem", and an uncompressed build null.
    if (index) {
      nlohmann::ordered_json blocks = nlohmann::ordered_json::array();
      for (const payload::BlockRecord& block : index->blocks) {
        blocks.push_back({{"storedSize", block.storedBytes},
                          {"size", block.decodedBytes},
                          {"dictionary", block.dictionaryBytes}});
      }
      found["compression"] = {{"blockSizeMB", index->blockSizeMB}, {"blocks", blocks}};
    } else if (const wchar_t* problem = installer.blockIndexProblem()) {
      found["compression"] = {{"problem", WideToUtf8(problem)}};
    } else {
      found["compression"] = nullptr;
    }
    found["program"] = program ? nlohmann::ordered_json({{"id", program->m_dwID},
                                                         {"name", WideToUtf8(program->m_strFileName)}})
                               : nlohmann::ordered_json(nullptr);
    found["unlisted"] = nlohmann::ordered_json::array();
    for (const CatalogueEntry& entry : unlisted) {
      found["unlisted"].push_back({{"name", entry.name.ToString()}, {"size", entry.data->size}});
    }
    // The size counts the whole block while the text ends at the first zero byte, so 10 bytes with
    // a zero in third place give size 10 and two characters.
    found["infoBlock"] = installer.infoBlock() ? nlohmann::ordered_json({{"size", installer.infoBlock()->size()},
                                                                         {"text", BlockText(*installer.infoBlock())}})
                                               : nlohmann::ordered_json(nullptr);
    for (const PicturesView::Picture& picture : pictures.pictures) {
      nlohmann::ordered_json scales = nlohmann::ordered_json::array();
      for (const StoredPicture& scale : picture.scales) {
        // Absent scales are left out, so the array may be empty; the origin beside it then tells
        // that the picture is missing.
        if (!scale.present) continue;
        nlohmann::ordered_json entry = {{"percent", scale.percent}, {"id", scale.id}};
        if (scale.header) {
          entry["width"] = scale.header->width;
          entry["height"] = scale.header->height;
        } else {
          entry["damaged"] = true;
        }
        scales.push_back(entry);
      }
      found["pictures"][picture.slot->name] = {{"origin", picture.origin}, {"scales", scales}};
    }
    // Added after the slots, and ordered_json keeps the order of insertion, so the icon comes last
    // as it does in the text.
    found["pictures"]["icon"] = {{"origin", pictures.iconOrigin}, {"sizes", pictures.iconSizes}};
    found["certificateTable"] = installer.certificateTableSize()
                                    ? nlohmann::ordered_json({{"size", installer.certificateTableSize()}})
                                    : nlohmann::ordered_json(nullptr);
    // Text the installer carries need not be valid UTF-8 (a block of any
    // bytes): such bytes come out as U+FFFD, so the output always parses.
    out << document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
    return;
  }

  out << TerminalSafe(executable.string()) << ": " << architecture << "\n\nBuild configuration:\n";
  for (const ConfigurationEntry& entry : ConfigurationEntries()) {
    const auto value = valueOf(entry.id);
    out << "  " << entry.id << "\t" << (value ? "\"" + TerminalSafe(*value) + "\"" : "(missing)") << "\t" << entry.meaning
        << "\n";
  }
  out << "\nOther string-table entries:\n";
  for (const auto& [id, text] : strings) {
    // Entries are chosen by the exact wording that MeaningOf returns. If either phrase changes
    // there, it has to change here too, or those entries silently drop out of the list.
    if (MeaningOf(id) == "message text" || MeaningOf(id) == "not read by the bootstrapper") {
      out << "  " << id << "\t\"" << TerminalSafe(Utf16ToUtf8(text)) << "\"\t" << MeaningOf(id) << "\n";
    }
  }
  if (!installer.hasManifest()) {
    out << "\nPayload manifest: none (resource TOOLKIT 101 is missing)\n";
  } else {
    out << "\nPayload manifest: " << installer.manifestSize() << " bytes, " << records.size() << " records"
        << (installer.manifestValid() ? "" : " (INVALID: it ends after a file name)") << "\n";
    for (const RecordView& view : records) {
      out << "  " << view.record->m_dwID << "\t" << view.record->m_lSize << " bytes\t";
      // Each record gets one verdict, and the first that applies wins: a refused name hides a
      // wrong size. The JSON gives these findings separately.
      if (const auto problem = view.nameProblem()) {
        out << "NAME REFUSED by the installer: " << TerminalSafe(WideToUtf8(*problem));
      } else if (view.usedAsFolder) {
        out << "ALSO A FOLDER of another file: Windows cannot make both";
      } else if (!view.resource) {
        out << "no such resource";
      } else if (view.matches()) {
        out << "ok";
      } else {
        out << "SIZE DIFFERS: the resource has " << view.resource->size << " bytes";
      }
      out << "\t" << TerminalSafe(WideToUtf8(view.record->m_strFileName)) << "\n";
    }
  }
  if (const wchar_t* problem = installer.blockIndexProblem()) {
    out << "\nCompression: DAMAGED block index: " << WideToUtf8(problem) << "\n";
  } else if (index) {
    out << "\nCompression: LZMA, blocks of about " << index->blockSizeMB << " MB\n";
    for (std::size_t block = 0; block < index->blocks.size(); ++block) {
      const payload::BlockRecord& record = index->blocks[block];
      out << "  block " << block + 1 << "\t" << record.storedBytes << " bytes stored\t" << record.decodedBytes
          << " bytes decoded\tdictionary " << record.dictionaryBytes << " bytes\n";
    }
    out << "  id\tmethod\tstored\treal\tblock\tname\n";
    // "stored" is the resource's own size and "real" the length in the index, so an intact LZMA
    // file of 5000 bytes in the first block shows 0, 5000 and 1.
    for (const RecordView& view : records) {
      const bool inBlock = view.packed && view.packed->method == payload::StorageMethod::kLzma;
      out << "  " << view.record->m_dwID << "\t" << view.method() << "\t"
          << (view.resource ? std::to_string(view.resource->size) : std::string("-")) << "\t"
          << (view.packed ? std::to_string(view.packed->length) : std::string("-")) << "\t"
          << (inBlock ? std::to_string(view.packed->block + 1) : std::string("-")) << "\t"
          << TerminalSafe(WideToUtf8(view.record->m_strFileName)) << "\n";
    }
  } else {
    out << "\nCompression: none (every file stored as it is)\n";
  }
  out << "\nProgram the installer runs: "
      << (program ? TerminalSafe(WideToUtf8(program->m_strFileName)) + " (resource " +
                        std::to_string(program->m_dwID) + ")"
                  : "none")
      << "\n";
  out << "\nResources the manifest does not name:" << (unlisted.empty() ? " none" : "") << "\n";
  for (const CatalogueEntry& entry : unlisted) {
    out << "  TOOLKIT " << TerminalSafe(entry.name.ToString()) << "\t" << entry.data->size << " bytes\n";
  }
  out << "\nPictures:\n";
  for (const PicturesView::Picture& picture : pictures.pictures) {
    for (const StoredPicture& scale : picture.scales) {
      out << "  " << picture.slot->name << " " << scale.percent << " % (picture " << scale.id << ")\t";
      // Presence comes first, because a picture that is absent has no header either and would
      // otherwise be called damaged.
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
  // The separator goes before each size but the first: 16 and 32 give "16, 32". An empty result is
  // what selects "no images" below.
  for (int size : pictures.iconSizes) sizes += (sizes.empty() ? "" : ", ") + std::to_string(size);
  out << "  icon (icon group " << IDI_APPLICATION_ICON << ")\t" << (sizes.empty() ? "no images" : sizes + " pixels")
      << "\t" << OriginText(pictures.iconOrigin) << "\n";
  out << "\nInformation block: ";
  if (installer.infoBlock()) {
    out << installer.infoBlock()->size() << " bytes: \"" << TerminalSafe(BlockText(*installer.infoBlock())) << "\"\n";
  } else {
    out << "none\n";
  }
  out << "Certificate table: "
      << (installer.certificateTableSize() ? std::to_string(installer.certificateTableSize()) + " bytes" : "none")
      << "\n";
}

}  // namespace varnox::pack
