// The processor mode the build asks the payload to run in, checked against
// the machine just before launch; WOW64 file-system redirection is switched
// off around the process creation where the mode asks for it.
#pragma once

#include "cmdline/build_configuration.h"
#include "log/diagnostic_log.h"
#include "platform/process_launcher.h"

namespace varnox::checks {

enum class ProgramMode { kX86, kX64, kX32Only, kAny };

// Reads string-table entry 0 and logs it and the mode it means.
ProgramMode ReadProgramType(const cmdline::BuildConfiguration& config, log::DiagnosticLog& log);

// Switches redirection for one process creation; whatever Switch turned off
// is turned back on when the object goes.
class CProcessorMode {
 public:
  CProcessorMode(const cmdline::BuildConfiguration& config, platform::IWow64& wow64, log::DiagnosticLog& log)
      : m_config(config), m_wow64(wow64), m_log(log) {}
  ~CProcessorMode() { Restore(); }
  CProcessorMode(const CProcessorMode&) = delete;
  CProcessorMode& operator=(const CProcessorMode&) = delete;

  // Decides whether the launch may go ahead: reads and logs the build's
  // mode, refuses (false, logged) a mode this machine cannot run, and
  // otherwise switches WOW64 redirection off where the mode asks for it.
  bool Switch();

 private:
  // Switches redirection back on if Switch turned it off.
  void Restore();

  const cmdline::BuildConfiguration& m_config;
  platform::IWow64& m_wow64;
  log::DiagnosticLog& m_log;
  bool m_bRestore = false;
};

}  // namespace varnox::checks
