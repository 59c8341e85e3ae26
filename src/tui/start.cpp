#include "tui/start.hpp"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "base/env.hpp"
#include "base/files.hpp"
#include "tui/clipboard.hpp"
#include "tui/keys.hpp"
#include "tui/tui.hpp"

namespace melko::tui {
namespace {

// Standard error sent to a file for as long as it lives, so that no log record lands on the screen behind
// the interface; it is given back before the process prints anything else.
class StderrToFile {
 public:
  explicit StderrToFile(const std::string& path) {
    if (path.empty()) return;
    // A folder that cannot be made shows as the open failing below.
    (void)MakeFolders(path.substr(0, path.rfind('/')));
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    if (saved_ >= 0) dup2(fd, STDERR_FILENO);
    close(fd);
  }
  ~StderrToFile() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  StderrToFile(const StderrToFile&) = delete;
  StderrToFile& operator=(const StderrToFile&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace

std::string InterfaceLogFile() {
  const std::string state = XdgFolder(ProcessEnvironment(), "XDG_STATE_HOME", ".local/state");
  return state.empty() ? "" : state + "/melko/tui.log";
}

Result<MainModel> InitMain(gctx::Context& ctx, Commands& commands, const std::string& mode_name, InitOptions options) {
  const term::ColorProfile colors = options.no_color ? term::ColorProfile::kAscii : term::ColorProfile::kAnsi16;
  term::SetDefaultColorProfile(colors);
  MainModel model;
  model.progress.show_percentage = false;
  model.progress.color_profile = colors;
  model.ctx = &ctx;
  model.commands = &commands;
  model.runtime = std::make_shared<Runtime>(
      ctx, commands, options.clipboard ? std::move(options.clipboard) : ClipboardWriter(SystemClipboard),
      options.poll_timing);
  // NO_COLOR's look first, then the user's own styles on top.
  const StyledParts parts{&model.list.styles, &model.list.help.styles, &model.progress, &model.input,
                          &model.frame,       &model.stale_look};
  if (options.no_color) UseNoColorLook(parts);
  ApplyStyles(options.styles, parts);
  model.list.keys = ListKeys();
  model.list.DisableQuitKeybindings();
  model.list.SetAdditionalShortHelpKeys(ShortHelpKeys);
  model.list.SetAdditionalFullHelpKeys(FullHelpKeys);
  model.input.prompt = "Search: ";
  model.input.placeholder = "artist, album, track or playlist";
  model.input.char_limit = 250;
  model.input.width = 50;

  if (options.covers) {
    model.cover.output = *options.covers;
  } else {
    auto covers = CoverOutputFromEnvironment(ProcessEnvironment());
    if (!covers) return covers.error();
    model.cover.output = *covers;
  }
  if (options.small_cover) {
    model.cover.small = *options.small_cover;
  } else {
    auto small = SmallCoverFromEnvironment(ProcessEnvironment());
    if (!small) return small.error();
    model.cover.small = *small;
  }
  // Pictures are drawn at the terminal's own cell size where it says what that is.
  struct winsize ws {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0 && ws.ws_xpixel > 0 &&
      ws.ws_ypixel > 0) {
    model.cover.output.cell_width = ws.ws_xpixel / ws.ws_col;
    model.cover.output.cell_height = ws.ws_ypixel / ws.ws_row;
  }

  // The screen opens at once, whatever the service does: the first rows, like every later list, are
  // fetched in the background, and the keys work meanwhile.
  const Mode start = ModeNamed(mode_name).value_or(Mode::kMain);
  model.ShowList(start, model.opened, Page{}, std::nullopt);
  if (ModeNamed(mode_name)) {
    model.listing.unloaded = true;
    model.list.SetEmptyText("Loading…");
    model.Open(start, model.opened);
  }
  if (options.check_devices) model.CheckDevices();
  if (options.poll_playback) model.runtime->StartPoller();
  return model;
}

Status RunInterface(gctx::Context& ctx, commands::Commands& commands, const std::string& mode, StartOptions options) {
  // Signing in reads the stored login (and may have to renew it) before the screen is taken over, so
  // that a login that has to end the process does so on the shell's own terminal.
  commands.Client();
  // On the process's own terminal the covers' output may also come from what the terminal answers.
  if (!options.terminal && !options.init.covers) {
    if (auto covers = CoverOutputAsking(ProcessEnvironment(), STDIN_FILENO, STDOUT_FILENO))
      options.init.covers = *covers;
  }
  auto model = InitMain(ctx, commands, mode, std::move(options.init));
  if (!model) {
    commands.out() << "UH OH\n";
    commands.out().flush();
    return model.error();
  }
  const std::shared_ptr<Runtime> runtime = model->runtime;
  Status status;
  {
    StderrToFile log(options.log_file);
    term::Program program(std::move(*model));
    // What a task hands back shows at once instead of with the next key or tick.
    runtime->SetWake([&program] { program.Send(RowsWaiting{}); });
    if (options.terminal) {
      std::unique_ptr<term::Terminal> terminal = options.terminal();
      status = program.Run(*terminal);
    } else {
      status = program.Run();
    }
    // Nothing may wake a program that is gone, and no task may outlive the run context and Commands.
    runtime->Shutdown();
  }
  if (auto ended = runtime->EndError()) return *ended;
  return status;
}

Status StartTea(gctx::Context& ctx, commands::Commands& commands, const std::string& mode, bool devices_first) {
  // Without a terminal there is nothing to show; say so before signing in and loading anything.
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
    return Error("the interface needs a terminal: standard input and output must both be one");
  // The interface loads lists, polls and acts side by side for as long as it runs.
  commands::Commands::KeepConnectionsFew();
  // The user's keys and look: a mistake stops here, before the screen is taken or anything is asked.
  auto settings = LoadInterfaceSettings(commands.MelkoFile("interface.yml"));
  if (!settings) {
    commands.fatal()(2, settings.error().message());
    return settings.error();
  }
  UseKeyTable(std::move(settings->keys));
  StartOptions options;
  options.init.check_devices = devices_first;
  options.init.styles = std::move(settings->styles);
  // Any non-empty NO_COLOR turns colours off (no-color.org).
  if (const auto no_color = ProcessEnvironment()("NO_COLOR"); no_color && !no_color->empty())
    options.init.no_color = true;
  options.log_file = InterfaceLogFile();
  // A login that can no longer be refreshed comes back as its error once the terminal has been given
  // back; the command line reports it as the login failure it is.
  return RunInterface(ctx, commands, mode, std::move(options));
}

}  // namespace melko::tui
