// The command line end to end: the built melko in a throwaway home.
#include <gtest/gtest.h>

#include <regex>

#include "support/emulated_account.hpp"
#include "support/melko_process.hpp"

namespace melko {
namespace {

using testing::MelkoHome;

// Runs the built melko as a child process and checks what a user or a shell would see: exit
// status, stdout and stderr. MelkoHome gives a test its own home, and home.Run starts the binary
// there with the given words. Two failures are told apart by status: 1 for wrong arguments, with
// the error text on both streams, and 2 for a configuration that cannot be used, with the message
// on stderr. The completion tests go further and source the printed scripts in real shells through
// RunProcess. A test that depends on a configuration writes it before its first Run.
constexpr const char* kValidConfig = "client_id: id\nclient_secret: secret\nport: 8888\n";

TEST(CmdHelp, RootHelpListsEveryVisibleCommand) {
  MelkoHome home;
  // The first list spells out its type because the element type of the braced range is deduced
  // from it; the bare braces that follow only convert to that type. With no command after them, -v
  // and --verbose print the help, whereas a run with no words at all starts tui.
  for (const auto& args : {std::vector<std::string>{"--help"}, {"-v"}, {"--verbose"}, {"-h"}, {"help"}}) {
    auto r = home.Run(args);
    EXPECT_EQ(r.exit_code, 0) << args[0];
    EXPECT_NE(r.out.find("browse library"), std::string::npos);
    for (const char* name :
         {"clearradio",  "completion", "devices",  "like",      "link",    "linkcontext", "login",      "mute",
          "next",        "nowplaying", "playlist", "pause",     "play",    "playurl",     "previous",   "radio",
          "refillradio", "repeat",     "seek",     "setdevice", "shuffle", "status",      "toggleplay", "tracks",
          "tui",         "unlike",     "unmute",   "volume",    "help"}) {
      // The newline and two spaces before the name and the space after it tie the match to the
      // start of a row, so "play" is not satisfied by "playlist" or by a description that mentions
      // it.
      EXPECT_NE(r.out.find("\n  " + std::string(name) + " "), std::string::npos) << name;
    }
  }
}

TEST(CmdVersion, BothFlagsPrintTheProjectVersionAndTheCheckout) {
  MelkoHome home;
  for (const char* flag : {"--version", "-V"}) {
    auto r = home.Run({flag});
    EXPECT_EQ(r.exit_code, 0) << flag << ": " << r.err;
    // regex_match has to cover the whole of stdout, so a stray line before or after the version
    // fails. MELKO_PROJECT_VERSION is a string literal that the compiler joins to its neighbours.
    // The git part is optional here; the check after the loop is the one that demands it.
    EXPECT_TRUE(std::regex_match(r.out, std::regex("melko " MELKO_PROJECT_VERSION "( \\(git [0-9A-Za-z.+-]+\\))?\n")))
        << flag << ": " << r.out;
    EXPECT_EQ(r.err, "") << flag;
  }
  // Built from this checkout, so the git description is there.
  EXPECT_NE(home.Run({"--version"}).out.find(" (git "), std::string::npos);
  EXPECT_NE(home.Run({"--help"}).out.find("  -V, --version   version for melko\n"), std::string::npos);
}

TEST(CmdHelp, AliasesResolveToTheFirstCommandThatClaimsThem) {
  MelkoHome home;
  // Each pair holds an alias and the opening of the long help it must lead to. Asking for --help
  // shows which command the alias resolved to without running that command.
  const std::pair<const char*, const char*> cases[] = {
      {"s", "Plays queued song on spotify"},
      {"pl", "Plays queued song on spotify"},
      {"n", "Skip to next song or skip the specified number of tracks\n"},
      {"skip", "Skip to next song or skip the specified number of tracks\n"},
      {"yy", "Print link to currently playing song"},
      {"rr", "Deletes all songs up to your position"},
      {"v", "Sets the volume to the given percent"},
      {"back", "If a song is playing it will start over"},
  };
  for (const auto& [alias, long_help] : cases) {
    auto r = home.Run({alias, "--help"});
    EXPECT_EQ(r.exit_code, 0) << alias;
    // rfind with position 0 can match only at index 0, so this means "starts with" and does not
    // search the rest of the text. The same idiom is used for stdout and stderr prefixes in the
    // tests below.
    EXPECT_EQ(r.out.rfind(long_help, 0), 0u) << alias << ": " << r.out;
  }
}

TEST(CmdArguments, RulesAndConversionsFailWithStatusOne) {
  MelkoHome home;
  // A usable configuration is needed to reach the argument checks: with an empty file {"next",
  // "x"} ends with status 2 and a load error instead of status 1.
  home.WriteConfig(kValidConfig);
  struct Case {
    std::vector<std::string> args;
    std::string text;  // the error text, printed on stdout and after "Error: " on stderr
  };
  // 99999999999 is made of digits only, so it passes as syntax and fails on size: it is larger
  // than 2147483647, the top of a 32-bit int. "x" and "1.5" fail earlier, as syntax.
  const Case cases[] = {
      {{"next", "x"}, "parsing \"x\": invalid syntax"},
      {{"next", "99999999999"}, "parsing \"99999999999\": value out of range"},
      {{"next", "1", "2"}, "next takes at most one argument, got 2 (1 2)"},
      {{"seek"}, "seek needs an argument"},
      {{"seek", "1.5"}, "parsing \"1.5\": invalid syntax"},
      {{"volume"}, "volume needs an argument"},
      {{"volume", "loud"}, "parsing \"loud\": invalid syntax"},
      {{"playurl"}, "playurl takes exactly one argument, got 0"},
      {{"playurl", "a", "b"}, "playurl takes exactly one argument, got 2 (a b)"},
      {{"completion", "powershell"}, "melko completes no shell \"powershell\" (only bash, zsh or fish)"},
      {{"completion"}, "completion takes one shell (bash, zsh or fish), got 0"},
      {{"nosuchcommand"}, "unknown command \"nosuchcommand\" for \"melko\""},
  };
  for (const auto& c : cases) {
    auto r = home.Run(c.args);
    EXPECT_EQ(r.exit_code, 1) << c.args[0];
    // stdout must be the error text and one newline exactly, while stderr is compared by its
    // beginning only, so further text may follow the error there.
    EXPECT_EQ(r.out, c.text + "\n") << c.args[0];
    EXPECT_EQ(r.err.rfind("Error: " + c.text + "\n", 0), 0u) << r.err;
  }
}

TEST(CmdArguments, UsageErrorsSayWhatIsWrongAndSuggestTheNearest) {
  MelkoHome home;
  home.WriteConfig(kValidConfig);
  struct Case {
    std::vector<std::string> args;
    std::string text;        // on stdout, and after "Error: " on stderr
    std::string suggestion;  // "" for none
    std::string then;        // what stderr goes on with: the usage, or where help is
  };
  const std::string help_hint = "Run 'melko --help' for usage.\n";
  // The usage shown belongs to the command that was recognised, even when the bad flag stands
  // before it: "--verbos status" gives the usage of status. Suggestions depend on that command
  // too, so --fromat is answered with --format after status but with nothing at the root. A flag
  // that takes a value consumes the next word whatever it looks like, which is why "--format
  // --follow" complains about a format called --follow.
  const Case cases[] = {
      {{"stauts"}, "unknown command \"stauts\" for \"melko\"", "status", help_hint},
      {{"nxt", "3"}, "unknown command \"nxt\" for \"melko\"", "next", help_hint},
      {{"-v", "pasue"}, "unknown command \"pasue\" for \"melko\"", "pause", help_hint},
      {{"qwertyuiop"}, "unknown command \"qwertyuiop\" for \"melko\"", "", help_hint},
      {{"status", "--fromat", "waybar"}, "unknown flag: --fromat", "--format", "Usage:\n  melko status [flags]\n"},
      {{"status", "--fromat=waybar"}, "unknown flag: --fromat", "--format", "Usage:\n  melko status [flags]\n"},
      {{"--verbos", "status"}, "unknown flag: --verbos", "--verbose", "Usage:\n  melko status [flags]\n"},
      {{"next", "--verbos"}, "unknown flag: --verbos", "--verbose", "Usage:\n  melko next {amount} [flags]\n"},
      {{"--fromat"}, "unknown flag: --fromat", "", "Usage:\n  melko [flags]\n"},
      {{"nowplaying", "--format"}, "flag needs a value: --format", "", "Usage:\n  melko nowplaying [flags]\n"},
      {{"status", "--format", "--follow"},
       "unknown format \"--follow\" for \"melko status\" (known: waybar)",
       "",
       "Usage:\n  melko status [flags]\n"},
      {{"status", "--format="}, "flag needs a value: --format", "", "Usage:\n  melko status [flags]\n"},
      {{"--format", "x", "status"},
       "--format is a flag of status: it goes after the command (melko status --format)",
       "",
       "Usage:\n  melko status [flags]\n"},
      {{"completion", "bash", "--verbose"},
       "unknown flag: --verbose",
       "",
       "Usage:\n  melko completion [bash|zsh|fish|powershell]\n"},
      {{"pause", "-x"}, "unknown shorthand flag: 'x' in -x", "", "Usage:\n  melko pause [flags]\n"},
      {{"help", "nxt"}, "unknown help topic \"nxt\"", "next", help_hint},
      {{"help", "zzzzzz"}, "unknown help topic \"zzzzzz\"", "", help_hint},
  };
  for (const auto& c : cases) {
    auto r = home.Run(c.args);
    EXPECT_EQ(r.exit_code, 1) << c.args[0];
    EXPECT_EQ(r.out, c.text + "\n") << c.args[0];
    // The suggestion block sits between the error and what follows it. For {"nxt", "3"} stderr
    // must begin with the error line, an empty line, "Did you mean this?", a tab and "next",
    // another empty line, and then the hint to run melko --help.
    const std::string offered = c.suggestion.empty() ? "" : "\nDid you mean this?\n\t" + c.suggestion + "\n\n";
    EXPECT_EQ(r.err.rfind("Error: " + c.text + "\n" + offered + c.then, 0), 0u) << r.err;
    if (c.suggestion.empty()) {
      // The prefix check above sees only the beginning of stderr, so a suggestion printed further
      // down would get past it; this looks through the whole text.
      EXPECT_EQ(r.err.find("Did you mean"), std::string::npos) << r.err;
    }
    // Fragments of an argument parser's stock wording. Messages must be melko's own, so none of
    // these may show up anywhere in stderr.
    for (const char* parser_words : {"was not expected", "required", "TEXT", "[`"}) {
      EXPECT_EQ(r.err.find(parser_words), std::string::npos) << c.args[0] << ": " << r.err;
    }
  }
}

TEST(CmdHelp, HelpAboutACommandByNameOrAlias) {
  MelkoHome home;
  home.WriteConfig(kValidConfig);
  // The name and both aliases have to give the same long help, so the help command must resolve
  // aliases just as running a command does.
  for (const char* word : {"next", "n", "skip"}) {
    auto r = home.Run({"help", word});
    EXPECT_EQ(r.exit_code, 0) << word;
    EXPECT_EQ(r.out.rfind("Skip to next song or skip the specified number of tracks\n", 0), 0u) << word << r.out;
  }
  // s is play's.
  EXPECT_EQ(home.Run({"help", "s"}).out.rfind("Plays queued song on spotify", 0), 0u);
  EXPECT_NE(home.Run({"previous", "--help"}).out.find("close to the beginning of the song"), std::string::npos);
}

TEST(CmdArguments, CompletionDoesNotDeclareTheVerboseFlag) {
  MelkoHome home;
  auto r = home.Run({"completion", "bash", "--verbose"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("--verbose"), std::string::npos);
  // The counterpart to the refusal above: next accepts --verbose. Adding --help lets the flag be
  // parsed without skipping a track or needing a login.
  EXPECT_EQ(home.Run({"next", "--verbose", "--help"}).exit_code, 0);
}

TEST(CmdConfig, CompletionNeedsNoConfigurationButOtherCommandsLoadIt) {
  MelkoHome home;
  home.WriteConfig("");  // an empty file stops every command that loads it
  for (const char* shell : {"bash", "zsh", "fish"}) {
    auto r = home.Run({"completion", shell});
    EXPECT_EQ(r.exit_code, 0) << shell;
    EXPECT_NE(r.out.find("melko"), std::string::npos);
  }
  auto help_flag = home.Run({"--help"});
  EXPECT_EQ(help_flag.exit_code, 0) << "--help does not read the file";

  // The word help loads the configuration like an ordinary command, unlike the flag --help checked
  // above. The empty braces are the run without words, and {"next", "x"} shows that a broken
  // configuration is reported before a bad argument.
  for (const auto& args : {std::vector<std::string>{"help"}, {"pause"}, {}, {"next", "x"}}) {
    auto r = home.Run(args);
    EXPECT_EQ(r.exit_code, 2) << (args.empty() ? "(none)" : args[0]);
    EXPECT_EQ(r.err.rfind("load config: load files: ", 0), 0u) << r.err;
    // Unlike argument errors, which are repeated on stdout, a load error leaves stdout empty.
    EXPECT_EQ(r.out, "");
  }
}

TEST(CmdConfig, FailingSecretCommandStopsWithStatusTwo) {
  MelkoHome home;
  // false is the standard command that does nothing and exits with a non-zero status, so asking it
  // for the secret has to fail.
  home.WriteConfig("client_id: id\nclient_secret_cmd: false\nport: 8888\n");
  auto r = home.Run({"login"});  // the login asks for the secret before it sends the browser anywhere
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("client_secret_cmd"), std::string::npos) << r.err;
}

// The two runs are compared with each other and not with fixed texts, so the test holds whatever
// tui prints, as long as running melko without words does the same.
TEST(CmdStartup, NoArgumentsRunsTheDefaultCommand) {
  testing::EmulatedAccount account;
  auto none = account.RunMelko({});
  auto tui = account.RunMelko({"tui"});
  EXPECT_EQ(none.exit_code, tui.exit_code);
  EXPECT_EQ(none.out, tui.out);
  EXPECT_EQ(none.err, tui.err);
}

TEST(CmdCompletion, LongHelpFillsInTheRootName) {
  MelkoHome home;
  auto r = home.Run({"completion", "--help"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.out.find("  $ source <(melko completion bash)\n"), std::string::npos);
  EXPECT_NE(r.out.find("  # you will need to enable it.  You can execute the following once:\n"), std::string::npos);
  // ${fpath[1]} has to reach the reader literally: it is for their zsh to expand, and only the
  // program name is filled in.
  EXPECT_NE(r.out.find("  $ melko completion zsh > \"${fpath[1]}/_melko\"\n"), std::string::npos);
  EXPECT_NE(r.out.find("  $ melko completion fish > ~/.config/fish/completions/melko.fish\n"), std::string::npos);
}

// Sources the bash script and asks its completion function for candidates.
std::string BashCandidates(const MelkoHome& home, const std::string& line) {
  // Does by hand what bash does on Tab. "melko pl" becomes the words (melko pl) with COMP_CWORD 1.
  // read drops a trailing space, so for "melko playlist " an empty third word is appended and
  // COMP_CWORD is 2: the cursor is on a new word. The output is sorted, so the expected lists are
  // alphabetical. With no candidates printf still prints one newline, so "\n" means nothing was
  // offered. The line is put between single quotes and must not contain one itself.
  const std::string script =
      "source <(\"$MELKO\" completion bash)\n"
      "COMP_LINE='" +
      line +
      "'\n"
      "read -ra COMP_WORDS <<< \"$COMP_LINE\"\n"
      "[[ \"$COMP_LINE\" == *' ' ]] && COMP_WORDS+=('')\n"
      "COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 ))\n"
      "_melko\n"
      "printf '%s\\n' \"${COMPREPLY[@]}\" | sort\n";
  auto env = home.Environment();
  env["MELKO"] = MELKO_BINARY;
  // --norc and --noprofile keep the startup files of the machine out, so a completion set up there
  // cannot change the answer. The binary's path travels in the environment, which saves quoting it
  // inside the script.
  auto r = testing::RunProcess({"bash", "--norc", "--noprofile", "-c", script}, env);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  return r.out;
}

TEST(CmdCompletion, BashScriptCompletesCommandsAndArguments) {
  MelkoHome home;
  EXPECT_EQ(BashCandidates(home, "melko pl"), "play\nplaylist\nplayurl\n");
  EXPECT_EQ(BashCandidates(home, "melko playlist "), "add\nlist\nnew\n");
  EXPECT_EQ(BashCandidates(home, "melko completion "), "bash\nfish\nzsh\n");
  // Both the short and the long spelling of the argument are offered, since b is a candidate that
  // matches the prefix b itself.
  EXPECT_EQ(BashCandidates(home, "melko seek b"), "b\nbackward\n");
  EXPECT_EQ(BashCandidates(home, "melko v "), "down\nup\n");
  EXPECT_EQ(BashCandidates(home, "melko s "), "\n") << "s is play, which takes no argument words";
  EXPECT_EQ(BashCandidates(home, "melko --verb"), "--verbose\n");
}

TEST(CmdCompletion, CommandFlagsAndTheirValuesComplete) {
  MelkoHome home;
  // bash, and the hidden command that the others share.
  EXPECT_EQ(BashCandidates(home, "melko nowplaying --f"), "--follow\n--format\n");
  EXPECT_EQ(BashCandidates(home, "melko now --fo"), "--follow\n--format\n");
  EXPECT_EQ(BashCandidates(home, "melko status --format "), "waybar\n");
  EXPECT_EQ(BashCandidates(home, "melko next --f"), "\n") << "next has no flags of its own";
  EXPECT_EQ(home.Run({"__complete", "status", "--f"}).out, "--follow\n--format\n");
  EXPECT_EQ(home.Run({"__complete", "status", "--format", "w"}).out, "waybar\n");
  // now is an alias of nowplaying, so flags are looked up after the alias is resolved. The general
  // --help and --verbose are listed along with the command's own flags, but --version is not,
  // because a command has already been given.
  EXPECT_EQ(home.Run({"__complete", "now", "--"}).out, "--follow\n--format\n--help\n--verbose\n");
  // --version only before a command.
  EXPECT_EQ(home.Run({"__complete", "--ver"}).out, "--verbose\n--version\n");
  EXPECT_EQ(BashCandidates(home, "melko --ver"), "--verbose\n--version\n");
  EXPECT_EQ(BashCandidates(home, "melko next --ver"), "--verbose\n");
  // The help lists them.
  const auto help = home.Run({"nowplaying", "--help"});
  EXPECT_NE(help.out.find("      --follow  "), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("      --format TEMPLATE   fill a template with the fields {title} {artist}"),
            std::string::npos)
      << help.out;
  EXPECT_NE(help.out.find("\n                          {state} {icon}"), std::string::npos) << help.out;
}

TEST(CmdCompletion, FishOffersOnlyTheListedValuesOfAFlag) {
  MelkoHome home;
  if (testing::RunProcess({"sh", "-c", "command -v fish"}, home.Environment()).exit_code != 0) {
    GTEST_SKIP() << "fish is not installed";
  }
  // A decoy: fish falls back to file names when a completion does not forbid it, and the shell is
  // started in this directory. If the script let that happen, a-file.txt would appear among the
  // candidates.
  home.dir().Write("files/a-file.txt", "");
  auto env = home.Environment();
  env["MELKO"] = MELKO_BINARY;
  env["FILES"] = home.root() + "/files";
  // Asks fish itself for the candidates of a command line. The line is put between single quotes,
  // so it must not contain one; its trailing space matters, because it starts a new, empty word.
  const auto complete = [&](const std::string& line) {
    auto r =
        testing::RunProcess({"fish", "--no-config", "-c",
                             "cd \"$FILES\"; and \"$MELKO\" completion fish | source; and complete -C '" + line + "'"},
                            env);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return r.out;
  };
  // A file name is no format: only the values, or nothing for a template.
  EXPECT_EQ(complete("melko status --format "), "waybar\tprint another form\n");
  EXPECT_EQ(complete("melko nowplaying --format "), "");
  EXPECT_EQ(complete("melko now --format "), "");
}

TEST(CmdCompletion, ZshAndFishScriptsLoad) {
  MelkoHome home;
  auto env = home.Environment();
  env["MELKO"] = MELKO_BINARY;
  struct Shell {
    std::vector<std::string> argv;
  };
  // The options -f and --no-config keep personal startup files out. In zsh compinit goes first
  // because it sets up the completion system that the script plugs into; -D stops it from writing
  // a dump file and -u from asking about directory permissions.
  const Shell shells[] = {
      {{"zsh", "-f", "-c",
        "autoload -U compinit && compinit -u -D && source <(\"$MELKO\" completion zsh) && "
        "whence -w _melko"}},
      {{"fish", "--no-config", "-c", "\"$MELKO\" completion fish | source; and complete -C 'melko pl'"}},
  };
  for (const auto& s : shells) {
    if (testing::RunProcess({"sh", "-c", "command -v " + s.argv[0]}, env).exit_code != 0) {
      GTEST_SKIP() << s.argv[0] << " is not installed";
    }
    auto r = testing::RunProcess(s.argv, env);
    EXPECT_EQ(r.exit_code, 0) << s.argv[0] << ": " << r.err;
    // A shell can complain while it loads a script and still exit with 0, so stderr has to be
    // empty as well.
    EXPECT_EQ(r.err, "") << s.argv[0];
    // fish can be asked for candidates without a terminal, so its names and descriptions are
    // checked. For zsh the test settles for the script having defined the function _melko.
    if (s.argv[0] == "fish") {
      EXPECT_NE(r.out.find("play\tPlays spotify"), std::string::npos) << r.out;
      EXPECT_NE(r.out.find("playurl\tPlays song from provided url"), std::string::npos) << r.out;
    } else {
      EXPECT_NE(r.out.find("_melko: function"), std::string::npos) << r.out;
    }
  }
}

TEST(CmdCompletion, HiddenCompleteCommandListsCandidates) {
  MelkoHome home;
  auto r = home.Run({"__complete", "pl"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "play\nplaylist\nplayurl\n");
  // The empty last word stands for a cursor after a space. The order is the command's own, add,
  // new, list; the bash test expects add, list, new for the same words only because its helper
  // sorts them.
  EXPECT_EQ(home.Run({"__complete", "playlist", ""}).out, "add\nnew\nlist\n");
  EXPECT_EQ(home.Run({"__complete", "volume", ""}).out, "up\ndown\n");
}

}  // namespace
}  // namespace melko

namespace melko {
namespace {

// Quick commands start without the network libraries: they are loaded on first use.
TEST(CmdStartup, CommandsWithoutNetworkDoNotLoadCurlOrTheLoginServer) {
  testing::MelkoHome home;
  home.WriteConfig(kValidConfig);
  for (const auto& args : {std::vector<std::string>{"--help"}, {"completion", "bash"}}) {
    // LD_DEBUG=libs makes the dynamic loader of glibc report on stderr each library it looks for,
    // including those opened later during the run.
    auto r = home.Run(args, {{"LD_DEBUG", "libs"}});
    EXPECT_EQ(r.exit_code, 0);
    // libc is always loaded, so its name proves that the trace was written. Without this check the
    // two searches below would also succeed on an empty stderr.
    EXPECT_NE(r.err.find("libc.so"), std::string::npos) << "the loader's trace is there";
    EXPECT_EQ(r.err.find("libcurl"), std::string::npos) << args[0];
    EXPECT_EQ(r.err.find("libmicrohttpd"), std::string::npos) << args[0];
  }
}

}  // namespace
}  // namespace melko
