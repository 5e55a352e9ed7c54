#include "tools/pack/translatable_texts.h"

#include "res/string_table.h"

namespace varnox::pack {

namespace {

// The windows are laid out for texts of about these lengths: a button's
// face, a heading or a unit word, a caption or label line, and a message.
constexpr std::size_t kButton = 20;
constexpr std::size_t kWord = 40;
constexpr std::size_t kLine = 120;
constexpr std::size_t kMessage = 1024;

constexpr std::uint16_t kTranslatedBlocks[] = {7, 8, 9, 11};

}  // namespace

std::span<const TranslatableText> TranslatableTexts() {
  // The English of res/string_table.h spelled again as UTF-16: its wide
  // literals are 32 bits on Linux, and a u"" literal cannot take an L""
  // one. A unit test holds the two to each other.
  static const TranslatableText texts[] = {
      {"about.menu", IDS_MSG_ABOUT_MENU, u"&About %s...",
       "Item of the window's system menu that opens the About box; & marks the letter that chooses it. %s: the "
       "product name.",
       kLine},
      {"error.disk_space", IDS_MSG_DISK_SPACE,
       u"Insufficient disk space on drive '%s'. %.1f %s of free disk space is required.",
       "Failure message when the temporary folder's drive is too full. %s: the drive (C:); %.1f: the amount; %s: "
       "the unit (unit.mb or unit.gb).",
       kMessage},
      {"error.incorrect_build", IDS_MSG_INCORRECT_BUILD,
       u"Contact Technical Support. Incorrect %s build. (Try setting the temp folder from the command line.)",
       "Failure message when the installer cannot use its own build. %s: the product name.", kMessage},
      {"about.version_line", IDS_MSG_VERSION_LINE, u"%s Version %d.%d.%d.%d",
       "Line of the About box. %s: the product name; %d.%d.%d.%d: the four parts of the version number.", kLine},
      {"about.caption", IDS_MSG_ABOUT_TITLE, u"About %s", "Title of the About box. %s: the product name.", kLine},
      {"error.dotnet_required", IDS_MSG_DOTNET_REQUIRED,
       u"%s requires %s. Please download from the Microsoft Download Center and retry.",
       "Failure message when the .NET Framework the product needs is missing. %s: the product name; %s: the .NET "
       "release (such as \".NET (full) 4.0\").",
       kMessage},
      {"error.not_admin", IDS_MSG_NOT_ADMIN, u"You need local administrator privileges to run %s.",
       "Failure message when the user lacks administrator rights. %s: the product name.", kMessage},
      {"error.msi_engine", IDS_MSG_MSI_ENGINE,
       u"%s requires MSI Engine 2.0. This can be downloaded from the Microsoft Download Center.",
       "Failure message when Windows Installer 2.0 is missing. %s: the product name.", kMessage},
      {"error.corrupt_file", IDS_MSG_CORRUPT_FILE, u"A file is corrupt. Download %s and retry.",
       "Failure message when the installer's payload is damaged. %s: the product name.", kMessage},
      {"error.payload_exit_code", IDS_MSG_PAYLOAD_EXIT_CODE, u"%s failed with exit code 0x%08x.",
       "Failure message when the product's setup program fails. %s: the product name; %08x: the exit code in "
       "hexadecimal.",
       kMessage},
      {"error.failed_to_run", IDS_MSG_FAILED_TO_RUN, u"Failed to run %s error 0x%08x.",
       "Failure message when the product's setup program cannot be started. %s: the program; %08x: the Windows "
       "error in hexadecimal.",
       kMessage},
      {"error.usage", IDS_MSG_USAGE,
       u"Command line '%s' incorrect.\nValid switches include:- \n\t extract [path] log [path] temp [path]\nExample\n\t "
       u"log c:\\log.txt /IAgreeToTheEULA products All",
       "Failure message for a command line the installer does not understand. %s: the command line. \\n starts a "
       "line, \\t indents it; the switch names (extract, log, temp) and the example command stay as they are.",
       kMessage},
      {"error.dotnet_sp_required", IDS_MSG_DOTNET_SP_REQUIRED,
       u"%s requires %s SP %d. Please download from the Microsoft Download Center and retry.",
       "Failure message when a .NET Framework service pack is missing. %s: the product name; %s: the .NET "
       "release; %d: the service pack's number.",
       kMessage},
      {"error.dotnet4_detected", IDS_MSG_DOTNET4_DETECTED, u"(.NET 4 was detected.)",
       "Shown on a line of its own after error.dotnet_required when .NET 4 is present.", kMessage},
      {"error.dotnet_prerelease", IDS_MSG_DOTNET_PRERELEASE,
       u".NET 4 run time has failed to run %s.\r\n(Perhaps you have a Pre-release .NET Version).\r\nPlease download "
       u"from the Microsoft Download Center and retry.",
       "Failure message when .NET 4 fails to start the setup program. %s: the product name. \\r\\n starts a line.",
       kMessage},
      {"unit.mb", IDS_MSG_UNIT_MB, u"MB", "Unit of error.disk_space: megabytes.", kWord},
      {"unit.gb", IDS_MSG_UNIT_GB, u"GB", "Unit of error.disk_space: gigabytes.", kWord},
      {"error.processor_mode", IDS_MSG_PROCESSOR_MODE, u"%s failed to switch into processor mode (%s)",
       "Failure message when the product cannot run in the processor mode it was built for. %s: the product name; "
       "%s: the mode (x86, x64, x32Only).",
       kMessage},
      {"question.verification", IDS_MSG_VERIFY_QUESTION, u"Verification of %s failed. Do you wish to continue?",
       "Bold first line of the Yes/No question shown when the installer's signature does not verify. %s: the "
       "installer's file.",
       kMessage},
      {"dialog.error_heading", IDS_UI_ERROR_HEADING, u"Error", "Bold first line of the failure message.", kWord},
      {"button.ok", IDS_UI_OK, u"OK", "Button that closes a message.", kButton},
      {"button.cancel", IDS_UI_CANCEL, u"Cancel", "Button that ends the run.", kButton},
      {"button.yes", IDS_UI_YES, u"Yes", "Button that answers the question yes.", kButton},
      {"button.no", IDS_UI_NO, u"No", "Button that answers the question no.", kButton},
      {"temp_folder.caption", IDS_UI_TEMP_FOLDER_CAPTION, u"%s",
       "Title of the window that asks for the temporary folder's drive. %s: the product name.", kLine},
      {"temp_folder.label", IDS_UI_TEMP_FOLDER_LABEL, u"Enter drive letter for temporary folder:",
       "Label above the field where the user types the temporary folder's drive.", kLine},
      {"temp_folder.example", IDS_UI_TEMP_FOLDER_EXAMPLE, u"(eg. C:)",
       "Example beside that field; C: is a drive letter.", kLine},
      {"about.notice", IDS_UI_ABOUT_NOTICE, u"Copyright \u00A9 2026 Varnox. All rights reserved.",
       "Copyright line of the About box.", kLine},
  };
  return texts;
}

const TranslatableText* FindTranslatableText(std::string_view key) {
  for (const TranslatableText& text : TranslatableTexts()) {
    if (key == text.key) return &text;
  }
  return nullptr;
}

const TranslatableText* FindTranslatableText(std::uint32_t id) {
  for (const TranslatableText& text : TranslatableTexts()) {
    if (id == text.id) return &text;
  }
  return nullptr;
}

std::span<const std::uint16_t> TranslatedBlocks() { return kTranslatedBlocks; }

}  // namespace varnox::pack
