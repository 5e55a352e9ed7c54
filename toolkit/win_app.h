// The application object's frame: the entry point constructs nothing itself;
// it hands the one static application object to RunApplication, which runs
// InitInstance and then ExitInstance, whose result is the process exit code.
//
// The frame has no message loop of its own: an application that needs one
// runs it inside InitInstance (the installer pumps messages while it waits
// for its worker).
#pragma once

namespace varnox::toolkit {

class CWinApp {
 public:
  CWinApp() = default;
  virtual ~CWinApp() = default;
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  virtual void InitInstance() = 0;
  virtual int ExitInstance() = 0;
};

// The entry point's whole job.
int RunApplication(CWinApp& app);

}  // namespace varnox::toolkit
