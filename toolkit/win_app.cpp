#include "toolkit/win_app.h"

namespace varnox::toolkit {

CWinApp::CWinApp() = default;

CWinApp::~CWinApp() = default;

int RunApplication(CWinApp& app) {
  if (app.InitInstance()) return app.Run();
  return app.ExitInstance();
}

}  // namespace varnox::toolkit
