// The process-wide diagnostic log.
//
// Plain text lines, exactly as the callers word them, written in the thread's
// ANSI code page to the file that the command line names. Until that file is
// open (and for the whole run when none is named) the text collects in
// memory and goes to the top of the file once it opens. Every line ends in
// CR LF in the file, whether its caller ended it with "\n" or "\r\n".
//
// Every subsystem writes here and this log depends on none of them: it
// needs only the file and text services of the platform.
//
// The log has no lock: the run order guarantees a single writer at a time
// (the GUI thread writes nothing while the worker runs).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "platform/text_codec.h"
#include "toolkit/format.h"

namespace varnox::log {

class DiagnosticLog {
 public:
  DiagnosticLog(platform::IFileSystem& files, const platform::ITextCodec& codec);
  DiagnosticLog(const DiagnosticLog&) = delete;
  DiagnosticLog& operator=(const DiagnosticLog&) = delete;

  void LogText(std::wstring_view text);

  template <typename... Args>
  void LogPrintf(std::wstring_view format, const Args&... args) {
    LogText(toolkit::Format(format, args...));
  }

  // "System error 0x00000070": the code an operating-system call failed
  // with, on a line of its own right after the line that says what failed.
  // The one format for every such code in the log.
  void LogSystemError(std::uint32_t code);

  // Opens |path| (truncating it) and writes the pending text to it. The
  // same path as the open file is a no-op; a file that cannot be opened
  // leaves the log in memory without a report. The path is used as the
  // wide string it is, so a folder whose name the ANSI code page cannot
  // spell still takes the log.
  void OpenLogFile(const std::wstring& path);
  // Reopens the last path for appending if the log is closed.
  void ReopenLogFile();
  void CloseLogFile();

  bool IsOpen() const { return m_bLogOpen; }
  const std::wstring& PendingText() const { return m_strPendingLog; }

 private:
  void Attach(std::unique_ptr<platform::IOutputFile> file);
  void WriteToFile(std::wstring_view text);

  platform::IFileSystem& m_files;
  const platform::ITextCodec& m_codec;
  bool m_bLogOpen = false;
  std::unique_ptr<platform::IOutputFile> m_pLogFile;
  std::wstring m_strLogPath;
  std::wstring m_strPendingLog;
  // The last byte written was a CR: a LF right after it gets no second one.
  bool m_bAfterCarriageReturn = false;
};

}  // namespace varnox::log
