#include "tools/pack/pe/resource_tree.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>

#include "toolkit/ascii.h"
#include "tools/pack/base/pack_error.h"
#include "tools/pack/base/text.h"
#include "tools/pack/pe/binary_layout.h"
#include "tools/pack/pe/pe_image.h"

namespace varnox::pack {

namespace {

constexpr std::uint32_t kSubdirectoryFlag = 0x80000000u;
constexpr std::uint32_t kNameFlag = 0x80000000u;
constexpr std::uint32_t kDataAlignment = 8;
constexpr std::size_t kStreamChunk = 1 << 20;

// The resource directory read from the file a page at a time, as the walk
// reaches it: only the directories, names and data entries are ever read,
// never the data, and only a few pages are kept.
class SectionReader {
 public:
  SectionReader(const PeImage& image, const Section& section)
      : m_image(image), m_section(section), m_path(std::make_shared<const std::filesystem::path>(image.path())) {
    if (std::uint64_t{section.rawOffset} + section.rawSize > image.fileSize()) {
      throw PackError(image.path().string() + ": not a PE file (it ends inside a header or section)");
    }
  }

  // |size| bytes at section offset |offset|; throws when outside the section.
  std::vector<std::uint8_t> At(std::uint32_t offset, std::uint32_t size) {
    if (offset > m_section.rawSize || m_section.rawSize - offset < size) Malformed();
    std::vector<std::uint8_t> bytes;
    bytes.reserve(size);
    while (bytes.size() < size) {
      const std::uint32_t at = offset + static_cast<std::uint32_t>(bytes.size());
      const std::vector<std::uint8_t>& page = Page(at / kPageBytes);
      const std::size_t from = at % kPageBytes;
      const std::size_t take = std::min<std::size_t>(page.size() - from, size - bytes.size());
      bytes.insert(bytes.end(), page.begin() + static_cast<std::ptrdiff_t>(from),
                   page.begin() + static_cast<std::ptrdiff_t>(from + take));
    }
    return bytes;
  }

  // The name at |offset|; |where| says whose it is ("a resource type", "a
  // resource of type X") when it is refused.
  std::u16string NameAt(std::uint32_t offset, const std::string& where) {
    const std::uint16_t length = ReadU16(At(offset, 2).data());
    // Many entries may point at one long name, read again for each: names
    // of any length let a small file take gigabytes and minutes.
    if (length > kMaxResourceNameLength) {
      constexpr std::uint16_t kShown = 24;
      throw PackError(m_image.path().string() + ": " + where + " has a name of " + std::to_string(length) +
                      " characters, starting \"" + TerminalSafe(Utf16ToUtf8(Text(offset + 2, kShown))) +
                      "\": more than the " + std::to_string(kMaxResourceNameLength) +
                      " a resource name has in any stub or build");
    }
    return Text(offset + 2, length);
  }

  ResourceKey KeyOf(std::uint32_t field, const std::string& where) {
    if (field & kNameFlag) return ResourceKey::Name(NameAt(field & ~kNameFlag, where));
    if (field > 0xFFFF) Malformed();
    return ResourceKey::Id(static_cast<std::uint16_t>(field));
  }

  // Calls visit(key, field) for each entry of the directory at |offset|.
  // Each directory is read once: a tree whose entries share a directory
  // (which no resource compiler writes) would otherwise be walked
  // exponentially often.
  template <typename Visit>
  void ForEachEntry(std::uint32_t offset, Visit&& visit) {
    if (!m_visited.insert(offset).second) Malformed();
    const std::vector<std::uint8_t> header = At(offset, 16);
    const std::uint32_t count = ReadU16(header.data() + 12) + ReadU16(header.data() + 14);
    // Types, names and languages together: a directory may lead to no data.
    m_entries += count;
    if (m_entries > 3 * kMaxResources) TooMany();
    const std::vector<std::uint8_t> entries = At(offset + 16, 8 * count);
    for (std::uint32_t i = 0; i < count; ++i) {
      visit(ReadU32(entries.data() + 8 * i), ReadU32(entries.data() + 8 * i + 4));
    }
  }

  // The data stays in the file: it is read when a command needs it.
  ResourceData DataAt(std::uint32_t offset) {
    const std::vector<std::uint8_t> entry = At(offset, 16);
    const std::uint32_t rva = ReadU32(entry.data());
    const std::uint32_t size = ReadU32(entry.data() + 4);
    if (rva < m_section.virtualAddress) Malformed();
    const std::uint32_t start = rva - m_section.virtualAddress;
    if (start > m_section.rawSize || m_section.rawSize - start < size) Malformed();
    // Data entries do not overlap in a real tree: all of them together fit
    // the section, which bounds what a build copies of them.
    m_dataBytes += size;
    if (m_dataBytes > m_section.rawSize) Malformed();
    if (++m_resources > kMaxResources) TooMany();
    ResourceData data = ResourceData::InFile(m_path, std::uint64_t{m_section.rawOffset} + start, size);
    data.codePage = ReadU32(entry.data() + 8);
    return data;
  }

  [[noreturn]] void Malformed() const {
    throw PackError(m_image.path().string() + ": the resource section is malformed");
  }
  [[noreturn]] void TooMany() const {
    throw PackError(m_image.path().string() + ": holds more than " + std::to_string(kMaxResources) +
                    " resources, more than any installer");
  }

 private:
  static constexpr std::uint32_t kPageBytes = 64 << 10;
  static constexpr std::size_t kPagesKept = 16;

  // |length| UTF-16 units at |offset|.
  std::u16string Text(std::uint32_t offset, std::uint16_t length) {
    const std::vector<std::uint8_t> bytes = At(offset, 2u * length);
    std::u16string text;
    for (std::uint16_t i = 0; i < length; ++i) text += static_cast<char16_t>(ReadU16(bytes.data() + 2 * i));
    return text;
  }

  const std::vector<std::uint8_t>& Page(std::uint32_t number) {
    if (const auto kept = m_pages.find(number); kept != m_pages.end()) return kept->second;
    if (m_pages.size() >= kPagesKept) m_pages.erase(m_pages.begin());
    const std::uint32_t start = number * kPageBytes;
    const std::uint32_t size = std::min(kPageBytes, m_section.rawSize - start);
    return m_pages[number] = m_image.ReadAt(std::uint64_t{m_section.rawOffset} + start, size);
  }

  const PeImage& m_image;
  const Section& m_section;
  std::shared_ptr<const std::filesystem::path> m_path;
  std::map<std::uint32_t, std::vector<std::uint8_t>> m_pages;
  std::set<std::uint32_t> m_visited;
  std::uint64_t m_dataBytes = 0;
  std::size_t m_resources = 0;
  std::size_t m_entries = 0;
};

}  // namespace

ResourceKey ResourceKey::Name(std::u16string_view name) {
  return {toolkit::ToAsciiUpper(name), 0};
}

bool ResourceKey::operator<(const ResourceKey& other) const {
  if (isName() != other.isName()) return isName();  // names first
  if (isName()) return *name < *other.name;
  return id < other.id;
}

std::string ResourceKey::ToString() const { return isName() ? Utf16ToUtf8(*name) : "#" + std::to_string(id); }

ResourceData ResourceData::FromBytes(std::vector<std::uint8_t> bytes) {
  ResourceData data;
  data.size = bytes.size();
  data.bytes = std::move(bytes);
  return data;
}

ResourceData ResourceData::FromFile(const std::filesystem::path& file) {
  std::error_code error;
  const std::uint64_t size = std::filesystem::file_size(file, error);
  if (error || !std::ifstream(file, std::ios::binary)) throw PackError(file.string() + ": cannot be read", ExitStatus::kCannotRead);
  return FromFile(file, size);
}

ResourceData ResourceData::FromFile(const std::filesystem::path& file, std::uint64_t size) {
  ResourceData data;
  data.file = std::make_shared<const std::filesystem::path>(file);
  data.size = size;
  return data;
}

ResourceData ResourceData::InFile(std::shared_ptr<const std::filesystem::path> file, std::uint64_t offset,
                                  std::uint64_t size) {
  ResourceData data;
  data.file = std::move(file);
  data.size = size;
  data.fileOffset = offset;
  data.wholeFile = false;
  return data;
}

void ResourceData::ReadPieces(const std::function<void(std::span<const std::uint8_t>)>& consume) const {
  if (!file) {
    consume(bytes);
    return;
  }
  std::ifstream in(*file, std::ios::binary);
  if (!in) throw PackError(file->string() + ": cannot be read", ExitStatus::kCannotRead);
  in.seekg(static_cast<std::streamoff>(fileOffset));
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::min<std::uint64_t>(size, kStreamChunk)));
  for (std::uint64_t remaining = size; remaining > 0;) {
    const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, buffer.size()));
    in.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(chunk));
    if (static_cast<std::size_t>(in.gcount()) != chunk) {
      throw PackError(file->string() + ": changed or could not be read while in use", ExitStatus::kCannotRead);
    }
    consume(std::span<const std::uint8_t>(buffer.data(), chunk));
    remaining -= chunk;
  }
  // A file packed whole must be what its size said when it was listed.
  if (wholeFile && in.peek() != std::char_traits<char>::eof()) throw PackError(file->string() + ": grew while in use");
}

std::size_t ResourceData::ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) const {
  if (offset >= size) return 0;
  const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(into.size(), size - offset));
  if (!file) {
    std::copy_n(bytes.data() + offset, count, into.data());
    return count;
  }
  std::ifstream in(*file, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(fileOffset + offset));
  in.read(reinterpret_cast<char*>(into.data()), static_cast<std::streamsize>(count));
  if (static_cast<std::size_t>(in.gcount()) != count) throw PackError(file->string() + ": cannot be read", ExitStatus::kCannotRead);
  return count;
}

std::vector<std::uint8_t> ResourceData::Load() const {
  if (size > kMaxBytesLoaded) {
    throw PackError((file ? file->string() + ": a" : std::string("A")) + " resource of " + std::to_string(size) +
                    " bytes is more than this tool reads at once");
  }
  std::vector<std::uint8_t> loaded;
  loaded.reserve(static_cast<std::size_t>(size));
  ReadPieces([&loaded](std::span<const std::uint8_t> piece) { loaded.insert(loaded.end(), piece.begin(), piece.end()); });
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
    const ResourceKey type = reader.KeyOf(typeField, "a resource type");
    NameMap& names = types[type];
    const std::string ofType = "a resource of type " + TerminalSafe(type.ToString());
    reader.ForEachEntry(typeTarget & ~kSubdirectoryFlag, [&](std::uint32_t nameField, std::uint32_t nameTarget) {
      if (!(nameTarget & kSubdirectoryFlag)) reader.Malformed();
      LanguageMap& languages = names[reader.KeyOf(nameField, ofType)];
      reader.ForEachEntry(nameTarget & ~kSubdirectoryFlag, [&](std::uint32_t langField, std::uint32_t langTarget) {
        if ((langTarget & kSubdirectoryFlag) || (langField & kNameFlag) || langField > 0xFFFF) reader.Malformed();
        languages[static_cast<std::uint16_t>(langField)] = reader.DataAt(langTarget);
      });
    });
  });
  return types;
}

namespace {

// Where each part of the section starts: directories first, then the data
// entries, the names and the data.
struct SectionPlan {
  std::uint64_t dataEntriesStart = 0;
  std::uint64_t namesStart = 0;
  std::uint64_t dataStart = 0;
};

std::uint64_t NameSize(const ResourceKey& key) { return key.isName() ? 2 + 2 * key.name->size() : 0; }

SectionPlan PlanSection(const TypeMap& types) {
  std::uint64_t directoriesSize = 16 + 8 * types.size();
  std::uint64_t dataEntries = 0;
  std::uint64_t namesSize = 0;
  for (const auto& [type, names] : types) {
    namesSize += NameSize(type);
    directoriesSize += 16 + 8 * names.size();
    for (const auto& [name, languages] : names) {
      namesSize += NameSize(name);
      directoriesSize += 16 + 8 * languages.size();
      dataEntries += languages.size();
    }
  }
  SectionPlan plan;
  plan.dataEntriesStart = directoriesSize;
  plan.namesStart = plan.dataEntriesStart + 16 * dataEntries;
  plan.dataStart = AlignUp<std::uint64_t>(plan.namesStart + namesSize, kDataAlignment);
  return plan;
}

// The section's head (its directories, breadth first, then the data
// entries and the names) as the tree's walk writes it, and the data in the
// order the entries point at it.
class SectionHead {
 public:
  SectionHead(const SectionPlan& plan, std::uint32_t sectionRva)
      : m_plan(plan), m_sectionRva(sectionRva), m_nextData(plan.dataStart), m_end(plan.dataStart) {}

  void Write(const TypeMap& types) {
    std::uint64_t nextDirectory = 16 + 8 * types.size();
    DirectoryHeader(types);
    for (const auto& [type, names] : types) {
      Subdirectory(type, nextDirectory);
      nextDirectory += 16 + 8 * names.size();
    }
    for (const auto& [type, names] : types) {
      DirectoryHeader(names);
      for (const auto& [name, languages] : names) {
        Subdirectory(name, nextDirectory);
        nextDirectory += 16 + 8 * languages.size();
      }
    }
    std::uint64_t nextEntry = m_plan.dataEntriesStart;
    for (const auto& [type, names] : types) {
      for (const auto& [name, languages] : names) {
        DirectoryHeader(languages);
        for (const auto& [language, data] : languages) {
          AppendU32(m_head, language);
          AppendU32(m_head, static_cast<std::uint32_t>(nextEntry));
          nextEntry += 16;
          DataEntry(data);
        }
      }
    }
  }

  // The head, up to where the data starts.
  std::vector<std::uint8_t> Take() {
    m_head.insert(m_head.end(), m_entries.begin(), m_entries.end());
    m_head.insert(m_head.end(), m_names.begin(), m_names.end());
    m_head.resize(static_cast<std::size_t>(m_plan.dataStart), 0);
    if (m_sectionRva + m_end > 0x7FFFFFFFull) throw PackError("the payload is larger than a PE image may be");
    return std::move(m_head);
  }
  const std::vector<const ResourceData*>& data() const { return m_data; }

 private:
  // A directory of types or names: the named entries, then the ids.
  template <typename Map>
  void DirectoryHeader(const Map& entries) {
    std::size_t named = 0;
    for (const auto& entry : entries) named += entry.first.isName() ? 1 : 0;
    DirectoryHeader(named, entries.size() - named);
  }
  // A directory of languages: ids only.
  void DirectoryHeader(const LanguageMap& languages) { DirectoryHeader(0, languages.size()); }
  void DirectoryHeader(std::size_t named, std::size_t ids) {
    AppendU32(m_head, 0);  // characteristics
    AppendU32(m_head, 0);  // time stamp
    AppendU32(m_head, 0);  // version
    AppendU16(m_head, static_cast<std::uint16_t>(named));
    AppendU16(m_head, static_cast<std::uint16_t>(ids));
  }

  void Subdirectory(const ResourceKey& key, std::uint64_t offset) {
    AppendU32(m_head, KeyField(key));
    AppendU32(m_head, kSubdirectoryFlag | static_cast<std::uint32_t>(offset));
  }

  std::uint32_t KeyField(const ResourceKey& key) {
    if (!key.isName()) return key.id;
    const std::uint64_t offset = m_plan.namesStart + m_names.size();
    AppendU16(m_names, static_cast<std::uint16_t>(key.name->size()));
    for (char16_t c : *key.name) AppendU16(m_names, c);
    return kNameFlag | static_cast<std::uint32_t>(offset);
  }

  // Where the data will be once the section is loaded.
  void DataEntry(const ResourceData& data) {
    if (m_sectionRva + m_nextData > 0xFFFFFFFFull || data.size > 0xFFFFFFFFull) {
      throw PackError("the resources do not fit in a PE image");
    }
    AppendU32(m_entries, static_cast<std::uint32_t>(m_sectionRva + m_nextData));
    AppendU32(m_entries, static_cast<std::uint32_t>(data.size));
    AppendU32(m_entries, data.codePage);
    AppendU32(m_entries, 0);
    m_data.push_back(&data);
    m_end = m_nextData + data.size;
    m_nextData = AlignUp<std::uint64_t>(m_end, kDataAlignment);
  }

  const SectionPlan m_plan;
  const std::uint32_t m_sectionRva;
  std::vector<std::uint8_t> m_head;
  std::vector<std::uint8_t> m_entries;
  std::vector<std::uint8_t> m_names;
  std::vector<const ResourceData*> m_data;
  std::uint64_t m_nextData;
  std::uint64_t m_end;
};

}  // namespace

ResourceSectionLayout LayoutResourceSection(const TypeMap& types, std::uint32_t sectionRva) {
  const SectionPlan plan = PlanSection(types);
  SectionHead head(plan, sectionRva);
  head.Write(types);

  ResourceSectionLayout layout;
  layout.pieces.push_back({head.Take(), nullptr});
  std::uint64_t written = plan.dataStart;
  for (const ResourceData* data : head.data()) {
    const std::uint64_t aligned = AlignUp<std::uint64_t>(written, kDataAlignment);
    if (aligned > written) {
      layout.pieces.push_back({std::vector<std::uint8_t>(static_cast<std::size_t>(aligned - written), 0), nullptr});
    }
    layout.pieces.push_back({{}, data});
    written = aligned + data->size;
  }
  layout.size = static_cast<std::uint32_t>(written);
  return layout;
}

void WriteResourceSection(ByteSink& out, const ResourceSectionLayout& layout) {
  for (const SectionPiece& piece : layout.pieces) {
    if (!piece.data) {
      out.Write(piece.bytes.data(), piece.bytes.size());
      continue;
    }
    piece.data->ReadPieces([&out](std::span<const std::uint8_t> bytes) { out.Write(bytes.data(), bytes.size()); });
  }
}

}  // namespace varnox::pack
