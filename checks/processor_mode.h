// The processor mode the build asks the payload to run in, checked against
// the machine just before launch; WOW64 file-system redirection is switched
// off around the process creation where the mode asks for it.
#pragma once

#include "app/diagnostic_log.h"
#include "cmdline/build_configuration.h"
#include "platform/process_launcher.h"

namespace varnox::checks {

enum class ProgramMode { kX86, kX64, kX32Only, kAny };

// Reads string-table entry 0 and logs it and the mode it means.
ProgramMode ReadProgramType(const cmdline::BuildConfiguration& config, app::DiagnosticLog& log);

class CProcessorMode {
 public:
  CProcessorMode(const cmdline::BuildConfiguration& config, platform::IWow64& wow64, app::DiagnosticLog& log)
      : config_(config), wow64_(wow64), log_(log) {}
  ~CProcessorMode() { Restore(); }
  CProcessorMode(const CProcessorMode&) = delete;
  CProcessorMode& operator=(const CProcessorMode&) = delete;

  // True when the launch may go ahead (redirection switched off if needed).
  bool Switch();
  // Switches redirection back on if Switch turned it off.
  void Restore();

 private:
  const cmdline::BuildConfiguration& config_;
  platform::IWow64& wow64_;
  app::DiagnosticLog& log_;
  bool m_bRestore = false;
};

}  // namespace varnox::checks
