// The packer's operations, which the commands run and the tests call. Each
// throws PackError for a bad input and leaves no output file behind when it
// does.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tools/pack/progress/console.h"
#include "tools/pack/settings/build_settings.h"

namespace varnox::pack {

// Writes the installer. What it did worth telling (the blocks it made, the
// icon's sizes) goes to |console| as notes, what it read and wrote as
// details, what the author should know of it (a picture the installer will
// have to enlarge) as warnings, before anything is written: with warnings as
// errors, a warning throws PackError and nothing is written. The progress of
// compressing and writing goes to the console's progress line.
void Build(const BuildOptions& options, Console& console);
// The same with the notes to |report|, the warnings to |warnings| and the
// progress to |progress| (a terminal), each when given.
void Build(const BuildOptions& options, std::ostream* report = nullptr, std::ostream* warnings = nullptr,
           std::ostream* progress = nullptr);

// Prints what a build holds; as JSON when |json|.
// With |stub|, the pictures are held to the stub's bytes.
void Inspect(const std::filesystem::path& executable, bool json, std::ostream& out,
             const std::optional<std::filesystem::path>& stub = std::nullopt);

// Writes the payload as the bootstrapper would lay it out in its workspace;
// with |payloadOnly|, without the information block's info.xml (a folder to
// build the installer from again). Its progress goes to |console|'s
// progress line when there is one.
void Extract(const std::filesystem::path& executable, const std::filesystem::path& folder, bool payloadOnly = false,
             Console* console = nullptr);

// Writes the pictures a build replaced into |folder| (made when missing),
// under the names inspect --json gives them: each picture as a 24-bit .bmp,
// the icon as an .ico, which build takes again as they are.
void ExtractPictures(const std::filesystem::path& executable, const std::filesystem::path& folder);

// Puts an information block into a signed file without breaking its
// signature, by growing the last entry of its certificate table.
void Tag(const std::filesystem::path& signedFile, const std::filesystem::path& info,
         const std::filesystem::path& output);

// Nothing when |installer| was built from |stub|, otherwise the first place
// where they differ (see stub_comparison.h). Throws PackError when either is
// not a PE file this tool reads.
std::optional<std::string> StubDifference(const std::filesystem::path& installer, const std::filesystem::path& stub);

}  // namespace varnox::pack
