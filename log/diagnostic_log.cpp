/*
 * Sends each text to the open file or, while none is open, to a string in memory. OpenLogFile
 * starts the file with that string, and CloseLogFile and ReopenLogFile let another process write
 * to the same file in between.
 */
#include "log/diagnostic_log.h"

namespace varnox::log {

DiagnosticLog::DiagnosticLog(platform::IFileSystem& files, const platform::ITextCodec& codec)
    : m_files(files), m_codec(codec) {}

void DiagnosticLog::LogSystemError(std::uint32_t code) { LogPrintf(L"System error 0x%08X\n", code); }

void DiagnosticLog::LogText(std::wstring_view text) {
  if (m_bLogOpen) {
    WriteToFile(text);
  } else {
    m_strPendingLog.append(text);
  }
}

void DiagnosticLog::WriteToFile(std::wstring_view text) {
  // CR and LF are the same single bytes in every ANSI code page, so the
  // line ends can be settled after the conversion.
  const std::string ansi = m_codec.ToAnsi(text);
  std::string translated;
  translated.reserve(ansi.size() + 8);
  for (const char c : ansi) {
    // The flag outlives the call, so a CR ending one text and a LF starting the next still make
    // one CR LF.
    if (c == '\n' && !m_bAfterCarriageReturn) translated += '\r';
    translated += c;
    m_bAfterCarriageReturn = c == '\r';
  }
  m_pLogFile->Write(translated);  // write errors are not reported by design
}

void DiagnosticLog::Attach(std::unique_ptr<platform::IOutputFile> file) {
  m_pLogFile = std::move(file);
  m_bLogOpen = m_pLogFile != nullptr;
  m_bAfterCarriageReturn = false;
}

void DiagnosticLog::OpenLogFile(const std::wstring& path) {
  if (m_bLogOpen) {
    // Opening the same path again would truncate the lines already written.
    if (m_strLogPath == path) return;
    CloseLogFile();
  }
  m_strLogPath = path;
  auto opened = m_files.OpenLogFile(path, platform::OpenMode::kTruncate);
  if (!opened) return;
  Attach(std::move(*opened));
  // The pending text goes first, ahead of anything logged after the opening.
  WriteToFile(m_strPendingLog);
  m_strPendingLog.clear();
}

void DiagnosticLog::ReopenLogFile() {
  if (m_bLogOpen) return;
  auto opened = m_files.OpenLogFile(m_strLogPath, platform::OpenMode::kAppend);
  if (opened) Attach(std::move(*opened));
}

void DiagnosticLog::CloseLogFile() {
  if (!m_bLogOpen) return;
  m_pLogFile.reset();
  m_bLogOpen = false;
}

}  // namespace varnox::log
