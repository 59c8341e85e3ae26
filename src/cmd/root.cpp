#include "cmd/root.hpp"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>
#include <set>

#include "cmd/completion.hpp"
#include "cmd/hand_over.hpp"
#include "cmd/help_text.hpp"
#include "cmd/manpage.hpp"
#include "cmd/suggest.hpp"
#include "cmd/usage_error.hpp"
#include "cmd/version.hpp"
#include "gctx/log.hpp"

namespace melko::cmd {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitError = 1;
constexpr int kExitLogin = 2;

Status CheckArgRule(const CommandEntry& entry, const std::vector<std::string>& args) {
  const std::string name(entry.name());
  const auto got = [&] {
    std::string words;
    for (const auto& a : args) words += (words.empty() ? "" : " ") + a;
    return std::to_string(args.size()) + (args.empty() ? "" : " (" + words + ")");
  };
  switch (entry.rule) {
    case ArgRule::Any:
      return {};
    case ArgRule::AtMostOne:
      if (args.size() > 1) return Error(name + " takes at most one argument, got " + got());
      return {};
    case ArgRule::ExactlyOne:
      if (args.size() != 1) return Error(name + " takes exactly one argument, got " + got());
      return {};
    case ArgRule::AtLeastOne:
      if (args.empty()) return Error(name + " needs an argument");
      return {};
    case ArgRule::OneShell: {
      std::string shells;
      for (std::size_t i = 0; i < entry.arg_words.size(); ++i) {
        shells += (i == 0 ? "" : i + 1 == entry.arg_words.size() ? " or " : ", ") + std::string(entry.arg_words[i]);
      }
      if (args.size() != 1) return Error(name + " takes one shell (" + shells + "), got " + got());
      for (auto w : entry.arg_words) {
        if (w == args[0]) return {};
      }
      return Error("melko completes no shell \"" + args[0] + "\" (only " + shells + ")");
    }
  }
  return {};
}

// Reports a parse or handler failure: the parser's lines on stderr, the text on stdout.
int ReportFailure(RunEnv& run, const std::string& text, const std::string& usage) {
  run.err << "Error: " << text << "\n" << usage;
  run.err.flush();
  run.out << text << "\n";
  run.out.flush();
  return kExitError;
}

// A word that names no command: the error, what it may have meant, and where help is.
int ReportUnknown(RunEnv& run, const std::string& text, const std::vector<std::string>& suggestions) {
  run.err << "Error: " << text << "\n" << DidYouMean(suggestions) << "Run 'melko --help' for usage.\n";
  run.err.flush();
  run.out << text << "\n";
  run.out.flush();
  return kExitError;
}

bool IsKnownCommand(const std::string& word) {
  if (word == "help" || word == "__complete" || word == "__manpage") return true;
  for (const auto& entry : CommandTable()) {
    if (entry.name() == word) return true;
    for (auto a : entry.aliases) {
      if (a == word) return true;
    }
  }
  return false;
}

}  // namespace

const std::vector<CommandEntry>& CommandTable() {
  static const std::vector<CommandEntry> table = {
      ClearRadioCommand(),  CompletionCommand(), DevicesCommand(), LikeCommand(),        LinkCommand(),
      LinkContextCommand(), LoginCommand(),      MprisCommand(),   MuteCommand(),        NextCommand(),
      NowPlayingCommand(),  PauseCommand(),      PlayCommand(),    PlaylistCommand(),    PlayUrlCommand(),
      PreviousCommand(),    QueueCommand(),      RadioCommand(),   RefillRadioCommand(), RepeatCommand(),
      SeekCommand(),        SetDeviceCommand(),  ShuffleCommand(), StatusCommand(),      TogglePlayCommand(),
      TracksCommand(),      TuiCommand(),        UnlikeCommand(),  UnmuteCommand(),      VolumeCommand(),
  };
  return table;
}

int Run(std::string_view def_cmd, std::vector<std::string> args, RunEnv& run) {
  // Start-up: the global level first; nothing else for the completion commands.
  gctx::SetGlobalLevel(gctx::Level::Debug);
  const bool completion_only = !args.empty() && (args[0] == "completion" || args[0] == "__complete");
  if (args.empty()) args.emplace_back(def_cmd);
  if (args[0] == "__complete") {
    for (const auto& c : CompletionCandidates({args.begin() + 1, args.end()})) run.out << c << "\n";
    return kExitOk;
  }
  // The build writes the manual page with it.
  if (args[0] == "__manpage") {
    run.out << ManPage();
    return kExitOk;
  }

  bool verbose = false;
  CLI::App app{std::string(kRootShort), "melko"};
  app.set_help_flag("-h,--help", "help");
  app.set_version_flag("-V,--version", VersionText(), "version for melko");
  app.fallthrough();
  // One subcommand per run: later words are its arguments even when they name a command
  // ("melko seek b" seeks, "melko help next" asks about next).
  app.require_subcommand(0, 1);
  if (!completion_only) app.add_flag("-v,--verbose", verbose, "enable verbose logging");

  // The words each command answers to: its name, and the aliases no earlier command claimed
  // (so "s" is play, not seek).
  const auto& table = CommandTable();
  std::vector<std::vector<std::string>> aliases_of(table.size());
  std::set<std::string, std::less<>> taken;
  for (const auto& entry : table) taken.insert(std::string(entry.name()));
  for (std::size_t i = 0; i < table.size(); ++i) {
    for (auto alias : table[i].aliases) {
      if (taken.insert(std::string(alias)).second) aliases_of[i].emplace_back(alias);
    }
  }
  // Only the command the first word names gets a parser, since building all of them is most of
  // a status bar's cache hit; anything else (help, a typo, no command) gets them all.
  std::optional<std::size_t> named;
  if (auto first =
          std::find_if(args.begin(), args.end(), [](const std::string& a) { return a.empty() || a[0] != '-'; });
      first != args.end()) {
    for (std::size_t i = 0; i < table.size() && !named; ++i) {
      if (table[i].name() == *first ||
          std::find(aliases_of[i].begin(), aliases_of[i].end(), *first) != aliases_of[i].end()) {
        named = i;
      }
    }
  }

  struct Sub {
    CLI::App* app;
    const CommandEntry* entry;
    std::vector<std::string>* args;
  };
  std::vector<Sub> subs;
  std::vector<std::unique_ptr<std::vector<std::string>>> arg_slots;
  auto add_positional = [&](CLI::App* sub) {
    arg_slots.push_back(std::make_unique<std::vector<std::string>>());
    sub->add_option("args", *arg_slots.back());
    return arg_slots.back().get();
  };
  std::vector<std::unique_ptr<std::string>> flag_slots;
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (named && *named != i) continue;
    const CommandEntry& entry = table[i];
    CLI::App* sub = app.add_subcommand(std::string(entry.name()), std::string(entry.short_help));
    for (const auto& flag : entry.flags) {
      const std::string name = "--" + std::string(flag.name);
      if (flag.value_name.empty()) {
        sub->add_flag(name)->description(std::string(flag.help));
      } else {
        flag_slots.push_back(std::make_unique<std::string>());
        sub->add_option(name, *flag_slots.back(), std::string(flag.help));
      }
    }
    for (const auto& alias : aliases_of[i]) sub->alias(alias);
    subs.push_back({sub, &entry, add_positional(sub)});
  }
  CLI::App* help_cmd = app.add_subcommand("help", "Help about any command");
  auto* help_args = add_positional(help_cmd);

  const auto usage_of = [&](const CommandEntry* entry) {
    return entry != nullptr ? CommandUsage(*entry, !completion_only) : RootUsage(!completion_only);
  };
  const auto selected_sub = [&]() -> const Sub* {
    for (const auto& sub : subs) {
      if (sub.app->parsed()) return &sub;
    }
    return nullptr;
  };
  const auto selected = [&]() -> const CommandEntry* {
    const Sub* sub = selected_sub();
    return sub != nullptr ? sub->entry : nullptr;
  };

  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    const CommandEntry* entry = selected();
    run.out << (entry != nullptr ? CommandHelp(*entry, !completion_only) : RootHelp(!completion_only));
    run.out.flush();
    return kExitOk;
  } catch (const CLI::CallForVersion& e) {
    run.out << e.what() << "\n";
    run.out.flush();
    return kExitOk;
  } catch (const CLI::ParseError& e) {
    const CommandEntry* entry = selected();
    if (entry == nullptr && !help_cmd->parsed()) {
      auto first =
          std::find_if(args.begin(), args.end(), [](const std::string& a) { return a.empty() || a[0] != '-'; });
      if (first != args.end() && !IsKnownCommand(*first)) {
        return ReportUnknown(run, "unknown command \"" + *first + "\" for \"melko\"", CommandSuggestions(*first));
      }
    }
    // The parser's own words name its internals ("1 required TEXT missing"); say what is wrong.
    if (auto problem = FlagError(args, entry, !completion_only)) {
      return ReportFailure(run, problem->text, DidYouMean(problem->suggestions) + usage_of(entry));
    }
    return ReportFailure(run, e.what(), usage_of(entry));
  }

  const CommandEntry* entry = selected();
  if (entry == nullptr && !help_cmd->parsed()) {
    // The root command has no handler of its own: show its help.
    run.out << RootHelp(!completion_only);
    return kExitOk;
  }

  const bool served = static_cast<bool>(run.confirm_served);
  if (!completion_only) {
    if (verbose) gctx::SetGlobalLevel(gctx::Level::Trace);
    // A served run uses the configuration its resident loaded, from the same environment.
    if (!served) {
      if (const int code = initConfig(run.env, run.err); code != 0) return code;
    }
  }

  if (help_cmd->parsed()) {
    if (help_args->empty()) {
      run.out << RootHelp(true);
      return kExitOk;
    }
    const std::string& topic = (*help_args)[0];
    if (const CommandEntry* about = FindCommand(topic)) {
      run.out << CommandHelp(*about, true);
      return kExitOk;
    }
    return ReportUnknown(run, "unknown help topic \"" + topic + "\"", CommandSuggestions(topic));
  }

  const Sub& chosen = *selected_sub();
  const std::vector<std::string>& cmd_args = *chosen.args;
  if (auto rule = CheckArgRule(*entry, cmd_args); !rule) {
    return ReportFailure(run, rule.error().message(), usage_of(entry));
  }
  FlagValues flags;
  for (const auto& flag : entry->flags) {
    const CLI::Option* option = chosen.app->get_option("--" + std::string(flag.name));
    if (option->count() == 0) continue;
    flags[std::string(flag.name)] = flag.value_name.empty() ? std::string() : option->as<std::string>();
  }
  if (entry->check_flags != nullptr) {
    if (auto checked = entry->check_flags(flags); !checked) {
      return ReportFailure(run, checked.error().message(), usage_of(entry));
    }
  }

  const bool keeps_serving = entry->serves_controls != nullptr && entry->serves_controls(flags);
  if (served && (!entry->hands_over || keeps_serving || !run.confirm_served())) return kNotServed;

  // The one run context and the one operations object of this process.
  gctx::Context ctx = gctx::NewContext();
  commands::Settings settings = commands::DefaultSettings();
  // A run made for the shell never starts a login: the resident's terminal is not the shell's.
  if (served) settings.at_terminal = false;
  commands::Commands commands(ctx, run.out, run.fatal, std::move(settings));
  const Invocation invocation{ctx, commands, cmd_args, run.out, run.err, flags};
  const auto serving = keeps_serving && !served ? ServeControls(ctx, run.env) : nullptr;
  const Status result = entry->handler(invocation);
  run.out.flush();
  if (result.ok()) return kExitOk;
  // Without a login and nobody to sign in, status and nowplaying stay as silent as on any
  // other failure (a bar shows nothing), but say why under --verbose; the rest say so.
  if (commands::isNotSignedIn(result.error())) {
    if (entry->kind != Kind::Silent || verbose) {
      run.err << result.error().message() << "\n";
      run.err.flush();
    }
    return kExitError;
  }
  // A login that failed or is gone ends every command alike, as a failed login at start-up does.
  if (commands::isLoginFailure(result.error())) {
    run.err << result.error().message() << "\n";
    run.err.flush();
    return kExitLogin;
  }
  switch (entry->kind) {
    case Kind::Silent:
      return kExitOk;
    case Kind::Own:
      run.out << result.error().message() << "\n";
      run.out.flush();
      return kExitError;
    case Kind::Report:
      return ReportFailure(run, result.error().message(), usage_of(entry));
    case Kind::Stderr:
      run.err << "Error: " << result.error().message() << "\n";
      run.err.flush();
      return kExitError;
    case Kind::Control:
      if (commands::IsNothingToDo(result.error())) return kExitOk;
      return ReportFailure(run, result.error().message(), "");
  }
  return kExitOk;
}

int Execute(std::string_view def_cmd, int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  RunEnv run{std::cout, std::cerr};
  if (const auto status = HandOverToResident(args, run.env, run.out, run.err)) return *status;
  return Run(def_cmd, std::move(args), run);
}

}  // namespace melko::cmd
