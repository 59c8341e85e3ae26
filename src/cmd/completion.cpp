/*
 * Turns the command table into completion scripts for bash, zsh and fish, and answers the same
 * question directly in CompletionCandidates. ArgCases and FlagCases first reduce the table to
 * typed names with their words; the bash and zsh generators splice these into shell conditions,
 * while fish gets a list of separate rules. The words are fixed when a script is generated, so a
 * changed table reaches a shell only when it loads a new script.
 */
#include "cmd/completion.hpp"

#include <iostream>

#include "cmd/root.hpp"

namespace melko::cmd {
namespace {

// CompletionLongHelp fills in %[1]s by plain text search, not by a printf call, so other percent
// signs would need no escaping here.
constexpr std::string_view kLongHelpTemplate =
    "To load completions:\n"
    "\n"
    "Bash:\n"
    "\n"
    "  $ source <(%[1]s completion bash)\n"
    "\n"
    "  # To load completions for each session, execute once:\n"
    "  # Linux:\n"
    "  $ %[1]s completion bash > /etc/bash_completion.d/%[1]s\n"
    "  # macOS:\n"
    "  $ %[1]s completion bash > $(brew --prefix)/etc/bash_completion.d/%[1]s\n"
    "\n"
    "Zsh:\n"
    "\n"
    "  # If shell completion is not already enabled in your environment,\n"
    "  # you will need to enable it.  You can execute the following once:\n"
    "\n"
    "  $ echo \"autoload -U compinit; compinit\" >> ~/.zshrc\n"
    "\n"
    "  # To load completions for each session, execute once:\n"
    "  $ %[1]s completion zsh > \"${fpath[1]}/_%[1]s\"\n"
    "\n"
    "  # You will need to start a new shell for this setup to take effect.\n"
    "\n"
    "fish:\n"
    "\n"
    "  $ %[1]s completion fish | source\n"
    "\n"
    "  # To load completions for each session, execute once:\n"
    "  $ %[1]s completion fish > ~/.config/fish/completions/%[1]s.fish\n";

// FishCompletion spells these and the root flags out in its own lines, so a change here has to be
// repeated there.
constexpr std::string_view kFlags[] = {"--help", "--verbose", "-h", "-v"};
// Only before a command: `melko --version`.
constexpr std::string_view kRootFlags[] = {"--version", "-V"};

std::vector<std::string> VisibleNames() {
  std::vector<std::string> names;
  for (const auto& entry : CommandTable()) {
    if (!entry.hidden) names.emplace_back(entry.name());
  }
  names.emplace_back("help");
  return names;
}

// The command a word names, by name or alias, first match in table order.
const CommandEntry* Find(std::string_view word) {
  for (const auto& entry : CommandTable()) {
    // Callers compare this address with rows from their own walk, so CommandTable has to hand out
    // the same rows on each call. An alias in an earlier row wins over the name of a later one.
    if (entry.name() == word) return &entry;
    for (auto a : entry.aliases) {
      if (a == word) return &entry;
    }
  }
  return nullptr;
}

// Nothing is quoted or escaped: the shells split the result at spaces, so a word that contains one
// would turn into two candidates.
std::string Join(const std::vector<std::string>& words) {
  std::string out;
  for (const auto& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

// The braces select the vector's iterator-range constructor, which builds an owning string from
// each view.
std::vector<std::string> Words(const std::vector<std::string_view>& v) { return {v.begin(), v.end()}; }

// The names (and aliases) by which each command that takes argument words can be typed,
// with those words: "seek|s" is left out for s, which names play.
struct ArgCase {
  std::vector<std::string> typed;
  std::vector<std::string> words;
};

// Hidden commands are not filtered out here or in FlagCases: their names are not offered, but once
// one is typed its arguments and flags still complete.
std::vector<ArgCase> ArgCases() {
  std::vector<ArgCase> cases;
  for (const auto& entry : CommandTable()) {
    if (entry.arg_words.empty()) continue;
    ArgCase c{{std::string(entry.name())}, Words(entry.arg_words)};
    for (auto a : entry.aliases) {
      // Keeps an alias only if typing it would really reach this row; otherwise two cases would
      // claim the same word.
      if (Find(a) == &entry) c.typed.emplace_back(a);
    }
    cases.push_back(std::move(c));
  }
  // The argument of help is itself a command name, so it gets the same list as the first word.
  cases.push_back({{"help"}, VisibleNames()});
  return cases;
}

// The commands with flags of their own, by the names they can be typed as: the flag words,
// and the values of each flag that has a fixed set.
struct FlagCase {
  std::vector<std::string> typed;
  std::vector<std::string> flags;  // "--follow", "--format"
  std::vector<std::pair<std::string, std::vector<std::string>>> values;
};

std::vector<FlagCase> FlagCases() {
  std::vector<FlagCase> cases;
  for (const auto& entry : CommandTable()) {
    if (entry.flags.empty()) continue;
    FlagCase c{{std::string(entry.name())}, {}, {}};
    for (auto a : entry.aliases) {
      if (Find(a) == &entry) c.typed.emplace_back(a);
    }
    for (const auto& f : entry.flags) {
      c.flags.push_back("--" + std::string(f.name));
      // A flag that takes free text has no fixed values; it is still offered by name, but nothing
      // is suggested after it.
      if (!f.values.empty()) c.values.emplace_back("--" + std::string(f.name), Words(f.values));
    }
    cases.push_back(std::move(c));
  }
  return cases;
}

// Makes the alternatives for a shell pattern: {"seek", "s"} gives seek|s. The names go in
// unquoted, so they must not contain pattern characters.
std::string Pattern(const std::vector<std::string>& typed) {
  std::string pattern;
  for (const auto& t : typed) pattern += (pattern.empty() ? "" : "|") + t;
  return pattern;
}

// A single quote cannot be escaped inside single quotes, so the text is closed, an escaped quote
// added and the text reopened: it's becomes 'it'\''s'.
std::string ShellQuoteSingle(std::string_view s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

std::string CompletionLongHelp(std::string_view root_name) {
  std::string out;
  const std::string_view marker = "%[1]s";
  std::size_t pos = 0;
  for (;;) {
    const auto next = kLongHelpTemplate.find(marker, pos);
    // After the last marker next is npos; the length is then larger than what remains and substr
    // cuts it to the tail, which is why the append comes before the break.
    out += kLongHelpTemplate.substr(pos, next - pos);
    if (next == std::string_view::npos) break;
    out += root_name;
    pos = next + marker.size();
  }
  return out;
}

// Expects the words after the program name, the last being the one under the cursor, possibly
// empty. For {"completion", "z"} the only positional is completion, its words are bash, zsh and
// fish, and the prefix z leaves zsh.
std::vector<std::string> CompletionCandidates(const std::vector<std::string>& words) {
  const std::string current = words.empty() ? "" : words.back();
  std::vector<std::string> pool;
  std::vector<std::string> positional;
  // Written as i + 1 < size because size() - 1 would wrap around on an empty list. The word still
  // being typed is left out.
  for (std::size_t i = 0; i + 1 < words.size(); ++i) {
    if (!words[i].empty() && words[i][0] != '-') positional.push_back(words[i]);
  }
  const std::string previous = words.size() >= 2 ? words[words.size() - 2] : "";
  const auto own_flags = [&]() -> const FlagCase* {
    // Static because the lambda returns a pointer into this vector, which must outlive the call;
    // it is built on first use.
    static const std::vector<FlagCase> cases = FlagCases();
    if (positional.empty()) return nullptr;
    for (const auto& c : cases) {
      for (const auto& t : c.typed) {
        if (t == positional[0]) return &c;
      }
    }
    return nullptr;
  }();
  const auto values_of = [&]() -> const std::vector<std::string>* {
    if (own_flags == nullptr) return nullptr;
    for (const auto& [flag, values] : own_flags->values) {
      if (flag == previous) return &values;
    }
    return nullptr;
  }();
  // Checked before the dash, so right after a flag with fixed values those values are the pool
  // whatever the current word starts with.
  if (values_of != nullptr) {
    pool = *values_of;
  } else if (!current.empty() && current[0] == '-') {
    pool = Words({std::begin(kFlags), std::end(kFlags)});
    if (positional.empty()) pool.insert(pool.end(), std::begin(kRootFlags), std::end(kRootFlags));
    if (own_flags != nullptr) pool.insert(pool.begin(), own_flags->flags.begin(), own_flags->flags.end());
  } else if (positional.empty()) {
    pool = VisibleNames();
  } else if (positional.size() == 1) {
    // Only the first argument has words to offer; from the second on the pool stays empty and so
    // does the result.
    for (const auto& c : ArgCases()) {
      for (const auto& t : c.typed) {
        if (t == positional[0]) pool = c.words;
      }
    }
  }
  std::vector<std::string> out;
  for (const auto& p : pool) {
    // An empty current word matches everything, and a candidate shorter than the current word
    // never matches.
    if (p.compare(0, current.size(), current) == 0) out.push_back(p);
  }
  return out;
}

// The script is one if/elif chain: flags, values of a flag, command names, first argument. compgen
// filters the chosen words by prefix, and -o default falls back to file names when nothing
// matches.
std::string BashCompletion() {
  std::string s =
      "# bash completion for melko\n"
      "_melko()\n"
      "{\n"
      "    local cur=\"${COMP_WORDS[COMP_CWORD]}\"\n"
      "    local -a args=()\n"
      "    local i\n"
      "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
      "        case \"${COMP_WORDS[i]}\" in\n"
      "            -*) ;;\n"
      "            *) args+=(\"${COMP_WORDS[i]}\") ;;\n"
      "        esac\n"
      "    done\n"
      "    local words=\"\"\n"
      "    local prev=\"${COMP_WORDS[COMP_CWORD-1]}\"\n"
      "    if [[ \"$cur\" == -* ]]; then\n"
      "        words=\"" +
      Join(Words({std::begin(kFlags), std::end(kFlags)})) +
      "\"\n"
      "        case \"${args[0]:-}\" in\n"
      "            \"\") words=\"$words " +
      Join(Words({std::begin(kRootFlags), std::end(kRootFlags)})) + "\" ;;\n";
  // $words is expanded when the script runs, so a command's own flags end up in front of the
  // general ones.
  for (const auto& c : FlagCases())
    s += "            " + Pattern(c.typed) + ") words=\"" + Join(c.flags) + " $words\" ;;\n";
  s += "        esac\n";
  // These branches have to precede the argument counts: after a command and its flag args holds
  // one word, and the count of one would catch the line first.
  for (const auto& c : FlagCases()) {
    for (const auto& [flag, values] : c.values) {
      s += "    elif [[ \"$prev\" == " + flag + " ]] && [[ \"${args[0]:-}\" == @(" + Pattern(c.typed) +
           ") ]]; then\n"
           "        words=\"" +
           Join(values) + "\"\n";
    }
  }
  s += "    elif (( ${#args[@]} == 0 )); then\n"
       "        words=\"" +
       Join(VisibleNames()) +
       "\"\n"
       "    elif (( ${#args[@]} == 1 )); then\n"
       "        case \"${args[0]}\" in\n";
  // The completion row, for example, becomes: completion) words="bash zsh fish" ;;
  for (const auto& c : ArgCases()) {
    std::string pattern;
    for (const auto& t : c.typed) pattern += (pattern.empty() ? "" : "|") + t;
    s += "            " + pattern + ") words=\"" + Join(c.words) + "\" ;;\n";
  }
  s += "        esac\n"
       "    fi\n"
       "    COMPREPLY=($(compgen -W \"$words\" -- \"$cur\"))\n"
       "}\n"
       "complete -o default -F _melko melko\n";
  return s;
}

std::string ZshCompletion() {
  std::string s =
      "#compdef melko\n"
      "# zsh completion for melko\n"
      "_melko() {\n"
      "  local -a commands\n"
      "  commands=(\n";
  // _describe splits each item at the first unescaped colon, so colons in the help text get a
  // backslash: name x with help "a: b" gives 'x:a\: b'.
  auto describe = [](std::string_view name, std::string_view help) {
    std::string item(name);
    item += ':';
    for (char c : help) item += c == ':' ? std::string("\\:") : std::string(1, c);
    return "    " + ShellQuoteSingle(item) + "\n";
  };
  for (const auto& entry : CommandTable()) {
    if (!entry.hidden) s += describe(entry.name(), entry.short_help);
  }
  s += describe("help", "Help about any command");
  s += "  )\n"
       "  local -a args\n"
       "  local w\n"
       "  for w in \"${(@)words[2,CURRENT-1]}\"; do\n"
       "    [[ $w == -* ]] || args+=(\"$w\")\n"
       "  done\n"
       "  if [[ $words[CURRENT] == -* ]]; then\n"
       "    case $args[1] in\n"
       "      '') compadd -- " +
       Join(Words({std::begin(kRootFlags), std::end(kRootFlags)})) + " ;;\n";
  for (const auto& c : FlagCases()) s += "      " + Pattern(c.typed) + ") compadd -- " + Join(c.flags) + " ;;\n";
  // Placed after the esac so that the general flags are added whichever arm matched, on top of the
  // command's own.
  s += "    esac\n"
       "    compadd -- " +
       Join(Words({std::begin(kFlags), std::end(kFlags)})) + "\n";
  for (const auto& c : FlagCases()) {
    for (const auto& [flag, values] : c.values) {
      s += "  elif [[ $words[CURRENT-1] == " + flag + " && $args[1] == (" + Pattern(c.typed) +
           ") ]]; then\n"
           "    compadd -- " +
           Join(values) + "\n";
    }
  }
  s += "  elif (( ${#args} == 0 )); then\n"
       "    _describe -t commands 'melko command' commands\n"
       "  elif (( ${#args} == 1 )); then\n"
       "    case $args[1] in\n";
  // No prefix filter is written, as compadd matches the candidates against the typed word itself.
  for (const auto& c : ArgCases()) {
    std::string pattern;
    for (const auto& t : c.typed) pattern += (pattern.empty() ? "" : "|") + t;
    s += "      " + pattern + ") compadd -- " + Join(c.words) + " ;;\n";
  }
  // Autoloaded from fpath, the file's body runs as _melko itself, so the first completion must
  // call the function just defined. When the file is sourced there is nothing to complete yet, and
  // compdef registers the function.
  s += "    esac\n"
       "  fi\n"
       "}\n"
       "if [[ \"${funcstack[1]}\" == \"_melko\" ]]; then\n"
       "  _melko \"$@\"\n"
       "else\n"
       "  compdef _melko melko\n"
       "fi\n";
  return s;
}

std::string FishCompletion() {
  std::string s =
      "# fish completion for melko\n"
      "complete -c melko -f\n"
      "complete -c melko -s h -l help -d 'help for melko'\n"
      "complete -c melko -s v -l verbose -d 'enable verbose logging'\n"
      "complete -c melko -n __fish_use_subcommand -s V -l version -d 'version for melko'\n";
  // Inside single quotes fish reads a backslash before a quote or another backslash as an escape,
  // so both are escaped: it's becomes 'it\'s'. ShellQuoteSingle leaves backslashes alone and would
  // not do here.
  auto fish_quote = [](std::string_view text) {
    std::string out = "'";
    for (char c : text) {
      if (c == '\'' || c == '\\') out += '\\';
      out += c;
    }
    return out + "'";
  };
  for (const auto& entry : CommandTable()) {
    if (entry.hidden) continue;
    s += "complete -c melko -n __fish_use_subcommand -a " + std::string(entry.name()) + " -d " +
         fish_quote(entry.short_help) + "\n";
  }
  s += "complete -c melko -n __fish_use_subcommand -a help -d " + fish_quote("Help about any command") + "\n";
  // The words travel as one quoted argument, which fish splits into separate candidates itself.
  for (const auto& c : ArgCases()) {
    s += "complete -c melko -n '__fish_seen_subcommand_from " + Join(c.typed) + "' -a " + fish_quote(Join(c.words)) +
         "\n";
  }
  // Walks the table again instead of using FlagCases, which drops the value_name and help needed
  // here; the alias test is the same.
  for (const auto& entry : CommandTable()) {
    std::vector<std::string> typed{std::string(entry.name())};
    for (auto a : entry.aliases) {
      if (Find(a) == &entry) typed.emplace_back(a);
    }
    for (const auto& f : entry.flags) {
      s += "complete -c melko -n '__fish_seen_subcommand_from " + Join(typed) + "' -l " + std::string(f.name);
      // -x: a value is needed, and it is never a file name.
      if (!f.value_name.empty()) s += " -x";
      if (!f.values.empty()) s += " -a " + fish_quote(Join(Words(f.values)));
      // Cuts the description at the first colon or line break, so "Output style: a or b" shows as
      // "Output style"; without either the whole help is used.
      s += " -d " + fish_quote(f.help.substr(0, f.help.find_first_of(":\n"))) + "\n";
    }
  }
  return s;
}

CommandEntry CompletionCommand() {
  // Static because long_help in the row is only a view; a local string would be gone once the row
  // is returned.
  static const std::string long_help = CompletionLongHelp("melko");
  return {
      .use = "completion [bash|zsh|fish|powershell]",
      .aliases = {},
      .short_help = "Generate completion script",
      .long_help = long_help,
      .rule = ArgRule::OneShell,
      .kind = Kind::Silent,
      .handler = [](const Invocation& in) -> Status {
        // Read without a size test, relying on the OneShell rule having been checked before the
        // handler runs.
        const std::string& shell = in.args[0];
        if (shell == "bash") in.out << BashCompletion();
        if (shell == "zsh") in.out << ZshCompletion();
        if (shell == "fish") in.out << FishCompletion();
        in.out.flush();
        return {};
      },
      .arg_words = {"bash", "zsh", "fish"},
  };
}

}  // namespace melko::cmd
