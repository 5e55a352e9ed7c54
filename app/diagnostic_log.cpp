/*
 * Keeps log text in memory until a file is open, then writes it as ANSI text with Windows line
 * ends. OpenLogFile sets the path that ReopenLogFile appends to after a close.
 */
#include "app/diagnostic_log.h"

namespace varnox::app {

DiagnosticLog::DiagnosticLog(platform::IFileSystem& files, const platform::ITextCodec& codec)
    : files_(files), codec_(codec) {}

void DiagnosticLog::LogText(std::wstring_view text) {
  if (m_bLogOpen) {
    WriteToFile(text);
  } else {
    m_strPendingLog.append(text);
  }
}

void DiagnosticLog::WriteToFile(std::wstring_view text) {
  const std::string ansi = codec_.ToAnsi(text);
  std::string translated;
  translated.reserve(ansi.size() + 8);
  for (char c : ansi) {
    // The text "a\nb" is written as "a\r\nb".
    if (c == '\n') translated += '\r';
    translated += c;
  }
  m_pLogFile->Write(translated);  // write errors are not reported by design
}

void DiagnosticLog::OpenLogFile(const std::string& ansiPath) {
  if (m_bLogOpen) {
    // Opening the same path again must return here, as kTruncate would empty the log written so
    // far.
    if (codec_.ToAnsi(m_strLogPath) == ansiPath) return;
    CloseLogFile();
  }
  m_strLogPath = codec_.FromAnsi(ansiPath);
  m_pLogFile = files_.OpenExclusive(ansiPath, platform::OpenMode::kTruncate);
  // On failure the pending text is kept for a later open.
  if (!m_pLogFile) return;
  m_bLogOpen = true;
  WriteToFile(m_strPendingLog);
  m_strPendingLog.clear();
}

void DiagnosticLog::ReopenLogFile() {
  if (m_bLogOpen) return;
  m_pLogFile = files_.OpenExclusive(codec_.ToAnsi(m_strLogPath), platform::OpenMode::kAppend);
  m_bLogOpen = m_pLogFile != nullptr;
}

void DiagnosticLog::CloseLogFile() {
  if (!m_bLogOpen) return;
  m_pLogFile.reset();
  m_bLogOpen = false;
}

}  // namespace varnox::app
