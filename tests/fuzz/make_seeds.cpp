// Writes the fuzzers' seed corpora into tests/fuzz/corpus/: real inputs of
// each kind, and the crafted inputs that once broke the code (regression
// seeds). Run once when the formats change; its output is checked in.
//   make_seeds CORPUS_DIR
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "payload/block_index.h"
#include "payload/embedded_info.h"
#include "tests/unit/pe_fixture.h"
#include "tests/unit/sample_bytes.h"
#include "tools/pack/codecs/picture_encoding.h"
#include "tools/pack/commands/operations.h"
#include "tools/pack/pe/binary_layout.h"
#include "tools/pack/pe/pe_image.h"
#include "tools/pack/resources/packed_installer.h"
#include "tools/pack/resources/payload_plan.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using namespace varnox;
using varnox::testing::Text;

void Write(const fs::path& path, const Bytes& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

Bytes Concat(Bytes first, const Bytes& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

std::uint8_t Byte(int value) { return static_cast<std::uint8_t>(value); }

// A banner as an author's .bmp file: 634 x 78, 24 bits per pixel, rows
// bottom row first, a gradient.
Bytes Banner() {
  constexpr int kWidth = 634;
  constexpr int kHeight = 78;
  constexpr std::uint32_t kStride = (kWidth * 3 + 3) & ~3u;
  Bytes file(54, 0);
  file[0] = 'B';
  file[1] = 'M';
  pack::WriteU32(&file[2], 54 + kStride * kHeight);
  pack::WriteU32(&file[10], 54);
  pack::WriteU32(&file[14], 40);
  pack::WriteU32(&file[18], kWidth);
  pack::WriteU32(&file[22], kHeight);
  pack::WriteU16(&file[26], 1);
  pack::WriteU16(&file[28], 24);
  for (int y = 0; y < kHeight; ++y) {
    Bytes row(kStride, 0);
    for (int x = 0; x < kWidth; ++x) {
      row[x * 3] = Byte(x / 3);
      row[x * 3 + 1] = Byte(y * 3);
      row[x * 3 + 2] = 0x80;
    }
    file.insert(file.end(), row.begin(), row.end());
  }
  return file;
}

// An icon of 16, 32 and 48 pixel bitmaps at 4, 8 and 32 bits per pixel.
Bytes BitmapIcon() {
  struct Image {
    int size;
    int bitCount;
  };
  const Image images[] = {{48, 32}, {32, 8}, {16, 4}};
  Bytes directory(6, 0);
  pack::WriteU16(&directory[2], 1);
  pack::WriteU16(&directory[4], 3);
  Bytes data;
  std::uint32_t offset = 6 + 16 * 3;
  for (const Image& image : images) {
    const auto size = static_cast<std::size_t>(image.size);
    const std::size_t colours = image.bitCount < 32 ? std::size_t{1} << image.bitCount : 0;
    const std::size_t colourStride = pack::AlignUp(size * static_cast<std::size_t>(image.bitCount) / 8, 4u);
    const std::size_t maskStride = pack::AlignUp((size + 7) / 8, 4u);
    Bytes bytes(40 + colours * 4 + (colourStride + maskStride) * size, Byte(image.size));
    std::fill(bytes.begin(), bytes.begin() + 40, 0);
    pack::WriteU32(&bytes[0], 40);
    pack::WriteU32(&bytes[4], static_cast<std::uint32_t>(size));
    pack::WriteU32(&bytes[8], static_cast<std::uint32_t>(2 * size));
    pack::WriteU16(&bytes[12], 1);
    pack::WriteU16(&bytes[14], static_cast<std::uint16_t>(image.bitCount));
    Bytes entry(16, 0);
    entry[0] = entry[1] = Byte(image.size);
    pack::WriteU16(&entry[4], 1);
    pack::WriteU16(&entry[6], static_cast<std::uint16_t>(image.bitCount));
    pack::WriteU32(&entry[8], static_cast<std::uint32_t>(bytes.size()));
    pack::WriteU32(&entry[12], offset);
    offset += static_cast<std::uint32_t>(bytes.size());
    directory.insert(directory.end(), entry.begin(), entry.end());
    data.insert(data.end(), bytes.begin(), bytes.end());
  }
  return Concat(directory, data);
}


Bytes Utf16(const std::wstring& text) {
  Bytes bytes;
  for (wchar_t c : text) pack::AppendU16(bytes, static_cast<std::uint16_t>(c));
  return bytes;
}

pack::TypeMap Resources() {
  pack::TypeMap types;
  types[pack::ResourceKey::Id(6)][pack::ResourceKey::Id(1)][0x409] =
      pack::ResourceData::FromBytes(Utf16(std::wstring(L"\x0003x86\x0006Quelby")));
  types[pack::ResourceKey::Name(u"TOOLKIT")][pack::ResourceKey::Id(101)][0x409] =
      pack::ResourceData::FromBytes(Text("102*setup.exe*7"));
  types[pack::ResourceKey::Name(u"TOOLKIT")][pack::ResourceKey::Id(102)][0x409] =
      pack::ResourceData::FromBytes(Text("program"));
  return types;
}

// A resource section whose directories all lead to one shared directory.
Bytes SharedDirectories() {
  Bytes out;
  auto directory = [&out](std::uint32_t entries, std::uint32_t target) {
    for (int i = 0; i < 12; ++i) out.push_back(0);
    pack::AppendU16(out, 0);
    pack::AppendU16(out, static_cast<std::uint16_t>(entries));
    for (std::uint32_t i = 0; i < entries; ++i) {
      pack::AppendU32(out, i + 1);
      pack::AppendU32(out, target);
    }
  };
  constexpr std::uint32_t kEntries = 600;
  const std::uint32_t level = 16 + 8 * kEntries;
  directory(kEntries, 0x80000000u | level);
  directory(kEntries, 0x80000000u | 2 * level);
  directory(kEntries, 3 * level);
  pack::AppendU32(out, testing::kResourceRva);
  pack::AppendU32(out, 4);
  pack::AppendU32(out, 0);
  pack::AppendU32(out, 0);
  return out;
}

// A resource section of one type whose |count| entries are named by names
// of |length| characters and more, overlapping in one run of words.
Bytes LongNames(std::uint32_t count, std::uint16_t length) {
  Bytes out;
  auto header = [&out](std::uint32_t named, std::uint32_t ids) {
    out.resize(out.size() + 12, 0);
    pack::AppendU16(out, static_cast<std::uint16_t>(named));
    pack::AppendU16(out, static_cast<std::uint16_t>(ids));
  };
  header(0, 1);
  pack::AppendU32(out, 10);
  pack::AppendU32(out, 0x80000000u | 24);
  const std::uint32_t languages = 24 + 16 + 8 * count;
  const std::uint32_t names = languages + 16 * count;
  header(count, 0);
  for (std::uint32_t i = 0; i < count; ++i) {
    pack::AppendU32(out, 0x80000000u | (names + 2 * i));
    pack::AppendU32(out, 0x80000000u | (languages + 16 * i));
  }
  for (std::uint32_t i = 0; i < count; ++i) header(0, 0);
  for (std::uint32_t i = 0; i < count + length + 16u; ++i) {
    pack::AppendU16(out, static_cast<std::uint16_t>(length + i % 16));
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_seeds CORPUS_DIR\n";
    return 2;
  }
  const fs::path corpus = argv[1];
  const fs::path scratch = fs::temp_directory_path() / "varnox-make-seeds";
  fs::remove_all(scratch);
  fs::create_directories(scratch);

  Write(corpus / "command_line" / "typical", Utf16(L"\"C:\\dist\\setup.exe\" log C:\\l.txt /IAgreeToTheEULA temp D:"));
  Write(corpus / "command_line" / "quotes",
        Utf16(L"x.exe CFU=\\\"Check For\\\" \"temp\" \"C:\\Temp Dir\\\\\" /keep -? a\"\"b"));
  Write(corpus / "manifest" / "typical", Text("102*Setup.exe*70000*103*data\\table.bin*4099*104*empty.txt*0"));
  Write(corpus / "manifest" / "hostile", Text("102*..\\evil.exe*3**103*CONIN$*1*104*COM\xB9*2*105*a.dll"));
  Bytes tail(payload::kInfoTailBytes, 'x');
  const Bytes block = Text("MRDC<info build=\"7\"/>");
  std::copy(block.begin(), block.end(), tail.end() - 6 - static_cast<std::ptrdiff_t>(block.size()));
  std::fill(tail.end() - 6, tail.end(), 0);
  Write(corpus / "info_block" / "block", tail);
  Write(corpus / "format" / "messages",
        Concat(Text(std::string(8, '\0')), Utf16(L"Insufficient disk space on drive '%s'. %.1f %s, 0x%08x %I64d %p %%")));

  for (const bool is64 : {false, true}) {
    testing::PeLayout layout;
    layout.is64 = is64;
    layout.resources = Resources();
    const std::string name = is64 ? "stub64" : "stub32";
    testing::WritePe(scratch / name, layout);
    const Bytes stub = testing::FileBytes(scratch / name);
    Write(corpus / "pe_reader" / name, stub);
    Write(corpus / "pack_build" / name, stub);
    layout.certificate = Text(std::string(64, 'c'));
    testing::WritePe(scratch / (name + "-signed"), layout);
    Write(corpus / "pe_reader" / (name + "-signed"), testing::FileBytes(scratch / (name + "-signed")));
  }
  // A compressed build, for the packer's reading of one and, cut apart, for
  // the installer's decoding: index and first block as that target reads
  // them.
  {
    fs::create_directories(scratch / "payload");
    std::ofstream(scratch / "payload" / "setup.exe", std::ios::binary) << std::string(3000, 'p') + "program";
    std::ofstream(scratch / "payload" / "data.txt", std::ios::binary) << std::string(5000, 'd') + "data";
    pack::BuildOptions options;
    options.stub = scratch / "stub32";
    options.output = scratch / "compressed.exe";
    options.payload = scratch / "payload";
    options.compress = pack::Compression::kLzma;
    pack::Build(options);
    Write(corpus / "pe_reader" / "compressed", testing::FileBytes(scratch / "compressed.exe"));
    const pack::PackedInstaller installer(scratch / "compressed.exe");
    const Bytes index = installer.CompressedResource(payload::kBlockIndexResourceId)->Load();
    const Bytes stream = installer.CompressedResource(installer.blockIndex()->blocks[0].resourceId)->Load();
    Write(corpus / "block_decoding" / "two-files",
          Concat(Bytes{static_cast<std::uint8_t>(index.size()), static_cast<std::uint8_t>(index.size() >> 8)},
                 Concat(index, stream)));
  }
  // Regression seeds: a tree with shared directories, a huge file alignment.
  testing::PeLayout shared;
  shared.rawResources = SharedDirectories();
  testing::WritePe(scratch / "shared", shared);
  Write(corpus / "pe_reader" / "shared-directories", testing::FileBytes(scratch / "shared"));
  Write(corpus / "pack_build" / "shared-directories", testing::FileBytes(scratch / "shared"));
  Bytes aligned = testing::FileBytes(scratch / "stub32");
  pack::WriteU32(&aligned[0x44 + 20 + 36], 1u << 30);
  Write(corpus / "pe_reader" / "gigabyte-alignment", aligned);
  Write(corpus / "pack_build" / "gigabyte-alignment", aligned);

  // The stub's own icon and pictures, a banner as an author gives it, and a
  // project file with every key.
  const fs::path source = fs::path(__FILE__).parent_path().parent_path().parent_path();
  Write(corpus / "pictures" / "banner.bmp", Banner());
  Write(corpus / "pictures" / "varnox.ico", testing::FileBytes(source / "res" / "varnox.ico"));
  // The decoding target's first two bytes choose the size it scales to.
  for (const char* name : {"banner-1x.vxp", "splash-2x.vxp"}) {
    Write(corpus / "picture_decoding" / name, Concat({40, 17}, testing::FileBytes(source / "res" / name)));
  }
  Bytes colours;
  for (int i = 0; i < 20 * 16; ++i) colours.insert(colours.end(), {Byte(i), Byte(i * 3), Byte(i * 7)});
  Write(corpus / "picture_decoding" / "many-colours", Concat({63, 2}, pack::EncodePicture(20, 16, colours)));
  Write(corpus / "project_file" / "every-key", Text(R"({"payload": "payload", "program": "sub/Setup.exe",
    "productName": "Quelby", "programType": "x64", "diskMB": 250, "adminRequired": false,
    "dotnet": {"3.5": 1, "4.0-full": -1}, "dotnetLinks": {"4.5": "https://example.test/net45"},
    "helpUrl": "https://example.test/help", "pictures": {"banner": "b.bmp", "splash": "s.bmp", "icon": "i.ico"},
    "strings": {"101": "&About %s...", "600": "x"}, "infoText": "<info/>", "inspected": {"file": "x.exe"}})"));
  Write(corpus / "project_file" / "refused", Text(R"({"strings": {"1": "a"}, "productName": "b", "bogus": [1]})"));
  // Once escaped as the JSON library's own exception instead of a refusal.
  Write(corpus / "project_file" / "number-overflow", Text(R"({"diskMB": 99E99999999999999})"));
  // Once accepted: a key given twice (the last won), a NUL that cut the
  // message, a string id with a blank, an empty product name.
  Write(corpus / "project_file" / "duplicate-keys",
        Text(R"({"dotnet": {"4.0-full": -1, "4.0-full": 0}, "productName": "a", "productName": "b"})"));
  Write(corpus / "project_file" / "nul-blank-empty",
        Text(R"({"productName": "", "strings": {" 1": "x", "2": "a\u0000b"}, "pictures": {"banner": "b\u0000.bmp"}})"));

  // Once accepted, and then shown as no icon at all: an image with a
  // compression, a 32-bit image with a colour count. (The stub's icon is
  // PNG throughout now: these are made from bitmap images of an icon.)
  const Bytes icon = BitmapIcon();
  Bytes compressedIcon = icon;
  const std::uint32_t firstImage = pack::ReadU32(&icon[6 + 12]);
  pack::WriteU32(&compressedIcon[firstImage + 16], 2);  // BI_RLE4
  Write(corpus / "pictures" / "icon-compressed.ico", compressedIcon);
  Bytes countedIcon = icon;
  for (std::uint16_t entry = 0; entry < pack::ReadU16(&icon[4]); ++entry) {
    const std::uint32_t image = pack::ReadU32(&icon[6 + 16 * entry + 12]);
    if (pack::ReadU16(&icon[image + 14]) == 32) pack::WriteU32(&countedIcon[image + 32], 16);
  }
  Write(corpus / "pictures" / "icon-32-bit-colour-count.ico", countedIcon);

  // Installers that once misled inspect or extract: a file that is also
  // another file's folder, names with terminal controls, a file named as
  // another's temporary file once was, and a signed file whose certificate
  // table starts inside the image.
  for (const auto& [name, manifest] : {std::pair{"file-and-folder", "102*a*7*103*a\\b*7"},
                                       std::pair{"terminal-controls", "102*\x1B[2J\x1B[H*7*103*ok\x07.txt*7"},
                                       std::pair{"temporary-names", "102*x.exe*7*103*x.exe.partial*7"}}) {
    testing::PeLayout layout;
    layout.resources = Resources();
    layout.resources[pack::ResourceKey::Name(u"TOOLKIT")][pack::ResourceKey::Id(101)][0x409] =
        pack::ResourceData::FromBytes(Text(manifest));
    layout.resources[pack::ResourceKey::Name(u"TOOLKIT")][pack::ResourceKey::Id(103)][0x409] =
        pack::ResourceData::FromBytes(Text("program"));
    testing::WritePe(scratch / name, layout);
    Write(corpus / "pe_reader" / name, testing::FileBytes(scratch / name));
  }
  Bytes inside = testing::FileBytes(scratch / "stub32-signed");
  {
    const pack::PeImage signedStub(scratch / "stub32-signed");
    const pack::DataDirectory table = signedStub.directory(pack::kDirectorySecurity);
    pack::WriteU32(&inside[signedStub.directoryOffset(pack::kDirectorySecurity)], table.rva - 64);
    pack::WriteU32(&inside[signedStub.directoryOffset(pack::kDirectorySecurity) + 4], table.size + 64);
  }
  Write(corpus / "pe_reader" / "certificate-inside-image", inside);

  // Small forms of what once took hundreds of megabytes or minutes to read:
  // names longer than any stub's, a string-table block beyond the last id,
  // a list of replaced pictures longer than a build writes.
  testing::PeLayout named;
  named.rawResources = LongNames(16, 300);
  testing::WritePe(scratch / "long-resource-names", named);
  Write(corpus / "pe_reader" / "long-resource-names", testing::FileBytes(scratch / "long-resource-names"));
  testing::PeLayout strings;
  strings.resources = Resources();
  strings.resources[pack::ResourceKey::Id(6)][pack::ResourceKey::Id(4097)][0x409] =
      pack::ResourceData::FromBytes(Utf16(std::wstring(L"\x0001x")));
  testing::WritePe(scratch / "string-block-4097", strings);
  Write(corpus / "pe_reader" / "string-block-4097", testing::FileBytes(scratch / "string-block-4097"));
  testing::PeLayout branded;
  branded.resources = Resources();
  branded.resources[pack::ResourceKey::Id(2)][pack::ResourceKey::Id(130)][0x409] =
      pack::ResourceData::FromBytes(Text("b"));
  branded.resources[pack::ResourceKey::Name(u"VARNOXPACK")][pack::ResourceKey::Name(u"BRANDING")][0x409] =
      pack::ResourceData::FromBytes(Text("banner\nbanner\nbanner\nbanner\n"));
  testing::WritePe(scratch / "long-branding-list", branded);
  Write(corpus / "pe_reader" / "long-branding-list", testing::FileBytes(scratch / "long-branding-list"));
  fs::remove_all(scratch);
  return 0;
}
