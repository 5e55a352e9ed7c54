#include "tools/pack/progress/progress_reporter.h"

#include <utility>

#include "tools/pack/progress/progress_meter.h"

namespace varnox::pack {

ProgressReporter::ProgressReporter(std::ostream& terminal, std::string label, const toolkit::ProgressCounter& counter,
                                   ProgressClock clock)
    : terminal_(terminal),
      label_(std::move(label)),
      counter_(counter),
      clock_(std::move(clock)),
      start_(clock_()) {
  samples_.push_back({start_, 0});
}

void ProgressReporter::Redraw() {
  if (finished_) return;
  const auto now = clock_();
  if (now - (drawn_ ? lastDraw_ : start_) < (drawn_ ? kRedrawInterval : kFirstDraw)) return;
  const toolkit::ProgressReading count = counter_.Read();
  if (count.total == 0) return;
  Draw(FormatProgress(count.done, count.total, RecentRate(now, count.done)), now, "");
}

void ProgressReporter::Finish() {
  if (finished_) return;
  finished_ = true;
  if (!drawn_) return;
  const auto now = clock_();
  const toolkit::ProgressReading count = counter_.Read();
  Draw(count.done >= count.total
           ? FormatFinished(count.done, std::chrono::duration_cast<std::chrono::milliseconds>(now - start_))
           : FormatProgress(count.done, count.total, RecentRate(now, count.done)),
       now, "\n");
}

double ProgressReporter::RecentRate(std::chrono::steady_clock::time_point now, std::uint64_t done) {
  samples_.push_back({now, done});
  // Kept: the newest sample at least a window old, and all after it.
  while (samples_.size() > 2 && now - samples_[1].time >= kRateWindow) samples_.pop_front();
  const Sample& oldest = samples_.front();
  const double seconds = std::chrono::duration<double>(now - oldest.time).count();
  if (seconds <= 0 || done <= oldest.done) return 0;
  return static_cast<double>(done - oldest.done) / seconds;
}

void ProgressReporter::Draw(const std::string& text, std::chrono::steady_clock::time_point now, const char* end) {
  std::string line = label_ + ": " + text;
  const std::size_t width = line.size();
  // No terminal control sequences: spaces clear what a longer line left,
  // on any terminal, the Windows console among them.
  if (width < width_) line.append(width_ - width, ' ');
  terminal_ << '\r' << line << end << std::flush;
  width_ = width;
  lastDraw_ = now;
  drawn_ = true;
}

}  // namespace varnox::pack
