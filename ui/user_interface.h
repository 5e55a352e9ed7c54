// The start-up sequence's windows, made from the dialog templates.
#pragma once

#include "platform/user_interface.h"

namespace varnox::ui {

class Win32UserInterface final : public platform::IUserInterface {
 public:
  std::unique_ptr<platform::ISplashScreen> CreateSplashScreen() override;
};

}  // namespace varnox::ui
