#include "tools/pack/resources/payload_plan.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <limits>
#include <map>
#include <set>

#include "payload/embedded_info.h"
#include "payload/manifest.h"
#include "toolkit/ascii.h"
#include "tools/pack/base/pack_error.h"
#include "tools/pack/base/text.h"

namespace varnox::pack {

namespace {


std::wstring ToPayloadName(const std::string& relative) {
  std::wstring name;
  for (unsigned char c : relative) {
    // The manifest is read in the ANSI code page of whatever machine runs
    // the installer; only ASCII reads the same on all of them.
    if (c >= 0x80) throw PackError("payload file \"" + relative + "\": only ASCII names can be carried by the manifest");
    name += static_cast<wchar_t>(c == '/' ? '\\' : c);
  }
  return name;
}

bool EndsWithExe(const std::wstring& name) {
  return name.size() >= 4 && toolkit::ToAsciiLower<wchar_t>(std::wstring_view(name).substr(name.size() - 4)) == L".exe";
}

}  // namespace

namespace {

// One file found in the payload folder, checked as the installer will need
// it: a regular file (a link as what it points to), its name one the
// installer takes, its size one a resource can have.
PayloadFile FoundFile(const std::filesystem::directory_entry& entry, const std::string& relative) {
  std::error_code error;
  if (entry.is_symlink(error) && !entry.exists(error)) {
    throw PackError("payload file \"" + relative + "\": a link to nothing");
  }
  if (!entry.is_regular_file(error)) throw PackError("payload file \"" + relative + "\": not a regular file");
  PayloadFile file;
  file.source = entry.path();
  file.name = ToPayloadName(relative);
  if (const auto problem = payload::PayloadNameProblem(file.name)) {
    throw PackError("payload file \"" + relative + "\": " + WideToUtf8(*problem));
  }
  file.size = entry.file_size(error);
  if (error || !std::ifstream(file.source, std::ios::binary)) {
    throw PackError("payload file \"" + relative + "\": cannot be read" +
                        WhyNotRead(error ? error : std::error_code(errno, std::generic_category())),
                    ExitStatus::kCannotRead);
  }
  if (file.size > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
    throw PackError("payload file \"" + relative + "\": larger than a resource may be (2 GiB)");
  }
  return file;
}

// Every file under |folder|, by name. A link is packed as what it points
// to, under its own name; a folder reached twice (a link loop) is refused.
std::vector<PayloadFile> FilesIn(const std::filesystem::path& folder) {
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) {
    throw PackError(folder.string() + ": no such payload folder", ExitStatus::kCannotRead);
  }
  std::vector<PayloadFile> files;
  std::set<std::filesystem::path> folders{std::filesystem::canonical(folder, error)};
  std::filesystem::recursive_directory_iterator it(folder, std::filesystem::directory_options::follow_directory_symlink,
                                                  error);
  if (error) {
    throw PackError(folder.string() + ": cannot be read (" + error.message() + ")", ExitStatus::kCannotRead);
  }
  for (; it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (error) {
      throw PackError(folder.string() + ": cannot be read (" + error.message() + ")", ExitStatus::kCannotRead);
    }
    const std::string relative = it->path().lexically_relative(folder).generic_string();
    if (it->is_directory(error)) {
      if (!folders.insert(std::filesystem::canonical(it->path(), error)).second) {
        throw PackError("payload folder \"" + relative + "\": reaches a folder packed already (a link loop?)");
      }
      continue;
    }
    files.push_back(FoundFile(*it, relative));
  }
  std::sort(files.begin(), files.end(), [](const PayloadFile& a, const PayloadFile& b) { return a.name < b.name; });
  return files;
}

// Refuses names Windows cannot make side by side: two that differ only in
// letter case, a file that is also another's folder.
void RefuseClashingNames(const std::vector<PayloadFile>& files) {
  std::map<std::wstring, std::wstring> folded;
  for (const PayloadFile& file : files) {
    const auto [existing, added] = folded.emplace(toolkit::ToAsciiLower<wchar_t>(file.name), file.name);
    if (!added) {
      throw PackError("payload files \"" + WideToUtf8(existing->second) + "\" and \"" + WideToUtf8(file.name) +
                      "\" differ only in letter case; Windows keeps one of them");
    }
  }
  std::vector<std::wstring_view> names;
  for (const PayloadFile& file : files) names.push_back(file.name);
  if (const std::set<std::wstring> clashes = FilesUsedAsFolders(names); !clashes.empty()) {
    throw PackError("payload file \"" + WideToUtf8(folded.at(*clashes.begin())) +
                    "\" is also the folder of another payload file; Windows cannot make both");
  }
}

// The program the installer runs: the one named, or the payload's only
// .exe; one whose name the installer takes for a program.
std::vector<PayloadFile>::iterator ChooseProgram(std::vector<PayloadFile>& files, const std::filesystem::path& folder,
                                                 const std::optional<std::string>& program) {
  std::vector<PayloadFile>::iterator chosen = files.end();
  if (program) {
    const std::wstring wanted = ToPayloadName(*program);
    chosen = std::find_if(files.begin(), files.end(), [&](const PayloadFile& f) { return f.name == wanted; });
    if (chosen == files.end()) throw PackError("program \"" + *program + "\": no such file in the payload folder");
  } else {
    for (auto candidate = files.begin(); candidate != files.end(); ++candidate) {
      if (!EndsWithExe(candidate->name)) continue;
      if (chosen != files.end()) {
        throw PackError("the payload holds several programs (\"" + WideToUtf8(chosen->name) + "\", \"" +
                        WideToUtf8(candidate->name) + "\"): choose one with --program");
      }
      chosen = candidate;
    }
    if (chosen == files.end()) throw PackError(folder.string() + ": the payload holds no program (.exe)");
  }
  if (!payload::IsProgramFile(chosen->name)) {
    throw PackError("program \"" + WideToUtf8(chosen->name) +
                    "\": the installer runs only a file whose name contains \".exe\" after its first character");
  }
  return chosen;
}

}  // namespace

PayloadPlan PlanPayload(const std::filesystem::path& folder, const std::optional<std::string>& program) {
  std::vector<PayloadFile> files = FilesIn(folder);
  RefuseClashingNames(files);
  // The program first: it takes the first id, which the installer runs.
  const auto chosen = ChooseProgram(files, folder, program);
  std::rotate(files.begin(), chosen, chosen + 1);

  PayloadPlan plan;
  std::vector<payload::CResourceFile> records;
  std::uint32_t id = payload::kFirstPayloadResourceId;
  for (PayloadFile& file : files) {
    if (id > 0xFFFF) throw PackError("the payload holds more files than resource ids exist");
    file.id = id++;
    records.push_back({file.id, static_cast<std::int32_t>(file.size), file.name});
  }
  plan.manifest = WideToUtf8(payload::WriteManifest(records));
  plan.files = std::move(files);
  return plan;
}

std::set<std::wstring> FilesUsedAsFolders(std::span<const std::wstring_view> names) {
  // Sorted as Windows tells names apart, letter case aside: the names inside
  // a folder F then follow one another from F + '\\' on, so one search a
  // name finds whether it is a folder, however deep the names are.
  auto before = [](std::wstring_view a, std::wstring_view b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](wchar_t x, wchar_t y) {
      return toolkit::AsciiLower(x) < toolkit::AsciiLower(y);
    });
  };
  std::vector<std::wstring_view> sorted(names.begin(), names.end());
  std::sort(sorted.begin(), sorted.end(), before);
  std::set<std::wstring> clashes;
  std::wstring inside;
  for (const std::wstring_view name : sorted) {
    inside.assign(name).push_back(L'\\');
    const auto next = std::lower_bound(sorted.begin(), sorted.end(), inside, before);
    if (next != sorted.end() && next->size() >= inside.size() &&
        toolkit::EqualsIgnoreAsciiCase(next->substr(0, inside.size()), inside)) {
      clashes.insert(toolkit::ToAsciiLower(name));
    }
  }
  return clashes;
}

std::vector<std::uint8_t> MakeInfoTrailer(const std::vector<std::uint8_t>& block, std::size_t padding) {
  if (block.empty()) throw PackError("the information block is empty");
  if (block.size() > payload::kInfoMaxBlock) {
    throw PackError("the information block is " + std::to_string(block.size()) + " bytes; at most " +
                    std::to_string(payload::kInfoMaxBlock) + " can be found at the end of a file");
  }
  const auto* marker = payload::kInfoMarker;
  if (std::search(block.begin(), block.end(), marker, marker + 4) != block.end()) {
    throw PackError("the information block holds the marker \"MRDC\", which would cut it short");
  }
  std::vector<std::uint8_t> trailer(padding, 0);
  trailer.insert(trailer.end(), marker, marker + 4);
  trailer.insert(trailer.end(), block.begin(), block.end());
  trailer.insert(trailer.end(), payload::kInfoFinalBytes, 0);
  return trailer;
}

}  // namespace varnox::pack
