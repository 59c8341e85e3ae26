// term-example: a list of generated entries with filter and help, a text input and an animated bar,
// for trying the terminal framework by hand. ctrl+c quits; tab types a note; + and - move the bar.
//
//   term-example [--items N] [--still] [--no-tick]
//     --items N   how many entries (300)
//     --still     the one-second tick runs but leaves the bar where it is
//     --no-tick   no tick at all
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "term/cmd.hpp"
#include "term/list.hpp"
#include "term/program.hpp"
#include "term/progress_bar.hpp"
#include "term/style.hpp"
#include "term/text_input.hpp"

namespace {

using melko::term::Cmd;
using melko::term::Msg;

// One generated entry.
struct Track {
  std::string name;
  // Holds the entry's whole second line, the artist and the length, as Tracks() composes it.
  std::string artist;
  std::string Title() const { return name; }
  std::string Description() const { return artist; }
  // A filter sees both lines of the entry, so it can match the artist or the length as well as the
  // name.
  std::string FilterValue() const { return name + artist; }
};

// The one-second timer of the example.
struct SecondTick {};

// Everything follows from the number, so each run shows the same list. Entry 5 is "Track 005 Paper
// Blue" by "Air · 5:05": word 5, then word 5 / 8 = 0, artist 5, and 120 + 185 = 305 seconds. A
// count of zero or less gives an empty list.
std::vector<melko::term::Item> Tracks(int count) {
  static const char* kArtists[] = {"Björk",    "Sigur Rós", "坂本龍一", "Daft Punk",
                                   "Röyksopp", "Air",       "東京事変", "Les Négresses Vertes"};
  static const char* kWords[] = {"Blue", "Night", "Signal", "Harbour", "Echo", "Paper", "Glass", "Motion"};
  std::vector<melko::term::Item> items;
  for (int i = 1; i <= count; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "Track %03d %s %s", i, kWords[i % 8], kWords[(i / 8) % 8]);
    // Lengths run from 120 to 359 seconds, 2:00 to 5:59.
    const int seconds = 120 + (i * 37) % 240;
    char desc[96];
    std::snprintf(desc, sizeof desc, "%s · %d:%02d", kArtists[i % 8], seconds / 60, seconds % 60);
    items.emplace_back(Track{name, desc});
  }
  return items;
}

// Handle() asks for this again at every SecondTick, which is what keeps the timer going.
Cmd EverySecond() {
  return melko::term::Tick(std::chrono::seconds(1), [](auto) { return Msg(SecondTick{}); });
}

class ExampleModel {
 public:
  ExampleModel(int items, bool tick, bool move_bar) : tick_(tick), move_bar_(move_bar) {
    melko::term::SetDefaultColorProfile(melko::term::ColorProfile::kAnsi16);
    list_.SetItems(Tracks(items));
    list_.SetTitle("TERM EXAMPLE");
    // Quitting is left to ctrl+c, which Handle() answers itself.
    list_.DisableQuitKeybindings();
    // These bindings only describe keys in the help. Handle() compares key names on its own, so a
    // changed key has to be changed in both places.
    list_.SetAdditionalShortHelpKeys([] {
      return std::vector<melko::term::KeyBinding>{melko::term::Binding({"tab"}, "tab", "note"),
                                                  melko::term::Binding({"+"}, "+/-", "bar"),
                                                  melko::term::Binding({"ctrl+c"}, "ctrl+c", "quit")};
    });
    list_.SetAdditionalFullHelpKeys([] {
      return std::vector<melko::term::KeyBinding>{
          melko::term::Binding({"tab"}, "tab", "type a note"), melko::term::Binding({"+"}, "+", "bar forward"),
          melko::term::Binding({"-"}, "-", "bar back"), melko::term::Binding({"ctrl+c"}, "ctrl+c", "quit")};
    });
    input_.prompt = "> ";
    input_.placeholder = "Type a note...";
    input_.char_limit = 100;
    input_.width = 40;
    bar_.show_percentage = true;
    bar_.color_profile = melko::term::ColorProfile::kAnsi16;
  }

  Cmd Init() { return tick_ ? EverySecond() : Cmd(); }

  // The model is treated as a value: a copy handles the message and is returned, and this one
  // stays as it was. Handle() must finish before the copy is moved into the result.
  std::pair<ExampleModel, Cmd> Update(const Msg& msg) const {
    ExampleModel next = *this;
    Cmd cmd = next.Handle(msg);
    return {std::move(next), std::move(cmd)};
  }

  std::string View() const {
    // Below the frame stands one line, either the input while it has the focus or the note.
    // Handle() keeps a row free for it.
    std::string out = Frame().Render(list_.View()) + "\n";
    if (input_.Focused()) return out + "  " + input_.View();
    return out + "  " + Hint().Render(note_.empty() ? "tab: type a note" : "note: " + note_);
  }

 private:
  // Used to draw the frame and to work out the room left inside it, so a change of margin or
  // border reaches both.
  static melko::term::Style Frame() { return melko::term::Style().Margin(0, 2).Border(melko::term::DoubleBorder()); }
  static melko::term::Style Hint() { return melko::term::Style().Foreground(melko::term::ansi::kBrightBlack); }

  // The bar is visible only as text inside the list's status message, so this has to run after the
  // bar moves or the count changes.
  void ShowStatus() { list_.SetStatusMessage("tick " + std::to_string(ticks_) + "  " + bar_.View()); }

  Cmd Handle(const Msg& msg) {
    if (const auto* key = msg.As<melko::term::KeyMsg>()) {
      // Tested before anything else, so that it quits even while a note or a filter is being
      // typed.
      if (key->name == "ctrl+c") return melko::term::Quit();
      if (input_.Focused()) {
        if (key->name == "enter") {
          // The value must be taken before Reset(). With esc the old note stays.
          note_ = input_.Value();
          input_.Reset();
          input_.Blur();
        } else if (key->name == "esc") {
          input_.Blur();
        } else {
          (void)input_.Update(msg);
        }
        return Cmd();
      }
      // While a filter is being typed, tab, + and - belong to its text and go to the list.
      if (!list_.SettingFilter()) {
        if (key->name == "tab") {
          input_.Focus();
          return Cmd();
        }
        if (key->name == "+") return bar_.SetPercent(bar_.Percent() + 0.1);
        if (key->name == "-") return bar_.SetPercent(bar_.Percent() - 0.1);
      }
      return list_.Update(msg);
    }
    if (const auto* size = msg.As<melko::term::WindowSizeMsg>()) {
      // One line under the frame stays free for the note.
      list_.SetSize(size->width - Frame().HorizontalFrameSize(), size->height - Frame().VerticalFrameSize() - 1);
      return Cmd();
    }
    if (const auto* mouse = msg.As<melko::term::MouseMsg>()) {
      // The wheel moves the list even while a note is being typed; only keys are held back for the
      // input.
      if (mouse->button == melko::term::MouseButton::kWheelUp) list_.CursorUp();
      if (mouse->button == melko::term::MouseButton::kWheelDown) list_.CursorDown();
      return Cmd();
    }
    if (msg.Is<melko::term::FrameMsg>()) {
      // The command that comes back asks for the next step of the animation and must be returned,
      // or the bar would stop halfway.
      Cmd next = bar_.Update(msg);
      ShowStatus();
      return next;
    }
    if (msg.Is<SecondTick>()) {
      ++ticks_;
      ShowStatus();
      // With --still the count goes on and only the timer is asked for again.
      if (!move_bar_) return EverySecond();
      // A thirtieth of the bar each second fills it in about half a minute; once full, it starts
      // again from zero.
      const double target = bar_.Percent() >= 1.0 ? 0.0 : bar_.Percent() + 1.0 / 30;
      // Both commands are needed: one keeps the timer alive, the other moves the bar.
      return melko::term::Batch(EverySecond(), bar_.SetPercent(target));
    }
    return Cmd();
  }

  melko::term::List list_;
  melko::term::TextInput input_;
  melko::term::ProgressBar bar_;
  std::string note_;
  int ticks_ = 0;
  bool tick_ = true;
  bool move_bar_ = true;
};

}  // namespace

int main(int argc, char** argv) {
  int items = 300;
  bool tick = true;
  bool move_bar = true;
  for (int i = 1; i < argc; ++i) {
    // As the last argument, --items has no value and falls through to the usage text.
    if (std::strcmp(argv[i], "--items") == 0 && i + 1 < argc) {
      // The increment skips the value. Text that is not a number counts as 0 and gives an empty
      // list.
      items = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--still") == 0) {
      move_bar = false;
    } else if (std::strcmp(argv[i], "--no-tick") == 0) {
      tick = false;
    } else {
      std::fprintf(stderr, "usage: term-example [--items N] [--still] [--no-tick]\n");
      return 2;
    }
  }
  melko::term::Program program(ExampleModel(items, tick, move_bar));
  const melko::Status status = program.Run();
  // A failed run exits with 1, a wrong command line with 2.
  if (!status) {
    std::fprintf(stderr, "term-example: %s\n", status.error().message().c_str());
    return 1;
  }
  return 0;
}
