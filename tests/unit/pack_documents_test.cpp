// What is written about varnox-pack, held to the tool itself: the exit
// statuses in its help, its man page and the README are the table's; the
// man page and the bash completion name every option the command line
// takes; the project file's schema names exactly the keys the reader takes.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/unit/packer_run.h"
#include "tools/pack/base/exit_status.h"
#include "tools/pack/commands/command_line.h"
#include "tools/pack/commands/command_table.h"
#include "tools/pack/project/project_file.h"
#include "tools/pack/resources/compression.h"
#include "tools/pack/settings/configuration_entries.h"
#include "tools/pack/settings/picture_settings.h"
#include "tools/pack/settings/string_settings.h"

namespace varnox::pack {
namespace {

namespace fs = std::filesystem;
using StatusList = std::vector<std::pair<int, std::string>>;

std::string Source(const std::string& path) {
  std::ifstream in(fs::path(VARNOX_SOURCE_DIR) / path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// roff's escapes of what the man page shows as plain characters.
std::string Unescaped(std::string text) {
  for (auto at = text.find("\\-"); at != std::string::npos; at = text.find("\\-", at + 1)) text.erase(at, 1);
  return text;
}

StatusList Table() {
  StatusList statuses;
  for (const ExitStatusEntry& entry : kExitStatuses) statuses.emplace_back(Code(entry.status), entry.meaning);
  return statuses;
}

// The man page's section |title| (".SH ..." up to the next one).
std::string ManSection(const std::string& page, const std::string& title) {
  const auto start = page.find(".SH " + title + "\n");
  if (start == std::string::npos) return {};
  const auto end = page.find("\n.SH ", start + 1);
  return page.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

TEST(PackDocumentsTest, TheHelpTheManPageAndTheReadmeListTheTablesExitStatuses) {
  const StatusList table = Table();
  ASSERT_EQ(table.front().first, 0);

  StatusList help;
  const std::string text = testing::RunPackerCommand({"--help"}).out;
  std::istringstream lines(text.substr(text.find("Exit status:\n") + 13));
  const std::regex helpLine(R"(  (\d+)  (.*))");
  std::smatch match;
  for (std::string line; std::getline(lines, line) && std::regex_match(line, match, helpLine);) {
    help.emplace_back(std::stoi(match[1]), match[2]);
  }
  EXPECT_EQ(help, table);

  StatusList man;
  std::istringstream section(ManSection(Source("tools/pack/dist/varnox-pack.1"), "\"EXIT STATUS\""));
  for (std::string line; std::getline(section, line);) {
    std::string meaning;
    if (line.starts_with(".B ") && std::getline(section, meaning)) man.emplace_back(std::stoi(line.substr(3)), Unescaped(meaning));
  }
  EXPECT_EQ(man, table);

  // The README's table under its heading: | `N` | meaning |
  StatusList readme;
  const std::string file = Source("README.md");
  const auto heading = file.find("### varnox-pack's exit statuses");
  ASSERT_NE(heading, std::string::npos);
  std::istringstream rows(file.substr(heading));
  const std::regex row(R"(\| `(\d+)` \| (.*) \|)");
  bool inTable = false;
  for (std::string line; std::getline(rows, line);) {
    if (std::regex_match(line, match, row)) {
      readme.emplace_back(std::stoi(match[1]), match[2]);
      inTable = true;
    } else if (inTable && !line.starts_with("|")) {
      break;
    }
  }
  EXPECT_EQ(readme, table);
}

// The names in a completion variable's list: _varnox_pack_NAME_options="...".
std::set<std::string> CompletionWords(const std::string& script, const std::string& variable) {
  const auto start = script.find(variable + "=\"");
  if (start == std::string::npos) return {};
  const auto from = start + variable.size() + 2;
  std::istringstream words(script.substr(from, script.find('"', from) - from));
  std::set<std::string> names;
  for (std::string word; words >> word;) names.insert(word);
  return names;
}

TEST(PackDocumentsTest, TheManPageAndTheCompletionNameEveryCommandAndOption) {
  const std::string page = Unescaped(Source("tools/pack/dist/varnox-pack.1"));
  const std::string script = Source("tools/pack/dist/varnox-pack.bash");
  const auto options = CommandLineOptions();
  const std::set<std::string> global(options.at("").begin(), options.at("").end());
  EXPECT_EQ(CompletionWords(script, "_varnox_pack_global_options"), global);

  std::set<std::string> commands{"help"};
  for (const Subcommand& command : Subcommands()) commands.insert(command.name);
  EXPECT_EQ(CompletionWords(script, "_varnox_pack_commands"), commands);
  for (const std::string& command : commands) {
    EXPECT_NE(page.find("\n.BI \"" + command), std::string::npos) << command << " is no entry under COMMANDS";
  }

  for (const auto& [command, names] : options) {
    for (const std::string& name : names) {
      // As an option, not inside another one's name.
      const std::regex shown("(^|[^-a-z0-9])" + name + "($|[^-a-z0-9])");
      EXPECT_TRUE(std::regex_search(page, shown)) << command << " " << name << " is not in the man page";
    }
    if (command.empty()) continue;
    std::string variable = "_varnox_pack_" + command + "_options";
    std::replace(variable.begin(), variable.end(), '-', '_');
    std::set<std::string> expected(names.begin(), names.end());
    expected.erase("-h");  // the global list has them
    expected.erase("--help");
    EXPECT_EQ(CompletionWords(script, variable), expected) << command;
  }
}

std::set<std::string> Keys(const nlohmann::json& object) {
  std::set<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.insert(key);
  return keys;
}

TEST(PackDocumentsTest, TheSchemaNamesExactlyTheKeysTheProjectReaderTakes) {
  const nlohmann::json schema = nlohmann::json::parse(Source("tools/pack/project/varnox-project.schema.json"));
  const nlohmann::json& properties = schema.at("properties");
  const std::vector<std::string> keys = ProjectFileKeys();
  EXPECT_EQ(Keys(properties), std::set<std::string>(keys.begin(), keys.end()));
  EXPECT_EQ(schema.at("additionalProperties"), false);

  std::set<std::string> pictures;
  for (const PictureSetting& picture : PictureSettings()) pictures.insert(picture.key);
  EXPECT_EQ(Keys(properties.at("pictures").at("properties")), pictures);
  for (const StringSetting& setting : StringSettings()) {
    if (!setting.family()) continue;
    std::set<std::string> members;
    for (const SettingMember& member : setting.members) members.insert(member.name);
    EXPECT_EQ(Keys(properties.at(setting.key).at("properties")), members) << setting.key;
  }
  std::vector<std::string> types(ProgramTypes().begin(), ProgramTypes().end());
  EXPECT_EQ(properties.at("programType").at("enum").get<std::vector<std::string>>(), types);
  std::vector<std::string> methods;
  for (const CompressionName& method : kCompressionNames) methods.push_back(method.name);
  EXPECT_EQ(properties.at("compress").at("enum").get<std::vector<std::string>>(), methods);
  EXPECT_EQ(properties.at("blockSizeMB").at("minimum"), kMinBlockSizeMB);
  EXPECT_EQ(properties.at("blockSizeMB").at("maximum"), kMaxBlockSizeMB);
}

}  // namespace
}  // namespace varnox::pack
