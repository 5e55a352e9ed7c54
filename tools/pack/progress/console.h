// The tool's one writer to its standard output and standard error while a
// command runs: the results and notes, the warnings, and the progress line
// drawn in place on a terminal from a thread of its own. Every piece goes
// out whole under one lock, so that the progress thread never writes while
// a line is printed; a line printed while a progress line stands ends that
// line first, so that it starts on a line of its own; and a progress line,
// once ended, is drawn again only as a new one.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

#include "tools/pack/platform/lock.h"

namespace varnox::pack {

// How much the tool says: --quiet (only results, warnings and errors),
// the default, --verbose (what it read and wrote besides).
enum class Verbosity { kQuiet, kNormal, kVerbose };

class Console {
 public:
  // |out| takes the results and notes (standard output), |err| the
  // warnings (standard error), |terminal| the progress line (standard
  // error when it is a terminal a person watches). Null: nothing goes
  // there. A quiet console draws no progress.
  Console(std::ostream* out, std::ostream* err, std::ostream* terminal, Verbosity verbosity = Verbosity::kNormal,
          bool warningsAreErrors = false);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // What the command was asked for (inspect's report, a template): always.
  void Result(std::string_view text);
  // What the work did worth telling (the blocks it made): not when quiet.
  void Note(std::string_view line);
  // What it read and wrote, in detail: only when verbose.
  void Detail(std::string_view line);
  // "warning: " and |text| on standard error, whatever the verbosity;
  // counted.
  void Warning(std::string_view text);

  bool verbose() const { return m_verbosity == Verbosity::kVerbose; }
  std::size_t warnings() const { return m_warnings; }
  // With --warnings-as-errors, once any warning was given: throws PackError
  // with the exit status of warnings treated as errors, saying |what| was
  // not done. Nothing otherwise.
  void StopOnWarnings(std::string_view what) const;

  // Whether a progress line would be drawn at all.
  bool drawsProgress() const { return m_terminal != nullptr; }
  // Draws |text| as the progress line, in place of the one standing (a
  // carriage return, the text, spaces over what is left of a longer one);
  // with |last|, ends the line with a newline. Safe from any thread.
  void DrawProgress(std::string_view text, bool last);

 private:
  // Ends a progress line that stands, under the lock.
  void EndProgressLine();
  void Print(std::ostream* stream, std::string_view prefix, std::string_view text);

  std::ostream* m_out;
  std::ostream* m_err;
  std::ostream* m_terminal;
  Verbosity m_verbosity;
  bool m_warningsAreErrors;
  std::size_t m_warnings = 0;
  Lock m_lock;
  bool m_lineStands = false;  // a progress line is on the terminal, not ended
  std::size_t m_width = 0;    // of that line
};

}  // namespace varnox::pack
