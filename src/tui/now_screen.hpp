// The Now playing screen: the cover as large as the window allows beside what plays (title,
// artists, album and year, the track's place in the album, the context, device, volume, shuffle,
// repeat, the progress bar), and the next tracks under it where there is room.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cover/render.hpp"
#include "spotify/records/common.hpp"
#include "term/progress_bar.hpp"
#include "tui/main_item.hpp"
#include "tui/runtime.hpp"

namespace melko::tui {

// The cells the cover takes inside a content area of `width` x `height`; 0 x 0 when the window is
// too small for one beside the text.
struct CoverBox {
  int columns = 0;
  int rows = 0;
};
CoverBox NowCoverBox(int width, int height);

// The small cover at the top right of a list in a content area of `width` x `height`: 0 x 0 in a
// window narrower than kSideCoverFrom columns or lower than kSideCoverRows.
inline constexpr int kSideCoverFrom = 110;
inline constexpr int kSideCoverRows = 14;
inline constexpr int kSideCoverGap = 2;
CoverBox SideCoverBox(int width, int height);
// The lines of `list` (each at most `list_width` cells) with the box's column to their right: the
// cover when `cover` fits the box, blanks otherwise.
std::string WithSideCover(const std::string& list, int list_width, const CoverBox& box, const cover::Rendered* cover);

// What the screen draws.
struct NowScreen {
  const PlaybackBoard::Snapshot* playing = nullptr;
  std::int64_t position_ms = 0;
  const term::ProgressBar* bar = nullptr;
  const Rows* next = nullptr;              // the tracks that play next
  const cover::Rendered* cover = nullptr;  // the drawn cover, when there is one
  std::string cover_note;                  // what the cover's area says without one
  bool covers_on = true;                   // false: no cover area at all
};

// The screen's content: exactly `height` lines of `width` cells.
std::string NowPlayingView(const NowScreen& screen, int width, int height);

// The images of the playing item's album (none for an episode or nothing).
std::vector<spotify::Image> PlayingImages(const PlaybackBoard::Snapshot& playing);

}  // namespace melko::tui
