// A model built the way the interface builds its own (a list in a double frame, a search input under it, a
// progress bar in the status message), driven by messages without a terminal.
#include <gtest/gtest.h>

#include "term/term.hpp"

namespace melko::term {
namespace {

struct Song {
  std::string name;
  std::string artist;
  std::string Title() const { return name; }
  std::string Description() const { return artist; }
  std::string FilterValue() const { return name + artist; }
};

// Carries no data: its type alone tells Handle that the timer fired.
struct SecondTick {};

// A margin of 2 and a border of 1 on each side take 6 columns; the border alone takes 2 rows.
// Handle sizes the list by this style and View draws with it, so both must use the same one.
Style DocStyle() { return Style().Margin(0, 2).Border(DoubleBorder()); }

class Screen {
 public:
  Screen() {
    std::vector<Item> items;
    for (int i = 1; i <= 60; ++i) items.emplace_back(Song{"Song " + std::to_string(i), "Artist " + std::to_string(i)});
    // The list starts at 0 x 0 and gets its real size from the first WindowSizeMsg.
    list = List(std::move(items), 0, 0);
    list.SetTitle("MELKO");
    list.DisableQuitKeybindings();
    input.prompt = "$ ";
    input.placeholder = "Search...";
    input.char_limit = 250;
    input.width = 50;
    bar.show_percentage = false;
    bar.color_profile = ColorProfile::kAnsi16;
  }

  // The timer fires once, so Handle calls this again on each SecondTick to keep it going.
  Cmd Init() {
    return Tick(std::chrono::seconds(1), [](auto) { return Msg(SecondTick{}); });
  }

  // Changes a copy and returns it with the command, so the model it is called on stays as it was.
  std::pair<Screen, Cmd> Update(const Msg& msg) const {
    Screen next = *this;
    Cmd cmd = next.Handle(msg);
    return {std::move(next), std::move(cmd)};
  }

  std::string View() const {
    std::string out = DocStyle().Render(list.View()) + "\n";
    return input.Focused() ? out + input.View() : out;
  }

  List list;
  TextInput input;
  ProgressBar bar;
  double position = 0;

 private:
  // The order of the checks matters: ctrl+c comes first so that it quits even while a search is
  // typed, then a focused input takes the remaining keys, and only after that does the list see
  // them.
  Cmd Handle(const Msg& msg) {
    if (const auto* key = msg.As<KeyMsg>()) {
      if (key->name == "ctrl+c") return Quit();
      if (input.Focused()) {
        if (key->name == "esc" || key->name == "enter") {
          input.Reset();
          input.Blur();
          return Cmd();
        }
        return input.Update(msg);
      }
      if (key->name == "s") input.Focus();
      return list.Update(msg);
    }
    if (const auto* size = msg.As<WindowSizeMsg>()) {
      // A 100 x 30 window gives the list 100 - 6 = 94 columns and 30 - 2 - 1 = 27 rows; the row
      // left over is for the search input.
      list.SetSize(size->width - DocStyle().HorizontalFrameSize(), size->height - DocStyle().VerticalFrameSize() - 1);
      return list.Update(msg);
    }
    if (msg.Is<SecondTick>()) {
      position += 0.25;
      // Sets the next second's timer and starts the bar's animation towards the new position.
      return Batch(Init(), bar.SetPercent(position));
    }
    if (msg.Is<FrameMsg>()) {
      Cmd next = bar.Update(msg);
      // The status message holds the bar as drawn text, so it has to be rebuilt on each frame or
      // the bar would stand still.
      list.SetStatusMessage("Now playing " + bar.View());
      return next;
    }
    return list.Update(msg);
  }
};

// Feeds `msg` to `model`, then the messages its commands produce (ticks fire at once), until none are left
// or `limit` messages went through. Returns the kinds of commands seen, for checks.
int Drive(Screen& model, Msg msg, int limit = 500) {
  std::vector<Msg> queue = {std::move(msg)};
  int handled = 0;
  while (!queue.empty() && handled < limit) {
    Msg next = queue.front();
    queue.erase(queue.begin());
    auto [after, cmd] = model.Update(next);
    model = std::move(after);
    ++handled;
    // The timer chain would go on for ever; only animation frames are followed here.
    for (Msg& m : RunNow(cmd))
      if (m.Is<FrameMsg>()) queue.push_back(std::move(m));
  }
  // The number of messages that went through Update, the first one included.
  return handled;
}

TEST(TermModel, WindowSizeLaysTheListOutInsideTheFrame) {
  Screen model;
  Drive(model, WindowSizeMsg{100, 30});
  EXPECT_EQ(model.list.Width(), 94);
  EXPECT_EQ(model.list.Height(), 27);
  const Grid grid = Grid::Parse(model.View(), 100, 30);
  // Five bytes are the two margin spaces and the three UTF-8 bytes of the corner.
  EXPECT_EQ(grid.Line(0).substr(0, 5), "  ╔");
  EXPECT_EQ(grid.Line(28).substr(0, 5), "  ╚");
  EXPECT_EQ(grid.Line(29), "") << "the line under the frame is free for the search input";
  EXPECT_EQ(grid.Line(1).rfind("  ║   MELKO  ", 0), 0u) << grid.Line(1);
  // Columns 0 and 1 are margin, 2 is border, 3 to 96 the list, and 97 the right border.
  EXPECT_EQ(grid.At(97, 14).text, "║");
}

TEST(TermModel, KeysGoToTheInputWhileItHasFocus) {
  Screen model;
  Drive(model, WindowSizeMsg{100, 30});
  Drive(model, Key("j"));
  EXPECT_EQ(model.list.Index(), 1);
  Drive(model, Key("s"));
  EXPECT_TRUE(model.input.Focused());
  for (const char* k : {"j", "a", "z", "z", " ", "東"}) Drive(model, Key(k));
  EXPECT_EQ(model.input.Value(), "jazz 東");
  EXPECT_EQ(model.list.Index(), 1) << "typed keys do not move the list";
  const Grid grid = Grid::Parse(model.View(), 100, 30);
  EXPECT_EQ(grid.Line(29), "$ jazz 東");
  Drive(model, Key("esc"));
  EXPECT_FALSE(model.input.Focused());
  EXPECT_EQ(model.input.Value(), "");
}

TEST(TermModel, TickMovesTheBarThroughFramesThatSettle) {
  Screen model;
  Drive(model, WindowSizeMsg{100, 30});
  const int handled = Drive(model, SecondTick{});
  EXPECT_GT(handled, 5) << "the tick and a run of animation frames";
  EXPECT_LT(handled, 500) << "the frames stop once the bar has settled";
  // Compared exactly, because the animation must end on its target and not merely near it.
  EXPECT_EQ(model.bar.ShownPercent(), 0.25);
  const Grid grid = Grid::Parse(model.View(), 100, 30);
  // A quarter of the bar's 40 cells is 10 filled and 30 empty. rfind at position 0 tests for a
  // prefix.
  EXPECT_EQ(grid.Line(1).rfind("  ║   MELKO   Now playing " + Repeat("█", 10) + Repeat("░", 30) + " ", 0), 0u)
      << grid.Line(1);
}

TEST(TermModel, CtrlCQuits) {
  Screen model;
  auto [next, cmd] = model.Update(Key("ctrl+c"));
  EXPECT_EQ(cmd.kind(), Cmd::Kind::kQuit);
  // Uses the first model again, which the ctrl+c update left unchanged.
  auto [next2, cmd2] = model.Update(Key("q"));
  EXPECT_FALSE(cmd2) << "the list's own quit keys are off";
}

}  // namespace
}  // namespace melko::term
