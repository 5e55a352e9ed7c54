#include "toolkit/win_app.h"

namespace varnox::toolkit {

namespace {
CWinApp* g_currentApp = nullptr;
}

CWinApp::CWinApp() { g_currentApp = this; }

CWinApp::~CWinApp() {
  if (g_currentApp == this) g_currentApp = nullptr;
}

CWinApp* CWinApp::Current() { return g_currentApp; }

int RunApplication(CWinApp& app) {
  if (app.InitInstance()) return app.Run();
  return app.ExitInstance();
}

}  // namespace varnox::toolkit
