// The application object's frame: the entry point constructs nothing itself;
// it hands the one static application object to RunApplication, which runs
// InitInstance and, when that declines to enter a message loop, ExitInstance,
// whose result is the process exit code.
#pragma once

namespace varnox::toolkit {

class CWinApp {
 public:
  CWinApp();
  virtual ~CWinApp();
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  // Returns true to enter Run's message loop, false to end at once.
  virtual bool InitInstance() { return false; }
  // The message loop of an application with a main window; ends with
  // ExitInstance. Applications without one never get here.
  virtual int Run() { return ExitInstance(); }
  virtual int ExitInstance() { return 0; }
};

// The entry point's whole job.
int RunApplication(CWinApp& app);

}  // namespace varnox::toolkit
