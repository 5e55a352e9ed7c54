#include "tools/pack/progress/console.h"

#include "tools/pack/base/pack_error.h"

namespace varnox::pack {

Console::Console(std::ostream* out, std::ostream* err, std::ostream* terminal, Verbosity verbosity,
                 bool warningsAreErrors)
    : m_out(out),
      m_err(err),
      m_terminal(verbosity == Verbosity::kQuiet ? nullptr : terminal),
      m_verbosity(verbosity),
      m_warningsAreErrors(warningsAreErrors) {}

void Console::Result(std::string_view text) { Print(m_out, "", text); }

void Console::Note(std::string_view line) {
  if (m_verbosity != Verbosity::kQuiet) Print(m_out, "", std::string(line) + "\n");
}

void Console::Detail(std::string_view line) {
  if (m_verbosity == Verbosity::kVerbose) Print(m_out, "", std::string(line) + "\n");
}

void Console::Warning(std::string_view text) {
  Print(m_err, "warning: ", std::string(text) + "\n");
  const HeldLock held(m_lock);
  ++m_warnings;
}

void Console::StopOnWarnings(std::string_view what) const {
  if (!m_warningsAreErrors || m_warnings == 0) return;
  const std::string count = m_warnings == 1 ? "1 warning" : std::to_string(m_warnings) + " warnings";
  throw PackError(count + (m_warnings == 1 ? " treated as an error" : " treated as errors") +
                      " (--warnings-as-errors): " + std::string(what),
                  ExitStatus::kWarningsAsErrors);
}

void Console::DrawProgress(std::string_view text, bool last) {
  if (!m_terminal) return;
  const HeldLock held(m_lock);
  std::string line(text);
  // No terminal control sequences: spaces clear what a longer line left,
  // on any terminal, the Windows console among them.
  if (m_lineStands && line.size() < m_width) line.append(m_width - line.size(), ' ');
  *m_terminal << '\r' << line << (last ? "\n" : "") << std::flush;
  m_lineStands = !last;
  m_width = last ? 0 : text.size();
}

void Console::EndProgressLine() {
  if (!m_lineStands) return;
  *m_terminal << '\n' << std::flush;
  m_lineStands = false;
  m_width = 0;
}

void Console::Print(std::ostream* stream, std::string_view prefix, std::string_view text) {
  if (!stream) return;
  const HeldLock held(m_lock);
  EndProgressLine();
  *stream << prefix << text;
  // Where a progress line is drawn, what is printed is seen before the
  // next one: standard output is buffered apart from standard error.
  if (m_terminal) stream->flush();
}

}  // namespace varnox::pack
