/*
 * Takes the application object through its two steps in order; an exception from InitInstance
 * skips ExitInstance.
 */
#include "toolkit/win_app.h"

namespace varnox::toolkit {

int RunApplication(CWinApp& app) {
  app.InitInstance();
  return app.ExitInstance();
}

}  // namespace varnox::toolkit
