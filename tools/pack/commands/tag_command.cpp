#include <algorithm>
#include <fstream>
#include <memory>

#include <CLI/CLI.hpp>

#include "payload/embedded_info.h"
#include "tools/pack/base/small_file.h"
#include "tools/pack/base/output_file.h"
#include "tools/pack/base/pack_error.h"
#include "tools/pack/base/text.h"
#include "tools/pack/commands/command_table.h"
#include "tools/pack/commands/operations.h"
#include "tools/pack/pe/binary_layout.h"
#include "tools/pack/pe/pe_image.h"
#include "tools/pack/pe/resource_tree.h"
#include "tools/pack/resources/payload_plan.h"

namespace varnox::pack {

// The Authenticode hash leaves out the checksum, the security directory entry
// and the certificate table, so growing the last certificate entry (and the
// directory's size with it) keeps the signature valid.
void Tag(const std::filesystem::path& signedFile, const std::filesystem::path& info,
         const std::filesystem::path& output) {
  const PeImage image(signedFile);
  const std::string name = signedFile.string();
  const DataDirectory security = image.directory(kDirectorySecurity);
  if (security.size == 0) throw PackError(name + ": is not signed (no certificate table); use build --info instead");
  image.CheckCertificateTablePlace();
  if (security.size < 8) throw PackError(name + ": its certificate table is shorter than a certificate's header");
  // Read whole below: real signatures take kilobytes.
  if (security.size > kMaxBytesLoaded) {
    throw PackError(name + ": its certificate table of " + std::to_string(security.size) +
                    " bytes is larger than any signature");
  }
  CheckOutputPath(output, {signedFile, info});

  // Find the last WIN_CERTIFICATE entry; entries are 8-byte aligned.
  const auto table = image.ReadAt(security.rva, security.size);
  std::uint32_t lastEntry = 0;
  for (std::uint32_t offset = 0; offset + 8 <= table.size();) {
    const std::uint32_t length = ReadU32(&table[offset]);
    if (length < 8 || length > table.size() - offset) throw PackError(name + ": its certificate table is malformed");
    lastEntry = offset;
    offset += AlignUp(length, 8);
  }

  const std::vector<std::uint8_t> block = ReadSmallFile(info, payload::kInfoMaxBlock);
  const std::size_t tailSize = sizeof payload::kInfoMarker + block.size() + payload::kInfoFinalBytes;
  const std::size_t padding = AlignUp(tailSize, 8) - tailSize;  // keeps the table 8-byte aligned
  const std::vector<std::uint8_t> trailer = MakeInfoTrailer(block, padding);
  const std::uint32_t newTableSize = security.size + static_cast<std::uint32_t>(trailer.size());
  if (image.fileSize() + trailer.size() < payload::kInfoMinFileSize) {
    throw PackError(name + ": too small; the installer looks for a block only in files of at least " +
                    std::to_string(payload::kInfoMinFileSize) + " bytes");
  }

  OutputFile out(output);
  std::fstream& stream = out.stream();
  std::ifstream in(signedFile, std::ios::binary);
  std::vector<char> buffer(1 << 20);
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    stream.write(buffer.data(), in.gcount());
  }
  stream.write(reinterpret_cast<const char*>(trailer.data()), static_cast<std::streamsize>(trailer.size()));
  if (!stream) throw PackError(output.string() + ": write error (disk full?)");

  auto patch = [&stream](std::uint64_t offset, std::uint32_t value) {
    std::uint8_t field[4];
    WriteU32(field, value);
    stream.clear();
    stream.seekp(static_cast<std::streamoff>(offset));
    stream.write(reinterpret_cast<const char*>(field), 4);
  };
  patch(image.directoryOffset(kDirectorySecurity) + 4, newTableSize);
  patch(std::uint64_t{security.rva} + lastEntry, newTableSize - lastEntry);
  stream.flush();
  patch(image.checksumOffset(), PeChecksum(stream, image.checksumOffset()));
  out.Commit();
}

CommandRunner SetUpTagCommand(CLI::App& command) {
  struct Flags {
    std::string installer, info, output;
  };
  auto flags = std::make_shared<Flags>();
  command.add_option("installer", flags->installer, "the signed installer")->type_name("FILE")->required();
  command.add_option("--info", flags->info, "the information block (a file)")->type_name("FILE")->required();
  command.add_option("-o,--output", flags->output, "the tagged installer to write")->type_name("FILE")->required();
  return [flags](const CommandContext&) {
    Tag(PathFromUtf8(flags->installer), PathFromUtf8(flags->info), PathFromUtf8(flags->output));
    return 0;
  };
}

}  // namespace varnox::pack
