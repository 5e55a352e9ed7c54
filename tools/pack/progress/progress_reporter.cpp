#include "tools/pack/progress/progress_reporter.h"

#include <utility>

#include "tools/pack/progress/progress_meter.h"

namespace varnox::pack {

ProgressReporter::ProgressReporter(Console& console, std::string label, const toolkit::ProgressCounter& counter,
                                   ProgressClock clock)
    : m_console(console),
      m_label(std::move(label)),
      m_counter(counter),
      m_clock(std::move(clock)),
      m_start(m_clock()) {
  m_samples.push_back({m_start, 0});
}

void ProgressReporter::Redraw() {
  if (m_finished) return;
  const auto now = m_clock();
  if (now - (m_drawn ? m_lastDraw : m_start) < (m_drawn ? kRedrawInterval : kFirstDraw)) return;
  const toolkit::ProgressReading count = m_counter.Read();
  if (count.total == 0) return;
  Draw(FormatProgress(count.done, count.total, RecentRate(now, count.done)), now, false);
}

void ProgressReporter::Finish() {
  if (m_finished) return;
  m_finished = true;
  if (!m_drawn) return;
  const auto now = m_clock();
  const toolkit::ProgressReading count = m_counter.Read();
  Draw(count.done >= count.total
           ? FormatFinished(count.done, std::chrono::duration_cast<std::chrono::milliseconds>(now - m_start))
           : FormatProgress(count.done, count.total, RecentRate(now, count.done)),
       now, true);
}

double ProgressReporter::RecentRate(std::chrono::steady_clock::time_point now, std::uint64_t done) {
  m_samples.push_back({now, done});
  // Kept: the newest sample at least a window old, and all after it.
  while (m_samples.size() > 2 && now - m_samples[1].time >= kRateWindow) m_samples.pop_front();
  const Sample& oldest = m_samples.front();
  const double seconds = std::chrono::duration<double>(now - oldest.time).count();
  if (seconds <= 0 || done <= oldest.done) return 0;
  return static_cast<double>(done - oldest.done) / seconds;
}

void ProgressReporter::Draw(const std::string& text, std::chrono::steady_clock::time_point now, bool last) {
  m_console.DrawProgress(m_label + ": " + text, last);
  m_lastDraw = now;
  m_drawn = true;
}

}  // namespace varnox::pack
