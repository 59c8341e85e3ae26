/*
 * Draws a progress bar and animates it towards a target with a spring. SetPercent starts a run and
 * returns the command for its first frame; each matching FrameMsg passed to Update moves the
 * spring one step and returns the command for the next, until the bar settles. The caller must run
 * the returned commands and feed their messages back, or the animation stops.
 */
#include "term/progress_bar.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>

#include "term/width.hpp"

namespace melko::term {
namespace {

constexpr double kDefaultFrequency = 18.0;
constexpr double kDefaultDamping = 1.0;
// Closer than this to the target and slower than this, the bar counts as settled.
constexpr double kSettledDistance = 0.001;
constexpr double kSettledSpeed = 0.01;

// Gives each constructed bar its own id, by which Update tells its frames from another bar's.
std::atomic<int> g_next_id{1};

}  // namespace

ProgressBar::ProgressBar()
    : id_(g_next_id.fetch_add(1, std::memory_order_relaxed)), spring_(1.0 / kFps, kDefaultFrequency, kDefaultDamping) {}

void ProgressBar::SetSpringOptions(double frequency, double damping) {
  spring_ = Spring(1.0 / kFps, frequency, damping);
}

Cmd ProgressBar::NextFrame() const {
  // Copied so that the callback doesn't refer to the bar, which may be moved or gone when the
  // timer fires.
  const int id = id_, tag = tag_;
  return Tick(std::chrono::microseconds(1000000 / kFps), [id, tag](std::chrono::system_clock::time_point) {
    return Msg(FrameMsg{id, tag});
  });
}

Cmd ProgressBar::SetPercent(double fraction) {
  target_ = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
  // A new run: frames still under way for an earlier target are ignored from now on.
  ++tag_;
  animating_ = true;
  return NextFrame();
}

Cmd ProgressBar::Update(const Msg& msg) {
  const FrameMsg* frame = msg.As<FrameMsg>();
  if (frame == nullptr || frame->id != id_ || frame->tag != tag_ || !animating_) return Cmd();
  spring_.Update(shown_, velocity_, target_);
  if (std::abs(shown_ - target_) < kSettledDistance && std::abs(velocity_) < kSettledSpeed) {
    // Snaps to the exact target, so the next run starts there from rest.
    shown_ = target_;
    velocity_ = 0;
    animating_ = false;
    return Cmd();
  }
  return NextFrame();
}

std::string ProgressBar::View() const { return ViewAs(shown_); }

std::string ProgressBar::ViewAs(double fraction) const {
  fraction = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
  std::string percentage;
  if (show_percentage) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, " %3.0f%%", std::round(fraction * 100));
    percentage = buffer;
  }
  const int cell = std::max(1, std::max(StringWidth(full), StringWidth(empty)));
  // With one-column glyphs, width 40 less 5 for the percentage leaves 35 cells; at 0.5, 17.5
  // rounds to 18 filled.
  const int cells = std::max(0, (width - StringWidth(percentage)) / cell);
  const int filled = std::clamp(static_cast<int>(std::lround(cells * fraction)), 0, cells);
  const ColorProfile profile = color_profile.value_or(DefaultColorProfile());
  std::string out;
  if (filled > 0) out += Style().Foreground(full_color).Render(Repeat(full, filled), profile);
  if (cells > filled) out += Style().Foreground(empty_color).Render(Repeat(empty, cells - filled), profile);
  if (!percentage.empty()) out += percentage_style.Render(percentage, profile);
  return out;
}

}  // namespace melko::term
