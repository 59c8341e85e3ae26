// The cover the interface shows: which image at which size it wants, fetched (through Commands)
// and drawn in the background, and what came back. The screen never waits for it.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/error.hpp"
#include "commands/commands.hpp"
#include "cover/detect.hpp"
#include "cover/render.hpp"
#include "tui/runtime.hpp"

namespace melko::tui {

// An image address drawn into an area of cells.
struct CoverWanted {
  std::string url;
  int columns = 0;
  int rows = 0;
  friend bool operator==(const CoverWanted&, const CoverWanted&) = default;
};

// Posted by the task: the drawn cover, or why there is none.
struct CoverDrawn {
  CoverWanted wanted;
  Result<cover::Rendered> rendered;
};

struct CoverState {
  cover::CoverOutput output;                     // how covers are drawn; mode off: not at all
  std::optional<CoverWanted> wanted;             // what was asked for last
  std::shared_ptr<const cover::Rendered> drawn;  // the cover of `wanted`, once it is there
  std::string note;                              // what the area says meanwhile, or why it stays empty
  bool small = true;                             // a small cover beside the lists in wide windows

  bool on() const { return output.mode != cover::CoverMode::kOff; }
};

// Asks for `wanted` (nullopt: nothing to show) unless it is already what the state holds or
// waits for; the fetch and the drawing run as a background task that posts CoverDrawn.
void WantCover(CoverState& state, const std::shared_ptr<Runtime>& runtime, commands::Commands& commands,
               std::optional<CoverWanted> wanted);
// Takes what a task posted, unless the state has moved on to another cover since.
void TakeCover(CoverState& state, const CoverDrawn& drawn);

// The cover setting of the environment (MELKO_COVERS: auto, off, symbols, kitty, sixel, iterm)
// and the terminal's kind: the output this interface uses. A word the setting does not know is
// an error.
Result<cover::CoverOutput> CoverOutputFromEnvironment(const Environment& env);
// As CoverOutputFromEnvironment, and when neither the setting nor the environment chose a picture
// protocol (and no multiplexer stands between), from the terminal's answers to queries written
// to `out_fd` and read from `in_fd`.
Result<cover::CoverOutput> CoverOutputAsking(const Environment& env, int in_fd, int out_fd);
// MELKO_SMALL_COVER: "auto" (or unset) shows the small cover beside the lists in wide windows,
// "off" never; another word is an error.
Result<bool> SmallCoverFromEnvironment(const Environment& env);

}  // namespace melko::tui
