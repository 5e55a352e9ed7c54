/*
 * Wraps the modeless splash dialog as an ISplashScreen and hands it to the caller, who owns it.
 */
#include "ui/user_interface.h"

#include "ui/splash_dialog.h"

namespace varnox::ui {

namespace {

class SplashScreen final : public platform::ISplashScreen {
 public:
  bool Create() { return dialog_.Create(); }
  void Show() override { ::ShowWindow(dialog_.hwnd(), SW_SHOW); }
  void Hide() override { ::ShowWindow(dialog_.hwnd(), SW_HIDE); }
  void End() override { dialog_.EndDialog(5); }

 private:
  SplashDlg dialog_;
};

}  // namespace

std::unique_ptr<platform::ISplashScreen> Win32UserInterface::CreateSplashScreen() {
  auto splash = std::make_unique<SplashScreen>();
  // A dialog that could not be created yields null, so callers must check before calling Show.
  if (!splash->Create()) return nullptr;
  return splash;
}

}  // namespace varnox::ui
