/*
 * Builds blocks of terminal text, as strings with line breaks, from what is playing and a cover
 * that is already drawn. The full screen first settles how many cells the cover may take, gives
 * the remaining width to the text lines, then joins both row by row. The list variant does the
 * same with a box of fixed size to the right of finished list text. Nothing is kept between calls:
 * the input comes in as arguments, and widths are counted in terminal cells, not bytes.
 */
#include "tui/now_screen.hpp"

#include <algorithm>

#include "spotify/records/track.hpp"
#include "term/style.hpp"
#include "term/utf8.hpp"
#include "term/width.hpp"
#include "tui/playback.hpp"

namespace melko::tui {
namespace {

constexpr int kGap = 2;             // blanks between the cover and the text
constexpr int kNarrowestText = 30;  // the text keeps at least this many cells beside a cover
constexpr int kFewestRows = 6;      // a cover smaller than this is no picture
constexpr int kTallestCover = 40;

std::string Joined(const std::optional<std::vector<spotify::SimplifiedArtist>>& artists) {
  std::string out;
  if (!artists) return out;
  for (const auto& a : *artists) {
    // The separator waits until something is written, so an empty first name leaves no leading
    // comma.
    if (!out.empty()) out += ", ";
    out += a.name;
  }
  return out;
}

std::string Year(const std::string& release_date) {
  // A date such as 1999-05-01 gives 1999; a string shorter than four characters comes back whole.
  return release_date.substr(0, std::min<std::size_t>(4, release_date.size()));
}

// "playlist", "album", "artist", or the service's word for another kind of context.
std::string ContextLine(const spotify::PlaybackState& state, const std::string& name) {
  // An empty result makes FactLines leave the line out.
  if (!state.context || state.context->type.empty()) return "";
  std::string line = "Playing from " + state.context->type;
  if (!name.empty()) line += " " + term::Printable(name);
  return line;
}

// Needs playing.playing to be set, as it is dereferenced unchecked; NowPlayingView calls this only
// once it has found an item.
std::vector<std::string> FactLines(const PlaybackBoard::Snapshot& playing, std::int64_t position_ms,
                                   const term::ProgressBar& bar, int width) {
  std::vector<std::string> lines;
  const spotify::PlaybackState& state = *playing.playing;
  const term::Style bold = term::Style().Bold();
  const term::Style faint = term::Style().Faint();
  // Stays 0 for an item that is neither track nor episode, which makes the fraction 0 below
  // instead of dividing by zero.
  std::int64_t length = 0;
  if (const spotify::Track* track = spotify::TrackOf(state.item)) {
    lines.push_back(bold.Render(term::Printable(track->name)));
    lines.push_back(term::Printable(Joined(track->artists)));
    if (track->album) {
      const std::string year = Year(track->album->release_date);
      lines.push_back(term::Printable(track->album->name) + (year.empty() ? "" : " · " + year));
      if (track->track_number > 0) {
        std::string place = "Track " + std::to_string(track->track_number);
        if (track->album->total_tracks > 0) place += " of " + std::to_string(track->album->total_tracks);
        lines.push_back(faint.Render(place));
      }
    }
    length = track->duration_ms;
  } else if (const spotify::Episode* episode = spotify::EpisodeOf(state.item)) {
    lines.push_back(bold.Render(term::Printable(episode->name)));
    lines.push_back(faint.Render("Episode"));
    length = episode->duration_ms;
  }
  lines.emplace_back();
  if (const std::string context = ContextLine(state, playing.context); !context.empty()) lines.push_back(context);
  if (state.device) {
    std::string device = "Device " + term::Printable(state.device->name);
    if (state.device->volume_percent) device += " · volume " + std::to_string(*state.device->volume_percent) + "%";
    lines.push_back(device);
  }
  const std::string repeat = state.repeat_state.empty() ? "off" : state.repeat_state;
  lines.push_back(std::string("Shuffle ") + (state.shuffle_state ? "on" : "off") + " · Repeat " + repeat);
  lines.emplace_back();
  const std::string time = CompactDuration(position_ms) + "/" + CompactDuration(length);
  const std::string icon = state.is_playing ? "▶ " : "⏸ ";
  term::ProgressBar sized = bar;
  // With icon and time taking 12 cells of a width of 38, the bar gets 24; under 6 cells it is left
  // out and the time stands alone.
  sized.width = std::clamp(width - term::StringWidth(icon + time) - 2, 0, 40);
  const double fraction = length > 0 ? static_cast<double>(position_ms) / static_cast<double>(length) : 0;
  lines.push_back(icon + (sized.width >= 6 ? sized.ViewAs(fraction) + " " : "") + time);
  return lines;
}

}  // namespace

// The scarcest of height, width and the fixed limit decides. A width of 100 and height of 30 give
// min(30, 34, 40) = 30 rows and 60 columns, leaving 38 cells for text. A width of 44 just allows 6
// rows; at 43 the division gives 5 and there is no cover.
CoverBox NowCoverBox(int width, int height) {
  // A square cover in cells twice as high as wide: N lines take 2N columns.
  const int rows = std::min({height, (width - kGap - kNarrowestText) / 2, kTallestCover});
  if (rows < kFewestRows) return {};
  return {rows * 2, rows};
}

CoverBox SideCoverBox(int width, int height) {
  if (width < kSideCoverFrom || height < kSideCoverRows) return {};
  return {16, 8};
}

std::string WithSideCover(const std::string& list, int list_width, const CoverBox& box, const cover::Rendered* cover) {
  if (box.columns <= 0) return list;
  // A cover larger than the box, perhaps drawn for another size, is left out whole rather than
  // cut.
  const bool fits = cover != nullptr && cover->columns <= box.columns && cover->rows <= box.rows;
  const std::string gap(static_cast<std::size_t>(kSideCoverGap), ' ');
  std::string out;
  std::size_t at = 0;
  // The list sets the number of rows: cover lines below its last row are not drawn. An empty list
  // still gives one row, and a trailing line break gives a last empty one, hence the <= in the
  // condition.
  for (int y = 0; at <= list.size(); ++y) {
    const auto end = list.find('\n', at);
    const std::string_view line =
        std::string_view(list).substr(at, end == std::string::npos ? std::string::npos : end - at);
    std::string cell;
    if (fits && y < static_cast<int>(cover->lines.size()))
      cell = cover->lines[static_cast<std::size_t>(y)] + std::string(term::kSgrReset);
    // Cutting and then padding the list's line puts the cover's column at the same cell in each
    // row.
    out += term::PadRight(term::Truncate(line, list_width), list_width) + gap + term::PadRight(cell, box.columns);
    if (end == std::string::npos) break;
    out += "\n";
    at = end + 1;
  }
  return out;
}

std::vector<spotify::Image> PlayingImages(const PlaybackBoard::Snapshot& playing) {
  if (!playing.playing) return {};
  const spotify::Track* track = spotify::TrackOf(playing.playing->item);
  if (track == nullptr || !track->album || !track->album->images) return {};
  return *track->album->images;
}

std::string NowPlayingView(const NowScreen& screen, int width, int height) {
  if (width <= 0 || height <= 0) return "";
  std::vector<std::string> text;
  const bool has_item =
      screen.playing != nullptr && screen.playing->playing && !spotify::IsEmpty(screen.playing->playing->item);
  // Without an item no cells are reserved, so "Nothing playing" has the full width.
  const CoverBox box = screen.covers_on && has_item ? NowCoverBox(width, height) : CoverBox{};
  const int text_x = box.columns > 0 ? box.columns + kGap : 0;
  const int text_width = width - text_x;
  if (!has_item) {
    text.push_back("Nothing playing");
  } else {
    text = FactLines(*screen.playing, screen.position_ms, *screen.bar, text_width);
    // Room is needed for the blank line, the heading and at least one track: 10 lines of facts
    // need a height of 13.
    if (screen.next != nullptr && !screen.next->empty() && static_cast<int>(text.size()) + 2 < height) {
      text.emplace_back();
      text.push_back(term::Style().Bold().Render("Next up"));
      for (const auto& row : *screen.next) {
        if (static_cast<int>(text.size()) >= height) break;
        const MainItem* item = AsMainItem(&row);
        if (item == nullptr) continue;
        text.push_back(term::Printable(item->Name) + term::Style().Faint().Render(" · " + term::Printable(item->Desc)));
      }
    }
  }

  std::string out;
  for (int y = 0; y < height; ++y) {
    std::string line;
    if (box.columns > 0) {
      std::string cell;
      if (screen.cover != nullptr && y < static_cast<int>(screen.cover->lines.size())) {
        // The drawn cover may be narrower than the box for a picture that is not square.
        cell = screen.cover->lines[static_cast<std::size_t>(y)] + std::string(term::kSgrReset);
      } else if (screen.cover == nullptr && y == box.rows / 2) {
        cell = term::Style().Faint().Render(term::Truncate(screen.cover_note, box.columns));
      }
      line = term::PadRight(cell, box.columns) + std::string(static_cast<std::size_t>(kGap), ' ');
    }
    // Facts beyond the window's height are dropped here, since the loop runs over the height and
    // not over the text.
    if (y < static_cast<int>(text.size())) line += term::Truncate(text[static_cast<std::size_t>(y)], text_width);
    out += term::PadRight(line, width);
    if (y + 1 < height) out += "\n";
  }
  return out;
}

}  // namespace melko::tui
