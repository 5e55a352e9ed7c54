#include "toolkit/win_app.h"

namespace varnox::toolkit {

int RunApplication(CWinApp& app) {
  app.InitInstance();  // no message loop to enter, whatever it answers
  return app.ExitInstance();
}

}  // namespace varnox::toolkit
