/*
 * Explains what is wrong with a command line and which words may have been meant. FlagError walks
 * the arguments against lists of known flags and stops at the first mistake, while
 * CommandSuggestions handles a mistyped command word. Both take their near matches from Nearest,
 * and what is known comes from the command table, so a new command or flag needs no change here.
 */
#include "cmd/usage_error.hpp"

#include <algorithm>
#include <cctype>

#include "cmd/root.hpp"
#include "cmd/suggest.hpp"

namespace melko::cmd {
namespace {

struct KnownFlag {
  std::string name;  // "--format", or "-v" for a shorthand
  bool takes_value = false;
};

// Without an entry this gives the root's flags alone. A flag takes a value exactly when its
// value_name is not empty: for status, --format does and --follow does not.
std::vector<KnownFlag> KnownFlags(const CommandEntry* entry, bool with_verbose) {
  std::vector<KnownFlag> flags;
  if (entry != nullptr) {
    for (const auto& f : entry->flags) flags.push_back({"--" + std::string(f.name), !f.value_name.empty()});
  }
  // The root's flags work after a command too.
  for (const char* name : {"--help", "-h", "--version", "-V"}) flags.push_back({name});
  if (with_verbose) {
    flags.push_back({"--verbose"});
    flags.push_back({"-v"});
  }
  return flags;
}

// The result points into `known`, so it holds only while that vector lives unchanged. FlagError
// keeps both lists for its whole walk.
const KnownFlag* Find(const std::vector<KnownFlag>& known, const std::string& name) {
  const auto at = std::find_if(known.begin(), known.end(), [&](const KnownFlag& f) { return f.name == name; });
  return at == known.end() ? nullptr : &*at;
}

// A letter or second dash must follow the first dash, so "-5" and a lone "-" count as ordinary
// words. "--" passes, which is why FlagError tests for it beforehand.
bool LooksLikeFlag(const std::string& word) {
  return word.size() >= 2 && word[0] == '-' &&
         (std::isalpha(static_cast<unsigned char>(word[1])) != 0 || word[1] == '-');
}

}  // namespace

// Names are tried over the whole table before any alias, so an alias never hides a command of the
// same name, wherever the two stand.
const CommandEntry* FindCommand(std::string_view word) {
  for (const auto& entry : CommandTable()) {
    if (entry.name() == word) return &entry;
  }
  // An alias belongs to the first command that claims it and that no command is named after.
  for (const auto& entry : CommandTable()) {
    for (auto a : entry.aliases) {
      if (a == word) return &entry;
    }
  }
  return nullptr;
}

std::optional<UsageError> FlagError(const std::vector<std::string>& args, const CommandEntry* entry,
                                    bool with_verbose) {
  const auto root_flags = KnownFlags(nullptr, with_verbose);
  const auto command_flags = KnownFlags(entry, with_verbose);
  // Before the command word only the root's flags count; a command's own go after it.
  bool after_command = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    // What follows "--" is arguments, even when it starts with a dash.
    if (word == "--") break;
    if (!LooksLikeFlag(word)) {
      after_command = true;
      continue;
    }
    const auto& known = after_command ? command_flags : root_flags;
    if (word.rfind("--", 0) == 0) {
      const auto eq = word.find('=');
      // Without "=", eq is npos and substr returns the whole word.
      const std::string name = word.substr(0, eq);
      const KnownFlag* flag = Find(known, name);
      if (flag == nullptr) {
        // The flag exists but stands too early, as in "--format waybar status", so the message
        // gives its place instead of calling it unknown.
        if (!after_command && entry != nullptr && Find(command_flags, name) != nullptr) {
          return UsageError{name + " is a flag of " + std::string(entry->name()) +
                                ": it goes after the command (melko " + std::string(entry->name()) + " " + name + ")",
                            {}};
        }
        std::vector<std::string> long_names;
        for (const auto& f : known) {
          if (f.name.rfind("--", 0) == 0) long_names.push_back(f.name);
        }
        // The dashes count towards the length Nearest sees, so "--fromat" may be two edits off;
        // "--format" is one swap away.
        return UsageError{"unknown flag: " + name, Nearest(name, long_names)};
      }
      if (eq != std::string::npos) {
        if (!flag->takes_value) return UsageError{name + " takes no value", {}};
        if (eq + 1 == word.size()) return UsageError{"flag needs a value: " + name, {}};
      } else if (flag->takes_value) {
        // A following word that looks like a flag is not taken as the value: "--format --follow"
        // lacks one, while "--format=--follow" passes here.
        if (i + 1 == args.size() || LooksLikeFlag(args[i + 1])) return UsageError{"flag needs a value: " + name, {}};
        ++i;  // its value
      }
      continue;
    }
    // Letters behind one dash are checked one by one, so "-hV" is two known shorthands. None of
    // them takes a value.
    for (std::size_t c = 1; c < word.size(); ++c) {
      const std::string shorthand = std::string("-") + word[c];
      if (Find(known, shorthand) == nullptr) {
        return UsageError{"unknown shorthand flag: '" + std::string(1, word[c]) + "' in " + word, {}};
      }
    }
  }
  return std::nullopt;
}

// Aliases are compared too but reported by their command's name, so a near "t" yields
// "toggleplay". A command reached by both name and alias is listed once. "help" is added by hand
// and kept as it is when FindCommand finds no entry for it.
std::vector<std::string> CommandSuggestions(std::string_view word) {
  std::vector<std::string> words;
  for (const auto& entry : CommandTable()) {
    words.emplace_back(entry.name());
    for (auto a : entry.aliases) words.emplace_back(a);
  }
  words.emplace_back("help");
  std::vector<std::string> names;
  for (const auto& near : Nearest(word, words)) {
    const CommandEntry* entry = FindCommand(near);
    const std::string name = entry != nullptr ? std::string(entry->name()) : near;
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  return names;
}

}  // namespace melko::cmd
