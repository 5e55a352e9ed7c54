#include "tools/pack/resource_tree.h"

#include <algorithm>
#include <fstream>
#include <set>

#include "toolkit/ascii.h"
#include "tools/pack/binary_layout.h"
#include "tools/pack/pack_error.h"
#include "tools/pack/pe_image.h"
#include "tools/pack/text.h"

namespace varnox::pack {

namespace {

// Set in the second field of a directory entry when the other bits are the offset of a further
// directory; clear when they lead to a data entry.
constexpr std::uint32_t kSubdirectoryFlag = 0x80000000u;
// The same bit in the first field: set when the rest is the offset of a name, clear when the field
// is a numeric id.
constexpr std::uint32_t kNameFlag = 0x80000000u;
constexpr std::uint32_t kDataAlignment = 8;
constexpr std::size_t kStreamChunk = 1 << 20;

class SectionReader {
 public:
  SectionReader(const PeImage& image, const Section& section)
      : image_(image), section_(section), bytes_(image.ReadSection(section)) {}

  // Bytes at section offset |offset|; throws when outside the section.
  const std::uint8_t* At(std::uint32_t offset, std::uint32_t size) const {
    if (offset > bytes_.size() || bytes_.size() - offset < size) Malformed();
    return bytes_.data() + offset;
  }

  std::u16string NameAt(std::uint32_t offset) const {
    const std::uint16_t length = ReadU16(At(offset, 2));
    const std::uint8_t* text = At(offset + 2, 2u * length);
    std::u16string name;
    for (std::uint16_t i = 0; i < length; ++i) name += static_cast<char16_t>(ReadU16(text + 2 * i));
    return name;
  }

  ResourceKey KeyOf(std::uint32_t field) const {
    if (field & kNameFlag) return ResourceKey::Name(NameAt(field & ~kNameFlag));
    if (field > 0xFFFF) Malformed();
    return ResourceKey::Id(static_cast<std::uint16_t>(field));
  }

  // Calls visit(key, field) for each entry of the directory at |offset|.
  // Each directory is read once: a tree whose entries share a directory
  // (which no resource compiler writes) would otherwise be walked
  // exponentially often.
  template <typename Visit>
  void ForEachEntry(std::uint32_t offset, Visit&& visit) {
    if (!visited_.insert(offset).second) Malformed();
    const std::uint8_t* header = At(offset, 16);
    const std::uint32_t count = ReadU16(header + 12) + ReadU16(header + 14);
    const std::uint8_t* entries = At(offset + 16, 8 * count);
    for (std::uint32_t i = 0; i < count; ++i) visit(ReadU32(entries + 8 * i), ReadU32(entries + 8 * i + 4));
  }

  ResourceData DataAt(std::uint32_t offset) {
    const std::uint8_t* entry = At(offset, 16);
    const std::uint32_t rva = ReadU32(entry);
    const std::uint32_t size = ReadU32(entry + 4);
    if (rva < section_.virtualAddress) Malformed();
    // Data entries do not overlap in a real tree: all of them together fit
    // the section, which bounds what is copied.
    dataBytes_ += size;
    if (dataBytes_ > bytes_.size()) Malformed();
    ResourceData data = ResourceData::FromBytes({});
    const std::uint8_t* bytes = At(rva - section_.virtualAddress, size);
    data.bytes.assign(bytes, bytes + size);
    data.size = size;
    data.codePage = ReadU32(entry + 8);
    return data;
  }

  [[noreturn]] void Malformed() const {
    throw PackError(image_.path().string() + ": the resource section is malformed");
  }

 private:
  const PeImage& image_;
  const Section& section_;
  std::vector<std::uint8_t> bytes_;
  std::set<std::uint32_t> visited_;
  std::uint64_t dataBytes_ = 0;
};

}  // namespace

// Upper-casing on creation makes keys compare without regard to ASCII case, so "icon" and "ICON"
// are one key.
ResourceKey ResourceKey::Name(std::u16string_view name) {
  return {toolkit::ToAsciiUpper(name), 0};
}

// LayoutResourceSection writes entries in map order, and the PE format wants named entries first
// and each group ascending; this comparison provides that order.
bool ResourceKey::operator<(const ResourceKey& other) const {
  if (isName() != other.isName()) return isName();  // names first
  if (isName()) return *name < *other.name;
  return id < other.id;
}

std::string ResourceKey::ToString() const { return isName() ? Utf16ToUtf8(*name) : "#" + std::to_string(id); }

ResourceData ResourceData::FromBytes(std::vector<std::uint8_t> bytes) {
  ResourceData data;
  // The size is taken before the move on the next line empties the source vector.
  data.size = bytes.size();
  data.bytes = std::move(bytes);
  return data;
}

ResourceData ResourceData::FromFile(const std::filesystem::path& file) {
  std::error_code error;
  const std::uint64_t size = std::filesystem::file_size(file, error);
  if (error || !std::ifstream(file, std::ios::binary)) throw PackError(file.string() + ": cannot be read");
  ResourceData data;
  data.file = file;
  data.size = size;
  return data;
}

ResourceData ResourceData::FromFile(const std::filesystem::path& file, std::uint64_t size) {
  ResourceData data;
  data.file = file;
  data.size = size;
  return data;
}

std::vector<std::uint8_t> ResourceData::Load() const {
  if (!file) return bytes;
  std::ifstream in(*file, std::ios::binary);
  std::vector<std::uint8_t> loaded(static_cast<std::size_t>(size));
  in.read(reinterpret_cast<char*>(loaded.data()), static_cast<std::streamsize>(size));
  if (!in) throw PackError(file->string() + ": cannot be read");
  return loaded;
}

TypeMap ReadResourceTree(const PeImage& image) {
  TypeMap types;
  const DataDirectory directory = image.directory(kDirectoryResource);
  if (directory.rva == 0) return types;
  const Section* section = image.SectionOf(directory.rva);
  if (!section || directory.rva != section->virtualAddress) {
    throw PackError(image.path().string() + ": the resource directory does not start its section");
  }
  SectionReader reader(image, *section);
  reader.ForEachEntry(0, [&](std::uint32_t typeField, std::uint32_t typeTarget) {
    if (!(typeTarget & kSubdirectoryFlag)) reader.Malformed();
    NameMap& names = types[reader.KeyOf(typeField)];
    reader.ForEachEntry(typeTarget & ~kSubdirectoryFlag, [&](std::uint32_t nameField, std::uint32_t nameTarget) {
      if (!(nameTarget & kSubdirectoryFlag)) reader.Malformed();
      LanguageMap& languages = names[reader.KeyOf(nameField)];
      reader.ForEachEntry(nameTarget & ~kSubdirectoryFlag, [&](std::uint32_t langField, std::uint32_t langTarget) {
        if ((langTarget & kSubdirectoryFlag) || (langField & kNameFlag) || langField > 0xFFFF) reader.Malformed();
        languages[static_cast<std::uint16_t>(langField)] = reader.DataAt(langTarget);
      });
    });
  });
  return types;
}

// Works in two passes, because directories refer forward to entries, names and data whose places
// depend on the total sizes. One id type, a name "APP" and one language with 5 bytes of data give
// 72 bytes of directories, the data entry at 72, the name at 88, the data at 96 and a size of 101.
ResourceSectionLayout LayoutResourceSection(const TypeMap& types, std::uint32_t sectionRva) {
  // Sizes first: directories, then data entries, then names, then data.
  std::uint64_t directoriesSize = 16 + 8 * types.size();
  std::uint64_t dataEntries = 0;
  std::uint64_t namesSize = 0;
  // A name costs its 2-byte length and 2 bytes per unit; an id sits in the entry itself and costs
  // nothing here.
  auto nameSize = [](const ResourceKey& key) { return key.isName() ? 2 + 2 * key.name->size() : 0; };
  for (const auto& [type, names] : types) {
    namesSize += nameSize(type);
    directoriesSize += 16 + 8 * names.size();
    for (const auto& [name, languages] : names) {
      namesSize += nameSize(name);
      directoriesSize += 16 + 8 * languages.size();
      dataEntries += languages.size();
    }
  }
  const std::uint64_t dataEntriesStart = directoriesSize;
  const std::uint64_t namesStart = dataEntriesStart + 16 * dataEntries;
  std::uint64_t dataStart = namesStart + namesSize;
  dataStart = AlignUp<std::uint64_t>(dataStart, kDataAlignment);

  std::vector<std::uint8_t> head;
  std::vector<std::uint8_t> entryTable;
  std::vector<std::uint8_t> nameTable;
  std::vector<const ResourceData*> blobs;
  // Hands out directory offsets before the directories are written. It must advance in the order
  // they are later appended: all type directories, then all name directories.
  std::uint64_t nextDirectory = 16 + 8 * types.size();
  std::uint64_t nextData = dataStart;
  std::uint64_t total = dataStart;

  // Appends the name as a side effect, so it must run exactly once per entry. A name used under
  // two types is stored twice, as the size pass counted it.
  auto keyField = [&](const ResourceKey& key) -> std::uint32_t {
    if (!key.isName()) return key.id;
    const std::uint64_t offset = namesStart + nameTable.size();
    AppendU16(nameTable, static_cast<std::uint16_t>(key.name->size()));
    for (char16_t c : *key.name) AppendU16(nameTable, c);
    return kNameFlag | static_cast<std::uint32_t>(offset);
  };
  auto directoryHeader = [](std::vector<std::uint8_t>& out, std::size_t named, std::size_t ids) {
    AppendU32(out, 0);  // characteristics
    AppendU32(out, 0);  // time stamp
    AppendU32(out, 0);  // version
    AppendU16(out, static_cast<std::uint16_t>(named));
    AppendU16(out, static_cast<std::uint16_t>(ids));
  };
  auto counts = [](const auto& map) {
    std::size_t named = 0;
    for (const auto& entry : map) named += entry.first.isName() ? 1 : 0;
    return std::pair{named, map.size() - named};
  };

  // Breadth first: the root, then every type's directory, then every name's.
  const auto [typeNames, typeIds] = counts(types);
  directoryHeader(head, typeNames, typeIds);
  for (const auto& [type, names] : types) {
    AppendU32(head, keyField(type));
    AppendU32(head, kSubdirectoryFlag | static_cast<std::uint32_t>(nextDirectory));
    nextDirectory += 16 + 8 * names.size();
  }
  for (const auto& [type, names] : types) {
    const auto [named, ids] = counts(names);
    directoryHeader(head, named, ids);
    for (const auto& [name, languages] : names) {
      AppendU32(head, keyField(name));
      AppendU32(head, kSubdirectoryFlag | static_cast<std::uint32_t>(nextDirectory));
      nextDirectory += 16 + 8 * languages.size();
    }
  }
  std::uint64_t nextEntry = dataEntriesStart;
  for (const auto& [type, names] : types) {
    for (const auto& [name, languages] : names) {
      directoryHeader(head, 0, languages.size());
      for (const auto& [language, data] : languages) {
        AppendU32(head, language);
        // Without the subdirectory flag, which marks this as the offset of a data entry.
        AppendU32(head, static_cast<std::uint32_t>(nextEntry));
        nextEntry += 16;
        // The data entry: where the data will be once the section is loaded.
        if (sectionRva + nextData > 0xFFFFFFFFull || data.size > 0xFFFFFFFFull) {
          throw PackError("the resources do not fit in a PE image");
        }
        // The one place that stores an address instead of a section offset: data at 96 in a
        // section at 0x5000 is recorded as 0x5060.
        AppendU32(entryTable, static_cast<std::uint32_t>(sectionRva + nextData));
        AppendU32(entryTable, static_cast<std::uint32_t>(data.size));
        AppendU32(entryTable, data.codePage);
        AppendU32(entryTable, 0);
        blobs.push_back(&data);
        // Leaves out the padding after the last resource, so the section size ends with its last
        // data byte.
        total = nextData + data.size;
        nextData = AlignUp<std::uint64_t>(total, kDataAlignment);
      }
    }
  }
  head.insert(head.end(), entryTable.begin(), entryTable.end());
  head.insert(head.end(), nameTable.begin(), nameTable.end());
  // Fills the gap between the last name and the aligned start of the data with zeros.
  head.resize(static_cast<std::size_t>(dataStart), 0);
  if (sectionRva + total > 0x7FFFFFFFull) throw PackError("the payload is larger than a PE image may be");

  ResourceSectionLayout layout;
  layout.pieces.push_back({std::move(head), nullptr});
  std::uint64_t written = dataStart;
  for (const ResourceData* data : blobs) {
    // Repeats the rounding used when the addresses were assigned, over the same order of
    // resources, so each one lands where its data entry says: after 5 bytes at 96, three zeros
    // bring the next to 104.
    const std::uint64_t aligned = AlignUp<std::uint64_t>(written, kDataAlignment);
    if (aligned > written) layout.pieces.push_back({std::vector<std::uint8_t>(static_cast<std::size_t>(aligned - written), 0), nullptr});
    // A piece with a data pointer carries no bytes of its own; WriteResourceSection tells the two
    // kinds apart by that pointer.
    layout.pieces.push_back({{}, data});
    written = aligned + data->size;
  }
  layout.size = static_cast<std::uint32_t>(written);
  return layout;
}

void WriteResourceSection(ByteSink& out, const ResourceSectionLayout& layout) {
  std::vector<char> buffer(kStreamChunk);
  for (const SectionPiece& piece : layout.pieces) {
    if (!piece.data) {
      out.Write(piece.bytes.data(), piece.bytes.size());
      continue;
    }
    const ResourceData& data = *piece.data;
    if (!data.file) {
      out.Write(data.bytes.data(), data.bytes.size());
      continue;
    }
    std::ifstream in(*data.file, std::ios::binary);
    if (!in) throw PackError(data.file->string() + ": cannot be read");
    std::uint64_t remaining = data.size;
    while (remaining > 0) {
      const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, buffer.size()));
      in.read(buffer.data(), static_cast<std::streamsize>(chunk));
      if (static_cast<std::size_t>(in.gcount()) != chunk) {
        throw PackError(data.file->string() + ": changed or could not be read while packing");
      }
      out.Write(buffer.data(), chunk);
      remaining -= chunk;
    }
    if (in.peek() != std::char_traits<char>::eof()) {
      throw PackError(data.file->string() + ": grew while packing");
    }
  }
}

}  // namespace varnox::pack
