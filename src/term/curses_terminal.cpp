#include "term/curses_terminal.hpp"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "term/utf8.hpp"

// ncurses defines these as macros; they clash with names used below and in our headers.
#undef lines
#undef columns

namespace melko::term {
namespace {

// State the signal handlers read. Written only while no handler is installed, so plain globals suffice.
char g_restore[256];
std::size_t g_restore_length = 0;
struct termios g_saved_modes;
bool g_have_saved_modes = false;
int g_resize_pipe_write = -1;

constexpr std::array kFatalSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTERM, SIGHUP, SIGINT, SIGQUIT};

void RestoreFromSignal() {
  if (g_restore_length > 0) {
    const ssize_t written = write(STDOUT_FILENO, g_restore, g_restore_length);
    (void)written;
  }
  if (g_have_saved_modes) tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_modes);
}

extern "C" void OnFatalSignal(int signal_number) {
  RestoreFromSignal();
  // The handler was installed with SA_RESETHAND: raising again ends the process the way the signal would have.
  raise(signal_number);
}

// A process that ends through exit() while the screen is up (from any thread) gets its terminal back too.
extern "C" void RestoreAtExit() { RestoreFromSignal(); }

extern "C" void OnWindowChange(int) {
  const int saved_errno = errno;
  if (g_resize_pipe_write >= 0) {
    const char byte = 1;
    const ssize_t written = write(g_resize_pipe_write, &byte, 1);
    (void)written;
  }
  errno = saved_errno;
}

void AppendCapability(std::string& out, const char* name, const char* fallback) {
  char* value = tigetstr(name);
  if (value != nullptr && value != reinterpret_cast<char*>(-1)) {
    out += value;
  } else {
    out += fallback;
  }
}

bool LocaleIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// Wheel and button reports, in the SGR form that has no column limit.
constexpr const char* kMouseOn = "\x1b[?1000h\x1b[?1006h";
constexpr const char* kMouseOff = "\x1b[?1006l\x1b[?1000l";

std::string Base64(const std::string& text) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < text.size(); i += 3) {
    const unsigned n = (static_cast<unsigned char>(text[i]) << 16) | (static_cast<unsigned char>(text[i + 1]) << 8) |
                       static_cast<unsigned char>(text[i + 2]);
    out += {kDigits[(n >> 18) & 63], kDigits[(n >> 12) & 63], kDigits[(n >> 6) & 63], kDigits[n & 63]};
  }
  if (i + 1 == text.size()) {
    const unsigned n = static_cast<unsigned char>(text[i]) << 16;
    out += {kDigits[(n >> 18) & 63], kDigits[(n >> 12) & 63], '=', '='};
  } else if (i + 2 == text.size()) {
    const unsigned n = (static_cast<unsigned char>(text[i]) << 16) | (static_cast<unsigned char>(text[i + 1]) << 8);
    out += {kDigits[(n >> 18) & 63], kDigits[(n >> 12) & 63], kDigits[(n >> 6) & 63], '='};
  }
  return out;
}

// Writes straight to the terminal, past ncurses (whose screen it does not change).
void WriteOut(std::string_view bytes) {
  std::fflush(stdout);
  while (!bytes.empty()) {
    const ssize_t n = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

class CursesTerminal final : public Terminal {
 public:
  ~CursesTerminal() override { Close(); }

  Status Open() override {
    if (open_) return {};
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
      return Error("the interface needs a terminal: standard input and output must both be one");

    // Wide characters reach the terminal only under a UTF-8 locale; C.UTF-8 is always there on Debian.
    const char* previous = std::setlocale(LC_CTYPE, nullptr);
    previous_ctype_ = previous ? previous : "C";
    std::setlocale(LC_CTYPE, "");
    if (!LocaleIsUtf8()) std::setlocale(LC_CTYPE, "C.UTF-8");

    if (tcgetattr(STDIN_FILENO, &g_saved_modes) == 0) g_have_saved_modes = true;
    if (pipe2(resize_pipe_, O_NONBLOCK | O_CLOEXEC) != 0) {
      resize_pipe_[0] = resize_pipe_[1] = -1;
      return Error("cannot create the window-size pipe");
    }
    g_resize_pipe_write = resize_pipe_[1];
    // Our handlers go in before ncurses starts: it then leaves SIGWINCH, SIGINT and SIGTERM to us.
    InstallHandlers();

    const char* term_name = std::getenv("TERM");
    // A dumb terminal cannot move its cursor; ncurses would start and draw nothing usable.
    const bool dumb = term_name != nullptr && std::strcmp(term_name, "dumb") == 0;
    screen_ = dumb ? nullptr : newterm(nullptr, stdout, stdin);
    if (screen_ == nullptr) {
      UninstallHandlers();
      ClosePipe();
      std::setlocale(LC_CTYPE, previous_ctype_.c_str());
      if (term_name == nullptr || *term_name == '\0') return Error("TERM is not set: cannot start the interface");
      return Error(std::string("unknown terminal type \"") + term_name + "\"");
    }
    set_term(screen_);
    raw();  // Ctrl+C and Ctrl+Z arrive as keys
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    leaveok(stdscr, TRUE);
    scrollok(stdscr, FALSE);
    curs_set(0);
    colors_ = 0;
    if (has_colors()) {
      start_color();
      use_default_colors();
      colors_ = COLORS;
    }
    std::string restore;
    AppendCapability(restore, "sgr0", "\x1b[0m");
    AppendCapability(restore, "cnorm", "\x1b[?25h");
    restore += kMouseOff;
    AppendCapability(restore, "rmcup", "");
    g_restore_length = std::min(restore.size(), sizeof g_restore);
    std::memcpy(g_restore, restore.data(), g_restore_length);
    static const bool at_exit_registered = std::atexit(RestoreAtExit) == 0;
    (void)at_exit_registered;
    open_ = true;
    shown_pictures_.clear();
    screen_cleared_ = true;
    size_ = ReadSize();
    WriteOut(kMouseOn);
    return {};
  }

  void Place(const std::vector<Picture>& pictures) override {
    if (!open_) return;
    const PicturePlan plan = PlanPictures(shown_pictures_, pictures, screen_cleared_);
    screen_cleared_ = false;
    shown_pictures_ = pictures;
    if (plan.clear.empty() && plan.draw.empty()) return;
    // Characters shifted in place would carry a picture's cells with them: every cell is written
    // where it stands.
    idcok(stdscr, FALSE);
    WriteOut(plan.clear);
    for (int y : plan.redraw_lines)
      if (y >= 0 && y < LINES) wredrawln(stdscr, y, 1);
    refresh();
    WriteOut(plan.draw);
  }

  void SetClipboard(const std::string& text) override {
    if (!open_) return;
    WriteOut("\x1b]52;c;" + Base64(text) + "\x07");
  }

  Status Suspend() override {
    if (!open_) return {};
    Close();
    // The default action of SIGTSTP stops the process; the shell continues it with fg.
    struct sigaction previous {};
    struct sigaction stop {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGTSTP, &stop, &previous);
    kill(getpid(), SIGTSTP);
    sigaction(SIGTSTP, &previous, nullptr);
    return Open();
  }

  void Close() override {
    if (!open_) return;
    // Pictures of kitty's protocol would stay on the screen given back.
    if (!shown_pictures_.empty()) WriteOut("\x1b_Ga=d\x1b\\");
    shown_pictures_.clear();
    WriteOut(kMouseOff);
    open_ = false;
    g_restore_length = 0;
    endwin();
    delscreen(screen_);
    screen_ = nullptr;
    if (g_have_saved_modes) tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_modes);
    g_have_saved_modes = false;
    UninstallHandlers();
    ClosePipe();
    std::fflush(stdout);
    std::setlocale(LC_CTYPE, previous_ctype_.c_str());
    pairs_.clear();
  }

  int InputFd() const override { return STDIN_FILENO; }
  int ResizeFd() const override { return resize_pipe_[0]; }

  void DrainResize() override {
    char buffer[64];
    while (resize_pipe_[0] >= 0 && read(resize_pipe_[0], buffer, sizeof buffer) > 0) {
    }
  }

  Size GetSize() override {
    const Size now = ReadSize();
    if (open_ && (now.width != COLS || now.height != LINES)) {
      resize_term(now.height, now.width);
      // After a resize the terminal may have reflowed what it showed: draw everything again.
      clearok(curscr, TRUE);
      screen_cleared_ = true;
    }
    size_ = now;
    return now;
  }

  void Draw(const Grid& grid) override {
    if (!open_) return;
    const int height = std::min(grid.height(), LINES);
    const int width = std::min(grid.width(), COLS);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const Cell& cell = grid.At(x, y);
        if (cell.width == 0) continue;
        wchar_t text[CCHARW_MAX + 1] = {};
        std::size_t n = 0;
        std::size_t pos = 0;
        while (pos < cell.text.size() && n < CCHARW_MAX) {
          const DecodedRune r = DecodeRune(std::string_view(cell.text).substr(pos));
          text[n++] = static_cast<wchar_t>(r.valid ? r.rune : U'?');
          pos += r.size;
        }
        if (n == 0) text[n++] = L' ';
        int pair = 0;
        const attr_t attrs = Attributes(cell.style, pair);
        cchar_t cc;
        setcchar(&cc, text, attrs, 0, &pair);
        mvadd_wch(y, x, &cc);  // the bottom-right cell reports an error yet is written
      }
    }
    refresh();
  }

 private:
  Size ReadSize() const {
    struct winsize ws {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) return Size{ws.ws_col, ws.ws_row};
    return Size{open_ ? COLS : 80, open_ ? LINES : 24};
  }

  // The ncurses colour number for `color`, reduced to what the terminal has; -1 for its default.
  int ColorNumber(const Color& color, bool& bright_lost) const {
    bright_lost = false;
    if (color.none() || colors_ < 8) return -1;
    Color c = color;
    if (c.kind() == Color::Kind::kRgb) c = c.Reduce(colors_ >= 256 ? ColorProfile::kAnsi256 : ColorProfile::kAnsi16);
    if (c.kind() == Color::Kind::kAnsi256 && (colors_ < 256 || c.index() >= colors_))
      c = c.Reduce(ColorProfile::kAnsi16);
    int index = c.index();
    if (index >= colors_) {
      bright_lost = index >= 8;
      index &= 7;
    }
    return index;
  }

  attr_t Attributes(const CellStyle& style, int& pair) {
    attr_t attrs = A_NORMAL;
    if (style.bold) attrs |= A_BOLD;
    if (style.faint) attrs |= A_DIM;
    if (style.italic) attrs |= A_ITALIC;
    if (style.underline) attrs |= A_UNDERLINE;
    if (style.reverse) attrs |= A_REVERSE;
    bool fg_bright = false, bg_bright = false;
    const int fg = ColorNumber(style.fg, fg_bright);
    const int bg = ColorNumber(style.bg, bg_bright);
    if (fg_bright) attrs |= A_BOLD;  // an eight-colour terminal shows bright colours as bold
    pair = 0;
    if (fg != -1 || bg != -1) {
      const auto key = std::make_pair(fg, bg);
      auto it = pairs_.find(key);
      if (it == pairs_.end()) it = pairs_.emplace(key, std::max(0, alloc_pair(fg, bg))).first;
      pair = it->second;
    }
    return attrs;
  }

  void InstallHandlers() {
    struct sigaction fatal {};
    fatal.sa_handler = OnFatalSignal;
    sigemptyset(&fatal.sa_mask);
    fatal.sa_flags = SA_RESETHAND;
    for (std::size_t i = 0; i < kFatalSignals.size(); ++i) sigaction(kFatalSignals[i], &fatal, &previous_fatal_[i]);
    struct sigaction winch {};
    winch.sa_handler = OnWindowChange;
    sigemptyset(&winch.sa_mask);
    winch.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &winch, &previous_winch_);
  }

  void UninstallHandlers() {
    for (std::size_t i = 0; i < kFatalSignals.size(); ++i) sigaction(kFatalSignals[i], &previous_fatal_[i], nullptr);
    sigaction(SIGWINCH, &previous_winch_, nullptr);
  }

  void ClosePipe() {
    g_resize_pipe_write = -1;
    for (int& fd : resize_pipe_) {
      if (fd >= 0) close(fd);
      fd = -1;
    }
  }

  bool open_ = false;
  SCREEN* screen_ = nullptr;
  int resize_pipe_[2] = {-1, -1};
  int colors_ = 0;
  Size size_;
  std::string previous_ctype_;
  std::map<std::pair<int, int>, int> pairs_;
  std::vector<Picture> shown_pictures_;  // drawn over the screen by the terminal itself
  bool screen_cleared_ = true;           // the next refresh clears the screen, pictures and all
  std::array<struct sigaction, kFatalSignals.size()> previous_fatal_{};
  struct sigaction previous_winch_ {};
};

}  // namespace

std::unique_ptr<Terminal> NewCursesTerminal() { return std::make_unique<CursesTerminal>(); }

}  // namespace melko::term
