// Names come from anyone (an episode's or a playlist's author, a device's owner): whatever they
// hold, the lines for terminals and bars carry no control or bidi character and stay one line,
// while the status JSON keeps the names as the service sent them, escaped by JSON.
#include <nlohmann/json.hpp>

#include "status_fixture.hpp"

namespace melko::status_test {
namespace {

// ESC and BEL (a colour change, a bell), NUL, the C1 introducer U+009B, a line break, and the
// bidi override and isolates.
const std::string kHostile = std::string(
                                 "A\x1b[31mB\x07"
                                 "C") +
                             std::string(1, '\0') + "D\u009b2JE line1\r\nline2 \u202eevil\u2066x\u2069";

// The bytes no line for a terminal may hold.
std::string UnsafeIn(const std::string& text) {
  std::string found;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c < 0x20 && c != '\n') || c == 0x7f) found += "control " + std::to_string(c) + "; ";
    if (c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xa0) found += "C1; ";
    if (c == 0xe2 && i + 2 < text.size()) {
      const std::string three = text.substr(i, 3);
      if (three == "\u202e" || three == "\u2066" || three == "\u2069") found += "bidi; ";
    }
  }
  return found;
}

nlohmann::json HostileState(const char* fixture) {
  auto state = FixtureJson(fixture);
  state["item"]["name"] = kHostile;
  state["item"]["artists"][0]["name"] = kHostile;
  state["item"]["album"]["name"] = kHostile;
  if (state.contains("device")) state["device"]["name"] = kHostile;
  return state;
}

TEST(OutsideNames, EveryLineForATerminalOrABarIsSafeAndOneLine) {
  struct Case {
    std::vector<std::string> args;
    const char* path;
    const char* fixture;
  };
  const Case cases[] = {
      {{"nowplaying"}, "me/player/currently-playing", "currently_playing.json"},
      {{"nowplaying", "--format", "{title} {artist} {artists} {album} {device}"},
       "me/player",
       "playback_state_track.json"},
      {{"status", "--format", "waybar"}, "me/player", "playback_state_track.json"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    EmulatedAccount account;
    ASSERT_TRUE(account.emu().Apply(Playing()).ok());
    ServeOnce(account, c.path, HostileState(c.fixture).dump());
    const auto run = account.RunMelko(c.args);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    ASSERT_FALSE(run.out.empty());
    EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << "one line: " << run.out;
    EXPECT_EQ(UnsafeIn(run.out), "") << run.out;
    EXPECT_NE(run.out.find("line1"), std::string::npos) << "the rest of the name stays: " << run.out;
    EXPECT_NE(run.out.find("evil"), std::string::npos) << run.out;
  }

  // The waybar tooltip breaks lines between its fields only.
  EmulatedAccount account;
  ASSERT_TRUE(account.emu().Apply(Playing()).ok());
  ServeOnce(account, "me/player", HostileState("playback_state_track.json").dump());
  const auto bar = account.RunMelko({"status", "--format", "waybar"});
  const auto tooltip = nlohmann::json::parse(bar.out).at("tooltip").get<std::string>();
  EXPECT_EQ(std::count(tooltip.begin(), tooltip.end(), '\n'), 3) << tooltip;
  EXPECT_EQ(UnsafeIn(tooltip), "") << tooltip;
}

TEST(OutsideNames, TheStatusJsonKeepsTheNamesEscaped) {
  EmulatedAccount account;
  ASSERT_TRUE(account.emu().Apply(Playing()).ok());
  ServeOnce(account, "me/player", HostileState("playback_state_track.json").dump());
  const auto run = account.RunMelko({"status"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  const auto json = nlohmann::json::parse(run.out);
  EXPECT_EQ(json["item"]["name"], kHostile);
  EXPECT_EQ(json["device"]["name"], kHostile);
  for (char c : run.out) {
    const auto b = static_cast<unsigned char>(c);
    EXPECT_FALSE(b < 0x20 && b != '\n') << "a raw control byte " << int(b);
  }
}

// The other lines made of names: the queue (a track's and an episode's), the user's playlists,
// and the follow mode's line.
TEST(OutsideNames, TheQueueThePlaylistListAndTheFollowModeAreSafeToo) {
  struct Case {
    std::string what;
    std::vector<std::string> args;
    std::size_t lines;
  };
  const Case cases[] = {
      {"queue", {"queue"}, 3},
      {"playlist list", {"playlist", "list"}, 1},
      {"follow mode", {"nowplaying", "--follow"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EmulatedAccount account;
    auto world = Playing();
    if (c.what == "playlist list") world.playlists = {{.name = kHostile, .tracks = 2}};
    ASSERT_TRUE(account.emu().Apply(world).ok());
    if (c.what == "queue") {
      auto queue = FixtureJson("queue.json");
      queue["currently_playing"]["name"] = kHostile;
      for (auto& item : queue["queue"]) item["name"] = kHostile;
      ServeOnce(account, "me/player/queue", queue.dump());
    }
    if (c.what == "follow mode") ServeOnce(account, "me/player", HostileState("playback_state_track.json").dump());
    auto env = account.MelkoEnv();
    env["MELKO"] = MELKO_BINARY;
    std::string command = "\"$MELKO\"";
    for (const auto& a : c.args) command += " " + a;
    if (c.what == "follow mode") command = "timeout 20 " + command + " | head -n 1";
    const auto run = testing::RunProcess({"bash", "-c", command}, env);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(static_cast<std::size_t>(std::count(run.out.begin(), run.out.end(), '\n')), c.lines) << run.out;
    // The playlist list puts a tab between the name and the link; the name holds none.
    std::string text = run.out;
    if (c.what == "playlist list") text = text.substr(0, text.find('\t')) + "\n";
    EXPECT_EQ(UnsafeIn(text), "") << run.out;
    EXPECT_NE(run.out.find("line1"), std::string::npos) << "the rest of the name stays: " << run.out;
    EXPECT_NE(run.out.find("evil"), std::string::npos) << run.out;
  }
}

}  // namespace
}  // namespace melko::status_test
