// interface.yml end to end: a binding and a colour of the user's take effect, and each kind of mistake
// stops melko before its screen, naming the file and the line, with status 2.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support/emulated_account.hpp"
#include "tui/tmux_melko.hpp"
#include "tui/tui_fixture.hpp"

namespace melko::tui_testing {
namespace {

using testing::HaveTmux;

// Starts melko in tmux with a settings file already in place and judges it by its screen, its
// error output and the requests the emulator logged. The file must be written before the program
// is launched, and each test sets up the emulated world before that as well. The skip is a macro
// because GTEST_SKIP returns from the function it stands in, so inside a helper it would leave the
// test running.
#define NEED_TMUX() \
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed"

// The stream is a temporary, closed at the end of the statement, so the whole file is on disk
// before melko starts.
void WriteSettings(testing::EmulatedAccount& account, const std::string& yaml) {
  std::ofstream(account.home().MelkoDir() + "/interface.yml") << yaml;
}

// Gives the account a device, a playlist and a running playback, so that the next-track key has
// something to skip.
emulator::WorldSetup Playing() {
  emulator::WorldSetup s = OneDevice();
  s.playlists = {{.name = "Morning", .tracks = 5}};
  emulator::PlaybackSetup p;
  p.context_uri = "setup:playlist:0";
  s.playback = p;
  return s;
}

// Counts only POST requests to the skip endpoint, leaving out whatever else melko asks meanwhile.
int Skips(testing::EmulatedAccount& account) {
  int n = 0;
  for (const auto& r : account.ApiRequests())
    if (r.method == "POST" && r.path == "/v1/me/player/next") ++n;
  return n;
}

TEST(TuiSettings, ABindingAndAColourOfTheUsersTakeEffect) {
  NEED_TMUX();
  testing::EmulatedAccount account;
  ASSERT_TRUE(account.emu().Apply(Playing()).ok());
  WriteSettings(account,
                "keys:\n"
                "  next: N\n"
                "  shuffle: ctrl+s\n"
                "styles:\n"
                "  title: {fg: \"#ff0000\", bg: \"#0000ff\", bold: true}\n");
  TmuxMelko tmux(account.MelkoEnv(), "");
  ASSERT_TRUE(tmux.started());
  std::string screen;
  ASSERT_TRUE(tmux.WaitForText("Morning", &screen)) << screen;
  // The title in the user's colours: bright red on blue in the 16-colour profile, bold.
  const std::string styled = tmux.CaptureStyled();
  const std::size_t title = styled.find("MELKO");
  ASSERT_NE(title, std::string::npos) << styled;
  // Takes what stands before the title on its own line. With the newline at 80 and the title at 95
  // that is 14 characters from 81; with no newline, npos + 1 wraps to 0 and the length comes out
  // as the title's position.
  const std::string before = styled.substr(styled.rfind('\n', title) + 1, title - styled.rfind('\n', title) - 1);
  // Accepts the code alone or among others, split by semicolons, in the normal or the bright
  // variant.
  EXPECT_TRUE(std::regex_search(before, std::regex("\x1b\\[([0-9;]*;)?(91|31)[;m]"))) << before;
  EXPECT_TRUE(std::regex_search(before, std::regex("\x1b\\[([0-9;]*;)?(44|104)[;m]"))) << before;
  // The 1 has to be a whole parameter, so the 1 in 31 or 104 does not pass for bold.
  EXPECT_TRUE(std::regex_search(before, std::regex("\x1b\\[([0-9;]*;)?1[;m]"))) << before;
  account.emu().ClearRequests();
  tmux.Keys("n");  // melko's own key, no longer bound
  // Nothing is expected to happen, so there is no text to wait for and a fixed pause has to do.
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  EXPECT_EQ(Skips(account), 0);
  tmux.Keys("N");
  // Polls for up to about 3 seconds and stops at the first skip, so a quick run does not wait
  // needlessly.
  for (int i = 0; i < 100 && Skips(account) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(Skips(account), 1);
  // The help writes the user's keys.
  tmux.Keys("?");
  ASSERT_TRUE(tmux.WaitForText("next track", &screen)) << screen;
  EXPECT_TRUE(std::regex_search(screen, std::regex("N +next track"))) << screen;
  EXPECT_TRUE(std::regex_search(screen, std::regex("ctrl\\+s +shuffle"))) << screen;
  // The match is case-sensitive, so the line for N does not trip this check for the old key.
  EXPECT_FALSE(std::regex_search(screen, std::regex(" n +next track"))) << screen;
}

TEST(TuiSettings, EachKindOfMistakeStopsMelkoBeforeItsScreenWithTheFileAndTheLine) {
  NEED_TMUX();
  struct Case {
    std::string yaml;
    std::string error;  // after "<file>:"
  };
  const std::vector<Case> cases = {
      {"keys:\n  next: n\n  prevous: b\n", "3: unknown action \"prevous\""},
      {"keys:\n  next: sapce\n", "2: unknown key \"sapce\" for next"},
      {"styles:\n  title:\n    fg: purpleish\n", "3: unknown colour \"purpleish\" for title.fg"},
      {"styles:\n  titel: red\n", "2: unknown element \"titel\""},
      {"keys:\n  next: m\n  shuffle: [z, m]\n", "3: the key \"m\" is bound twice: to shuffle and to next (line 2)"},
      {"keys:\n  next: [n\n", "3:"},  // the YAML itself is broken
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.yaml);
    // A fresh account for each case keeps the settings file, the error file and the request log
    // apart.
    testing::EmulatedAccount account;
    ASSERT_TRUE(account.emu().Apply(Playing()).ok());
    WriteSettings(account, c.yaml);
    const std::string err = account.home().root() + "/err.txt";
    // Cleared before the launch, so the empty log checked at the end covers melko's whole run.
    account.emu().ClearRequests();
    TmuxMelko tmux(account.MelkoEnv(), "", 100, 30, err);
    ASSERT_TRUE(tmux.started());
    std::string screen;
    // The mark appears once melko has ended, followed by its exit status. Waiting for it also
    // means the error file is complete when it is read.
    ASSERT_TRUE(tmux.WaitForText("AFTER-MARK 2", &screen)) << screen;
    EXPECT_FALSE(Has(screen, "MELKO")) << "no screen was drawn: " << screen;
    std::ifstream in(err);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(Has(text, account.home().MelkoDir() + "/interface.yml:" + c.error)) << text;
    EXPECT_TRUE(account.ApiRequests().empty()) << "nothing was asked of the service";
  }
}

}  // namespace
}  // namespace melko::tui_testing
