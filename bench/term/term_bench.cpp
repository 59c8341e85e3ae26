// term-bench: the cost of drawing a frame of a 500-entry list, and the CPU time term-example uses while idle
// (with its one-second tick) over 10 seconds in tmux. Prints figures; fails on none of them.
//
//   term-bench [--frames N] [--idle-seconds S]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "term/grid.hpp"
#include "term/list.hpp"
#include "term/style.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// The entry type that Rows wraps in a term::Item; the filter text is the name and the description
// joined.
struct Row {
  std::string name;
  std::string desc;
  std::string Title() const { return name; }
  std::string Description() const { return desc; }
  std::string FilterValue() const { return name + desc; }
};

// Builds the same entries on every run, so figures can be compared. Numbering starts at 1 and the
// artist is i % 6: entry 42 gives 0, which is Björk, and 42 % 37 makes it album 5.
std::vector<melko::term::Item> Rows(int count) {
  static const char* kArtists[] = {"Björk", "Sigur Rós", "坂本龍一", "Daft Punk", "Röyksopp", "Air"};
  std::vector<melko::term::Item> items;
  for (int i = 1; i <= count; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "Track %03d of a long enough name", i);
    items.emplace_back(Row{name, std::string(kArtists[i % 6]) + " · album " + std::to_string(i % 37)});
  }
  return items;
}

// Built afresh on each call, so the timed frames include the cost of making the style. The border
// (1) and margin (2) on both sides bring a list 94 columns wide to the 100 columns the grid is
// given.
melko::term::Style DocStyle() { return melko::term::Style().Margin(0, 2).Border(melko::term::DoubleBorder()); }

// Mean microseconds of `fn` over `n` calls.
template <class Fn>
double MeanMicros(int n, Fn&& fn) {
  // The loop itself is part of the mean, and n must be above zero because it divides the total.
  // The index goes to fn so that a step can alternate between two actions.
  const auto start = Clock::now();
  for (int i = 0; i < n; ++i) fn(i);
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / n;
}

void FrameFigures(int frames) {
  // A fixed colour profile keeps the styled output, and so the work measured, independent of the
  // terminal the benchmark runs in.
  melko::term::SetDefaultColorProfile(melko::term::ColorProfile::kAnsi16);
  melko::term::List list(Rows(500), 94, 27);
  list.SetTitle("MELKO");
  list.SetStatusMessage("Now playing Track 042 by Björk - ████████████░░░░░░░░░░░░░░░░░░░░░░░░░░░░ 1m2s/3m20s : Album");
  list.DisableQuitKeybindings();
  // Each timed result feeds this sum, which is printed at the end, so the compiler cannot drop the
  // work as unused.
  std::size_t sink = 0;

  const double view = MeanMicros(frames, [&](int) { sink += list.View().size(); });
  // Rendered once outside the timer, so the next figure covers the style alone; the same goes for
  // screen and the grid layout below.
  const std::string list_view = list.View();
  const double frame_style = MeanMicros(frames, [&](int) { sink += DocStyle().Render(list_view).size(); });
  const std::string screen = DocStyle().Render(list_view) + "\n";
  const double parse = MeanMicros(frames, [&](int) { sink += melko::term::Grid::Parse(screen, 100, 30).width(); });
  const double whole = MeanMicros(frames, [&](int i) {
    // Only even frames move the cursor, so 2000 frames make 1000 moves.
    if (i % 2 == 0) list.CursorDown();  // a key between frames, as when the user scrolls
    const std::string v = DocStyle().Render(list.View()) + "\n";
    sink += static_cast<std::size_t>(melko::term::Grid::Parse(v, 100, 30).height());
  });

  // A second list, so the filter typed here leaves the first one as it was.
  melko::term::List filtered(Rows(500), 94, 27);
  (void)filtered.Update(melko::term::Key("/"));
  for (const char* k : {"t", "r", "1", "2"}) (void)filtered.Update(melko::term::Key(k));
  const double filter_frame = MeanMicros(frames, [&](int) {
    sink += melko::term::Grid::Parse(DocStyle().Render(filtered.View()) + "\n", 100, 30).width();
  });
  // Even calls delete the last character and odd calls type it again, so the filter swaps between
  // "tr1" and "tr12" and never grows. 2000 frames give 201 keystrokes; the + 1 keeps the count
  // above zero for fewer than 10 frames.
  const double refilter = MeanMicros(
      frames / 10 + 1, [&](int i) { (void)filtered.Update(melko::term::Key(i % 2 == 0 ? "backspace" : "2")); });

  std::printf("frame of a 500-entry list at 100x30 (%d frames each):\n", frames);
  std::printf("  list View()                         %8.1f us\n", view);
  std::printf("  frame style (margins, double border) %7.1f us\n", frame_style);
  std::printf("  grid layout of the screen            %7.1f us\n", parse);
  std::printf("  whole frame, cursor moving           %7.1f us\n", whole);
  std::printf("  whole frame, filter \"tr12\" applied   %7.1f us\n", filter_frame);
  std::printf("  filter keystroke over 500 entries    %7.1f us\n", refilter);
  std::printf("  (checksum %zu)\n", sink);
}

// Returns what the command printed, with its trailing newline, and drops its errors and exit
// status. A command that cannot be started gives an empty string, which callers treat as failure.
std::string Shell(const std::string& command) {
  std::string out;
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return out;
  char buffer[512];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// CPU time of a process so far: user + system from /proc/PID/stat (clock ticks), and the nanoseconds its main
// thread spent running from /proc/PID/schedstat.
struct CpuSample {
  // Both fields stay at -1 when their /proc file cannot be read.
  double stat_ms = -1;
  double sched_ms = -1;
};

CpuSample Sample(int pid) {
  CpuSample s;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The process name stands in parentheses and may itself hold spaces or parentheses, so the
  // fields are counted from the last one.
  const std::size_t close_paren = text.rfind(')');
  if (close_paren != std::string::npos) {
    std::istringstream fields(text.substr(close_paren + 2));
    std::vector<std::string> f;
    std::string x;
    while (fields >> x) f.push_back(x);
    // After the name: state is field 3, so utime (14) and stime (15) are at 11 and 12 here.
    if (f.size() > 12) {
      // At 100 ticks a second, 12 user and 3 system ticks make 150 ms, and the figure moves in
      // steps of 10 ms. That is why schedstat is read as well.
      const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
      s.stat_ms = (std::stod(f[11]) + std::stod(f[12])) * 1000.0 / ticks;
    }
  }
  std::ifstream sched("/proc/" + std::to_string(pid) + "/schedstat");
  double ns = 0;
  if (sched >> ns) s.sched_ms = ns / 1e6;
  return s;
}

void IdleFigures(int seconds) {
  if (Shell("command -v tmux").empty()) {
    std::printf("idle CPU: skipped, tmux is not installed\n");
    return;
  }
  struct Config {
    const char* label;
    const char* args;
  };
  const Config configs[] = {
      {"1 s tick, bar standing still", "--still"},
      {"1 s tick, bar animating after every tick", ""},
  };
  std::printf("idle CPU of term-example in tmux 100x30 over %d s:\n", seconds);
  for (const Config& c : configs) {
    // A socket of its own keeps this server apart from any tmux the user has running. Both
    // configurations share the name, so each server must be killed before the next one starts.
    const std::string socket = "melko-term-bench-" + std::to_string(getpid());
    const std::string tmux = "tmux -u -L " + socket;
    // The exec matters: the program takes the place of the pane's shell, so pane_pid below is
    // term-example itself and not a shell waiting for it.
    Shell(tmux + " -f /dev/null new-session -d -s b -x 100 -y 30 'exec env TERM=tmux-256color LANG=C.UTF-8 " +
          std::string(TERM_EXAMPLE_BINARY) + " --items 500 " + c.args + "'");
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // past start-up
    const int pid = std::atoi(Shell(tmux + " display-message -p -t b '#{pane_pid}'").c_str());
    // Empty output from tmux becomes 0 in atoi, so a session that never started or has already
    // ended is caught here.
    if (pid <= 0) {
      std::printf("  %-42s could not start\n", c.label);
      Shell(tmux + " kill-server");
      continue;
    }
    // Asked for while the server still runs, since it cannot answer after kill-server. The newline
    // has to go or unlink would look for another name.
    std::string socket_path = Shell(tmux + " display-message -p '#{socket_path}'");
    while (!socket_path.empty() && socket_path.back() == '\n') socket_path.pop_back();
    const CpuSample before = Sample(pid);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const CpuSample after = Sample(pid);
    Shell(tmux + " kill-server");
    if (!socket_path.empty()) unlink(socket_path.c_str());
    const double stat_ms = after.stat_ms - before.stat_ms;
    const double sched_ms = after.sched_ms - before.sched_ms;
    // 20 ms of CPU over 10 s is 100 * 20 / 10000, or 0.200% of one core.
    std::printf("  %-42s %7.1f ms CPU (%.3f%% of one core); user+system ticks: %.0f ms\n", c.label, sched_ms,
                100.0 * sched_ms / (1000.0 * seconds), stat_ms);
  }
}

}  // namespace

int main(int argc, char** argv) {
  int frames = 2000;
  int idle_seconds = 10;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
      // atoi gives 0 for text that is not a number; the minimum of 1 keeps MeanMicros from
      // dividing by zero.
      frames = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--idle-seconds") == 0 && i + 1 < argc) {
      idle_seconds = std::max(1, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: term-bench [--frames N] [--idle-seconds S]\n");
      return 2;
    }
  }
  FrameFigures(frames);
  IdleFigures(idle_seconds);
  return 0;
}
