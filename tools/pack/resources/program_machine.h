// What the payload's program was built to run as, read from its PE header,
// against the program type the build gives the installer: the installer
// decides by the type alone whether and how to start the program, so a
// type that does not match the program fails where it need not.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace varnox::pack {

enum class ProgramMachine {
  kX86,     // 32-bit: i386 code, or a .NET assembly that requires 32 bits (or is not IL only)
  kX64,     // 64-bit only: AMD64 code, .NET ones among them
  kAnyCpu,  // a .NET assembly of IL only for any processor (32-bit preferred or not)
  kOther,   // another machine (ARM64, ...)
};

struct ProgramBuild {
  ProgramMachine machine = ProgramMachine::kX86;
  std::uint16_t machineField = 0;  // the COFF header's Machine
  bool dotNet = false;             // it has a CLR header
};

// The program's build; nothing when |program| is not a PE image this tool
// reads (then nothing is known of it). Reads the COFF header's Machine and,
// for a .NET assembly, its CLR header's flags (ILONLY, 32BITREQUIRED,
// 32BITPREFERRED), every read checked against the file.
std::optional<ProgramBuild> ReadProgramBuild(const std::filesystem::path& program);

// The same from an image's bytes: what a fuzzer feeds.
std::optional<ProgramBuild> ReadProgramBuild(const std::uint8_t* bytes, std::size_t size);

// Why |programType| (the string-table entry, read as the installer reads
// it) does not fit the program |name| built as |build|; nothing when it fits.
std::optional<std::string> ProgramTypeMismatch(const ProgramBuild& build, std::string_view programType,
                                               const std::string& name);

}  // namespace varnox::pack
