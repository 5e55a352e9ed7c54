// What the packer reads from headers it did not write: a signature's
// PKCS#7 SignedData (who signed) and a payload program's PE header (its
// machine, a .NET assembly's flags). Whatever the bytes, the answer is
// names or a reason, a build or nothing, read within the bytes given.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>

#include "tools/pack/codecs/signer_names.h"
#include "tools/pack/resources/program_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace varnox::pack;
  const auto signer = ReadSignerNames(std::span(data, size));
  if (const auto* names = std::get_if<SignerNames>(&signer)) {
    // A name is a string's content or a UTF-16 string's conversion: never
    // more than three bytes of UTF-8 a byte read.
    if (names->subject.size() > 3 * size || names->issuer.size() > 3 * size) __builtin_trap();
  } else if (std::get<std::string>(signer).empty()) {
    __builtin_trap();
  }
  if (const auto build = ReadProgramBuild(data, size)) {
    const auto warning = ProgramTypeMismatch(*build, "x86", "program");
    if (build->machine == ProgramMachine::kX64 && !warning) __builtin_trap();
  }
  return 0;
}
