#include "tui/start.hpp"

#include <unistd.h>

#include <utility>

#include "tui/clipboard.hpp"
#include "tui/keys.hpp"
#include "tui/tui.hpp"
#include "tui/views.hpp"

namespace melko::tui {
namespace {

Result<Rows> FirstRows(gctx::Context& ctx, Commands& commands, const Mode& mode) {
  if (mode == mode::kMain) return MainView(ctx, commands);
  if (mode == mode::kTracks) return SavedTracksView(ctx, commands);
  if (mode == mode::kDevices) return DeviceView(ctx, commands);
  return Rows{};
}

}  // namespace

Result<MainModel> InitMain(gctx::Context& ctx, Commands& commands, const Mode& mode, InitOptions options) {
  term::SetDefaultColorProfile(term::ColorProfile::kAnsi16);
  term::ProgressBar progress;
  progress.show_percentage = false;
  progress.color_profile = term::ColorProfile::kAnsi16;
  progress.SetSpringOptions(18, 1);

  auto rows = FirstRows(ctx, commands, mode);
  if (!rows) return rows.error();

  MainModel model;
  model.list = term::List(std::move(*rows), 0, 0);
  model.ctx = &ctx;
  model.commands = &commands;
  model.mode = mode;
  model.progress = progress;
  model.runtime = std::make_shared<Runtime>(
      ctx, commands, options.clipboard ? std::move(options.clipboard) : ClipboardWriter(SystemClipboard));
  if (options.poll_playback) model.runtime->StartPoller();

  model.list.SetTitle("MELKO");
  model.list.DisableQuitKeybindings();
  model.list.SetAdditionalShortHelpKeys(ShortHelpKeys);
  model.list.SetAdditionalFullHelpKeys(FullHelpKeys);
  model.input.prompt = "$ ";
  model.input.placeholder = "Search...";
  model.input.char_limit = 250;
  model.input.width = 50;
  return model;
}

Status RunInterface(gctx::Context& ctx, commands::Commands& commands, const std::string& mode, StartOptions options) {
  auto model = InitMain(ctx, commands, mode, std::move(options.init));
  if (!model) {
    commands.out() << "UH OH\n";
    commands.out().flush();
    return model.error();
  }
  const std::shared_ptr<Runtime> runtime = model->runtime;
  Status status;
  {
    term::Program program(std::move(*model));
    // Rows a load hands over show at once instead of with the next key or tick.
    runtime->paging->SetWake([&program] { program.Send(RowsWaiting{}); });
    if (options.terminal) {
      std::unique_ptr<term::Terminal> terminal = options.terminal();
      status = program.Run(*terminal);
    } else {
      status = program.Run();
    }
    // Nothing may wake a program that is gone, and no task may outlive the run context and Commands.
    runtime->Shutdown();
    runtime->paging->SetWake(nullptr);
  }
  return status;
}

Status StartTea(gctx::Context& ctx, commands::Commands& commands, const std::string& mode) {
  // Without a terminal there is nothing to show; say so before signing in and loading anything.
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
    return Error("the interface needs a terminal: standard input and output must both be one");
  return RunInterface(ctx, commands, mode, {});
}

}  // namespace melko::tui
