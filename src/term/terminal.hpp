// What a program needs of a terminal: take it over, read its key bytes, learn its size, show a grid.
#pragma once

#include <string>

#include "base/error.hpp"
#include "term/grid.hpp"
#include "term/picture.hpp"

namespace melko::term {

// A terminal size in cells.
struct Size {
  int width = 0;   // columns
  int height = 0;  // lines

  friend bool operator==(const Size&, const Size&) = default;
};

// The screen and keyboard a program runs on. The real one is the ncurses backend (NewCursesTerminal);
// tests use their own. All calls come from the program's UI thread.
class Terminal {
 public:
  virtual ~Terminal() = default;

  // Takes the terminal over: alternate screen, raw keys, hidden cursor.
  virtual Status Open() = 0;
  // Gives the previous screen and modes back; safe to call more than once.
  virtual void Close() = 0;
  // A descriptor that is readable when key bytes are waiting (read with read(2)).
  virtual int InputFd() const = 0;
  // A descriptor that is readable after the window changed size, or -1.
  virtual int ResizeFd() const = 0;
  // Consumes the pending size-change notifications.
  virtual void DrainResize() = 0;
  // The current size (after a change: the new one, which the screen then takes on).
  virtual Size GetSize() = 0;
  // Shows `grid`; only cells that differ from what is on screen are written.
  virtual void Draw(const Grid& grid) = 0;
  // Shows `pictures` over the grid last drawn (none: takes those shown away). Terminals without
  // pictures ignore it.
  virtual void Place(const std::vector<Picture>& pictures) { (void)pictures; }
  // Asks the terminal to put `text` on the system clipboard (OSC 52); terminals that cannot ignore it.
  virtual void SetClipboard(const std::string& text) { (void)text; }
  // Gives the terminal back and stops the process as ctrl+z does in a shell; returns once it is continued,
  // with the terminal taken over again and the screen to be drawn anew.
  virtual Status Suspend() { return {}; }
};

}  // namespace melko::term
