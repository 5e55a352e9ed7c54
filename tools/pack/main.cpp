// varnox-pack: builds an installer from the bootstrapper and a payload
// folder, inspects, extracts and tags installers. Runs on Linux and Windows.
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "res/string_table.h"
#include "tools/pack/commands.h"
#include "tools/pack/configuration_entries.h"
#include "tools/pack/pack_error.h"

#ifdef _WIN32
#include "tools/pack/text.h"
#endif

namespace {

using namespace varnox::pack;

constexpr const char* kUsage = R"(usage:
  varnox-pack build --stub STUB.exe -o OUT.exe --payload DIR [--program NAME] [settings] [--info FILE]
  varnox-pack inspect EXE [--json]
  varnox-pack extract EXE -o DIR
  varnox-pack tag SIGNED.exe --info FILE -o OUT.exe

build settings (written into the string table):
  --product-name TEXT              product display name
  --program-type x86|x64|x32Only|Any   processor mode of the payload
  --disk-mb N                      free disk space required, MB
  --admin-required yes|no          whether administrator rights are needed
  --dotnet ROW=SP                  minimum service pack of a .NET row (-1: not acceptable);
                                   ROW is one of 2.0, 3.0, 3.5, 4.0-client, 4.0-full,
                                   4.5-client, 4.5-full, 4.6-full, 4.7.2-full
  --help-url URL                   the help page
  --dotnet-link VERSION=URL        download page; VERSION is 2.0, 3, 4.5, 4.6 or 4.7.2
  --set ID=TEXT                    any string-table entry (message texts too)
pictures (the dialogs are laid out for these sizes; anything else is refused):
  --banner FILE.bmp                the message dialog's banner: 634 x 78, 24 bits per pixel
  --splash FILE.bmp                the splash screen: 425 x 208, 24 bits per pixel
  --icon FILE.ico                  the application icon: 16, 32 and 48 pixels at 4, 8 or 32 bits
build options:
  --strip-signature                pack a signed stub (its signature goes; sign the output)
  --raw-resource ID=FILE           a TOOLKIT resource without a manifest record
  --raw-manifest FILE              this text as the manifest, verbatim
  --named-resource NAME=FILE       a TOOLKIT resource under a string name
)";

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::filesystem::path PathFromUtf8(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::pair<std::string, std::string> SplitPair(const std::string& option, const std::string& value) {
  const auto equals = value.find('=');
  if (equals == std::string::npos || equals == 0) throw UsageError(option + " wants KEY=VALUE, not \"" + value + "\"");
  return {value.substr(0, equals), value.substr(equals + 1)};
}

std::int64_t Integer(const std::string& option, const std::string& text, std::int64_t low, std::int64_t high) {
  std::size_t used = 0;
  long long value = 0;
  try {
    value = std::stoll(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != text.size() || text.empty() || value < low || value > high) {
    throw UsageError(option + ": \"" + text + "\" is not a number from " + std::to_string(low) + " to " +
                     std::to_string(high));
  }
  return value;
}

// Walks the arguments of one subcommand.
class Arguments {
 public:
  explicit Arguments(std::vector<std::string> args) : args_(std::move(args)) {}
  bool Done() const { return next_ >= args_.size(); }
  std::string Next() { return args_[next_++]; }
  std::string Value(const std::string& option) {
    if (Done()) throw UsageError(option + " needs a value");
    return Next();
  }

 private:
  std::vector<std::string> args_;
  std::size_t next_ = 0;
};

void RunBuild(Arguments args) {
  BuildOptions options;
  bool haveStub = false, haveOutput = false;
  while (!args.Done()) {
    const std::string option = args.Next();
    if (option == "--stub") {
      options.stub = PathFromUtf8(args.Value(option));
      haveStub = true;
    } else if (option == "-o" || option == "--output") {
      options.output = PathFromUtf8(args.Value(option));
      haveOutput = true;
    } else if (option == "--payload") {
      options.payload = PathFromUtf8(args.Value(option));
    } else if (option == "--program") {
      options.program = args.Value(option);
    } else if (option == "--info") {
      options.info = PathFromUtf8(args.Value(option));
    } else if (option == "--product-name") {
      options.strings[IDS_PRODUCT_NAME] = args.Value(option);
    } else if (option == "--program-type") {
      const std::string type = args.Value(option);
      if (type != "x86" && type != "x64" && type != "x32Only" && type != "Any") {
        throw UsageError("--program-type is x86, x64, x32Only or Any, not \"" + type + "\"");
      }
      options.strings[IDS_PROGRAM_TYPE] = type;
    } else if (option == "--disk-mb") {
      options.strings[IDS_REQUIRED_DISK_MB] = std::to_string(Integer(option, args.Value(option), 0, INT32_MAX));
    } else if (option == "--admin-required") {
      const std::string answer = args.Value(option);
      if (answer != "yes" && answer != "no") throw UsageError("--admin-required is yes or no");
      options.strings[IDS_ADMIN_REQUIRED] = answer == "yes" ? "1" : "0";
    } else if (option == "--dotnet") {
      const auto [row, sp] = SplitPair(option, args.Value(option));
      const auto id = DotNetRowId(row);
      if (!id) throw UsageError("--dotnet: unknown row \"" + row + "\"; rows are " + DotNetRowNames());
      options.strings[*id] = std::to_string(Integer(option, sp, -1, 1000));
    } else if (option == "--help-url") {
      options.strings[IDS_HELP_PAGE] = args.Value(option);
    } else if (option == "--dotnet-link") {
      const auto [version, url] = SplitPair(option, args.Value(option));
      const auto id = DotNetLinkId(version);
      if (!id) throw UsageError("--dotnet-link: unknown version \"" + version + "\"; use 2.0, 3, 4.5, 4.6 or 4.7.2");
      options.strings[*id] = url;
    } else if (option == "--set") {
      const auto [id, text] = SplitPair(option, args.Value(option));
      options.strings[static_cast<std::uint32_t>(Integer(option, id, 0, 65535))] = text;
    } else if (option == "--raw-resource") {
      const auto [id, file] = SplitPair(option, args.Value(option));
      options.rawResources[static_cast<std::uint32_t>(Integer(option, id, 1, 65535))] = PathFromUtf8(file);
    } else if (option == "--raw-manifest") {
      options.rawManifest = PathFromUtf8(args.Value(option));
    } else if (option == "--named-resource") {
      const auto [name, file] = SplitPair(option, args.Value(option));
      options.namedResources[name] = PathFromUtf8(file);
    } else if (option == "--banner") {
      options.branding.banner = PathFromUtf8(args.Value(option));
    } else if (option == "--splash") {
      options.branding.splash = PathFromUtf8(args.Value(option));
    } else if (option == "--icon") {
      options.branding.icon = PathFromUtf8(args.Value(option));
    } else if (option == "--strip-signature") {
      options.stripSignature = true;
    } else {
      throw UsageError("build: unknown option \"" + option + "\"");
    }
  }
  if (!haveStub || !haveOutput) throw UsageError("build needs --stub and -o");
  if (!options.payload && !options.rawManifest && options.rawResources.empty() && options.namedResources.empty()) {
    throw UsageError("build needs --payload");
  }
  Build(options);
}

int Main(std::vector<std::string> args) {
  try {
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
      std::cout << kUsage;
      return args.empty() ? 2 : 0;
    }
    const std::string command = args[0];
    Arguments rest(std::vector<std::string>(args.begin() + 1, args.end()));
    if (command == "build") {
      RunBuild(std::move(rest));
    } else if (command == "inspect") {
      std::string file;
      bool json = false;
      while (!rest.Done()) {
        const std::string arg = rest.Next();
        if (arg == "--json") json = true;
        else if (file.empty()) file = arg;
        else throw UsageError("inspect takes one file");
      }
      if (file.empty()) throw UsageError("inspect needs a file");
      Inspect(PathFromUtf8(file), json, std::cout);
    } else if (command == "extract") {
      std::string file, folder;
      while (!rest.Done()) {
        const std::string arg = rest.Next();
        if (arg == "-o" || arg == "--output") folder = rest.Value(arg);
        else if (file.empty()) file = arg;
        else throw UsageError("extract takes one file");
      }
      if (file.empty() || folder.empty()) throw UsageError("extract needs a file and -o DIR");
      Extract(PathFromUtf8(file), PathFromUtf8(folder));
    } else if (command == "tag") {
      std::string file, info, output;
      while (!rest.Done()) {
        const std::string arg = rest.Next();
        if (arg == "--info") info = rest.Value(arg);
        else if (arg == "-o" || arg == "--output") output = rest.Value(arg);
        else if (file.empty()) file = arg;
        else throw UsageError("tag takes one file");
      }
      if (file.empty() || info.empty() || output.empty()) throw UsageError("tag needs a file, --info FILE and -o OUT");
      Tag(PathFromUtf8(file), PathFromUtf8(info), PathFromUtf8(output));
    } else {
      throw UsageError("unknown command \"" + command + "\"");
    }
    return 0;
  } catch (const UsageError& error) {
    std::cerr << "varnox-pack: " << error.what() << "\n" << kUsage;
    return 2;
  } catch (const PackError& error) {
    std::cerr << "varnox-pack: " << error.what() << "\n";
    return 1;
  } catch (const std::exception& error) {
    std::cerr << "varnox-pack: " << error.what() << "\n";
    return 1;
  }
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(Utf16ToUtf8(WideToUtf16(argv[i])));
  return Main(std::move(args));
}
#else
int main(int argc, char** argv) { return Main(std::vector<std::string>(argv + 1, argv + argc)); }
#endif
