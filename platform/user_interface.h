// The windows the start-up sequence drives.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "toolkit/progress_counter.h"

namespace varnox::platform {

// The modeless splash screen, hidden when made; its window goes with the
// object.
class ISplashScreen {
 public:
  virtual ~ISplashScreen() = default;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  // Ends the dialog (it disappears); the object may still be destroyed later.
  virtual void End() = 0;
};

class IUserInterface {
 public:
  virtual ~IUserInterface() = default;
  // The language (a Windows language id) the texts are in, before the first
  // window: its windows are mirrored for a right-to-left language and use
  // a font that has its script.
  virtual void UseLanguage(std::uint16_t language) = 0;
  // Null when the window cannot be made (for example without a display).
  // The splash's bar shows the payload's bytes written in |progress|, read
  // on the calling (GUI) thread a few times a second, so the worker never
  // waits for it; once they are all written, it stands full while the
  // program starts. |progress| outlives the splash screen.
  virtual std::unique_ptr<ISplashScreen> CreateSplashScreen(const toolkit::ProgressCounter& progress) = 0;
  // Asks, modally, for another place for the temporary folder, starting
  // from |current|; the text entered, or nothing when the user cancels.
  virtual std::optional<std::wstring> PromptForTempFolder(const std::wstring& caption,
                                                          const std::wstring& current) = 0;
  // Asks a Yes/No question modally: |question| is its bold first line,
  // |details| the text below it. True only for "Yes".
  virtual bool AskYesNo(const std::wstring& question, const std::wstring& details) = 0;
  // Shows why the run stopped, modally, under the bold line "Error" (in the
  // run's language), with
  // |link| as a clickable line below it (none when empty).
  virtual void ShowError(const std::wstring& text, const std::wstring& link) = 0;
};

}  // namespace varnox::platform
