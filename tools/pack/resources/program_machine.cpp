/*
 * Tells from a PE image's headers which processor it was built for, and puts into words why that
 * does not fit an installer's program type. Both ReadProgramBuild overloads wrap their source, a
 * file or a byte range, in one read callback that fails on a short read, and ReadBuild follows the
 * headers through it, asking ClrFlags for a .NET assembly's flags. Headers that cannot be read
 * give nothing, while a CLR header that cannot be found only leaves the build marked as not .NET.
 * ProgramTypeMismatch reads no image and works on the finished ProgramBuild.
 */
#include "tools/pack/resources/program_machine.h"

#include <cstring>
#include <fstream>
#include <functional>
#include <vector>

#include "tools/pack/pe/binary_layout.h"

namespace varnox::pack {

namespace {

constexpr std::uint16_t kMachineI386 = 0x14C;
constexpr std::uint16_t kMachineAmd64 = 0x8664;
constexpr int kDirectoryClr = 14;
constexpr std::uint32_t kIlOnly = 0x1;
constexpr std::uint32_t k32BitRequired = 0x2;
constexpr std::uint32_t k32BitPreferred = 0x20000;
// The most sections the loader takes; a longer table is no program.
constexpr std::uint16_t kMaxSections = 96;

// Reads |size| bytes at |offset| into |out|; false when the image is shorter.
using ReadAtFunction = std::function<bool(std::uint64_t offset, std::size_t size, std::uint8_t* out)>;

std::optional<std::vector<std::uint8_t>> Read(const ReadAtFunction& read, std::uint64_t offset, std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  if (!read(offset, size, bytes.data())) return std::nullopt;
  return bytes;
}

// The CLR header's flags, when the image has one that lies in a section.
std::optional<std::uint32_t> ClrFlags(const ReadAtFunction& read, std::uint64_t sectionTable, std::uint16_t sections,
                                      std::uint32_t clrRva) {
  // Checked before the read, so a count taken from the file makes it allocate at most 96 * 40 =
  // 3840 bytes.
  if (sections > kMaxSections) return std::nullopt;
  const auto table = Read(read, sectionTable, 40u * sections);
  if (!table) return std::nullopt;
  for (std::uint16_t i = 0; i < sections; ++i) {
    const std::uint8_t* header = &(*table)[40u * i];
    const std::uint32_t address = ReadU32(header + 12);
    const std::uint32_t rawSize = ReadU32(header + 16);
    const std::uint32_t rawOffset = ReadU32(header + 20);
    // The address comparison has to come first, as the unsigned subtractions after it would wrap.
    // 20 bytes must be left because the flags lie at offset 16. With address 0x2000, rawSize
    // 0x400, rawOffset 0x200 and clrRva 0x2008, the header is read at 0x208.
    if (clrRva < address || clrRva - address >= rawSize || rawSize - (clrRva - address) < 20) continue;
    const auto clr = Read(read, std::uint64_t{rawOffset} + (clrRva - address), 20);
    if (!clr) return std::nullopt;
    return ReadU32(&(*clr)[16]);
  }
  return std::nullopt;
}

std::optional<ProgramBuild> ReadBuild(const ReadAtFunction& read) {
  const auto dos = Read(read, 0, 0x40);
  if (!dos || (*dos)[0] != 'M' || (*dos)[1] != 'Z') return std::nullopt;
  const std::uint32_t peOffset = ReadU32(&(*dos)[0x3C]);
  const auto file = Read(read, peOffset, 24);
  if (!file || std::memcmp(file->data(), "PE\0\0", 4) != 0) return std::nullopt;
  ProgramBuild build;
  build.machineField = ReadU16(&(*file)[4]);
  const std::uint16_t sections = ReadU16(&(*file)[6]);
  const std::uint16_t optionalSize = ReadU16(&(*file)[20]);
  // Widened before the addition: a peOffset near 0xFFFFFFFF would wrap in 32 bits and point back
  // to the start of the image.
  const std::uint64_t optionalAt = std::uint64_t{peOffset} + 24;
  const auto optional = Read(read, optionalAt, optionalSize);
  if (!optional || optionalSize < 2) return std::nullopt;
  const std::uint16_t magic = ReadU16(optional->data());
  if (magic != kPe32Magic && magic != kPe32PlusMagic) return std::nullopt;
  const std::size_t countField = magic == kPe32PlusMagic ? 108 : 92;
  std::optional<std::uint32_t> flags;
  if (countField + 4 <= optionalSize) {
    const std::uint32_t count = ReadU32(&(*optional)[countField]);
    const std::size_t clrEntry = countField + 4 + 8u * kDirectoryClr;
    // For PE32 the entry starts at 92 + 4 + 8 * 14 = 208, so the optional header needs 216 bytes;
    // for PE32+ it starts at 224 and needs 232. A shorter header or a count of 14 or less means no
    // CLR header, not a failed read.
    if (count > kDirectoryClr && clrEntry + 8 <= optionalSize) {
      const std::uint32_t clrRva = ReadU32(&(*optional)[clrEntry]);
      if (clrRva != 0) flags = ClrFlags(read, optionalAt + optionalSize, sections, clrRva);
    }
  }
  build.dotNet = flags.has_value();
  if (build.machineField == kMachineAmd64) {
    build.machine = ProgramMachine::kX64;
  } else if (build.machineField == kMachineI386) {
    // IL only and not bound to 32 bits: the loader runs it as what the
    // machine is. "32-bit preferred" is 32BITREQUIRED with 32BITPREFERRED
    // beside it, and still runs on every machine; 32BITREQUIRED alone is x86.
    const bool anyCpu =
        flags && (*flags & kIlOnly) && !((*flags & k32BitRequired) && !(*flags & k32BitPreferred));
    // Flags 0x1 and 0x20003 give kAnyCpu; 0x3 gives kX86, and so does an image for which no flags
    // were found.
    build.machine = anyCpu ? ProgramMachine::kAnyCpu : ProgramMachine::kX86;
  } else {
    build.machine = ProgramMachine::kOther;
  }
  return build;
}

// Changes ASCII letters alone, so the result does not depend on the locale.
std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  return lower;
}

std::string Hex(std::uint16_t value) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text = "0x";
  // Goes from the top four bits down and keeps leading zeros: 0x1C0 becomes "0x01C0".
  for (int shift = 12; shift >= 0; shift -= 4) text += kDigits[(value >> shift) & 0xF];
  return text;
}

}  // namespace

std::optional<ProgramBuild> ReadProgramBuild(const std::filesystem::path& program) {
  std::ifstream in(program, std::ios::binary);
  if (!in) return std::nullopt;
  return ReadBuild([&in](std::uint64_t offset, std::size_t size, std::uint8_t* out) {
    // A short read leaves the stream's fail bit set, and a seek on a failed stream does nothing;
    // clearing it first keeps each read independent of the one before.
    in.clear();
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(size));
    return in.gcount() == static_cast<std::streamsize>(size);
  });
}

std::optional<ProgramBuild> ReadProgramBuild(const std::uint8_t* bytes, std::size_t size) {
  return ReadBuild([bytes, size](std::uint64_t offset, std::size_t length, std::uint8_t* out) {
    // In this order size - offset cannot wrap, and no sum of offset and length is formed that
    // could overflow.
    if (offset > size || size - offset < length) return false;
    if (length) std::memcpy(out, bytes + offset, length);
    return true;
  });
}

std::optional<std::string> ProgramTypeMismatch(const ProgramBuild& build, std::string_view programType,
                                               const std::string& name) {
  // As the installer reads it: any other text is Any.
  const std::string type = Lower(programType);
  // The one distinction that matters below: a 64-bit program fits x64 alone, while 32-bit and
  // any-processor programs fit every type but x64. The messages still quote the type as it was
  // given, not in lower case.
  const bool x64 = type == "x64";
  const std::string shown = "program type \"" + std::string(programType) + "\"";
  const std::string dotNet = build.dotNet ? " .NET" : "";
  switch (build.machine) {
    case ProgramMachine::kX64:
      if (x64) return std::nullopt;
      return name + " is a 64-bit" + dotNet + " program, but the installer has " + shown +
             ": on 32-bit Windows it cannot start it; give --program-type x64 (\"programType\": \"x64\"), and "
             "the installer says so there instead";
    case ProgramMachine::kX86:
      if (!x64) return std::nullopt;
      return name + " is a 32-bit" + dotNet + " program, but the installer has " + shown +
             ", which refuses 32-bit Windows, where it runs; give --program-type x86";
    case ProgramMachine::kAnyCpu:
      if (!x64) return std::nullopt;
      return name + " is a .NET program for any processor, but the installer has " + shown +
             ", which refuses 32-bit Windows, where it runs; give --program-type Any (or x86)";
    case ProgramMachine::kOther:
      return name + " is built for machine " + Hex(build.machineField) +
             ", neither x86 nor x64, which no program type describes";
  }
  return std::nullopt;
}

}  // namespace varnox::pack
