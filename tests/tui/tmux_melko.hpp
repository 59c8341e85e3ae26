// The built melko in a tmux session of its own against the emulator, and what its screen shows.
#pragma once

#include <map>
#include <string>

#include "support/tmux_session.hpp"

namespace melko::tui_testing {

// `melko <args>` between two marker lines, with exactly `env` (plus a UTF-8 locale and `term`);
// its standard error goes to `err_file` ("": discarded). The exit status follows "AFTER-MARK".
inline std::string MelkoCommand(const std::map<std::string, std::string>& env, const std::string& args,
                                const std::string& err_file = "", const std::string& term = "tmux-256color") {
  std::string vars;
  for (const auto& [k, v] : env) vars += " " + testing::ShellQuote(k + "=" + v);
  const std::string err = err_file.empty() ? "/dev/null" : testing::ShellQuote(err_file);
  return "printf 'BEFORE-MARK\\n'; env -i" + vars + " TERM=" + term + " LANG=C.UTF-8 LC_ALL=C.UTF-8 " +
         testing::ShellQuote(MELKO_BINARY) + " " + args + " 2>" + err + "; printf 'AFTER-MARK %s\\n' $?; sleep 600";
}

class TmuxMelko : public testing::TmuxSession {
 public:
  TmuxMelko(const std::map<std::string, std::string>& env, const std::string& args, int width = 100, int height = 30,
            const std::string& err_file = "", const std::string& term = "tmux-256color")
      : testing::TmuxSession("melko-tui-test", MelkoCommand(env, args, err_file, term), width, height) {}
};

// A whole frame is on screen: the bottom border sits on the second-to-last line.
inline bool FrameComplete(const std::string& screen, int height = 30) {
  const auto lines = testing::Lines(screen);
  return static_cast<int>(lines.size()) >= height - 1 &&
         lines[static_cast<std::size_t>(height - 2)].rfind("  ╚", 0) == 0;
}

// The row under the cursor: the line with the selection bar inside the frame.
inline std::string SelectedTitle(const std::string& screen) {
  for (const std::string& line : testing::Lines(screen)) {
    const std::size_t bar = line.find("║│ ");
    if (bar == std::string::npos) continue;
    std::string rest = line.substr(bar + std::string("║│ ").size());
    if (rest.rfind("♪ ", 0) == 0) rest = rest.substr(std::string("♪ ").size());
    return rest.substr(0, rest.find("  "));
  }
  return "";
}

inline bool Has(const std::string& screen, const std::string& text) { return screen.find(text) != std::string::npos; }

// `title` is on screen and nothing is being opened: the title of a list going back reads
// "Mixtape · 0 tracks · opening MELKO…" until the list it goes back to has come.
inline bool Settled(const std::string& screen, const std::string& title) {
  return Has(screen, title) && !Has(screen, "· opening ");
}

}  // namespace melko::tui_testing
