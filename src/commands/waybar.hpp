// The `status --format waybar` line: one JSON object as waybar's custom modules read it.
#pragma once

#include <string>

#include "commands/now_state.hpp"

namespace melko::commands {

// {"text":…,"tooltip":…,"class":"playing|paused|stopped","percentage":0-100} on one line.
// text and tooltip are Pango markup, waybar's default, so "&", "<" and ">" are escaped.
std::string WaybarLine(const NowState& now);

}  // namespace melko::commands
