// What plays is a podcast episode or a local file: every form that shows the current item
// shows it, like and link act on it, and a radio refuses it. The built melko against the emulator.
#include <algorithm>

#include "status_fixture.hpp"

namespace melko::status_test {
namespace {

// Plays an episode or a local file on an emulated account, runs melko commands and checks their
// output, their exit codes and the requests the emulator recorded. PlayingItem starts the item one
// minute in, and CallsWithQuery turns recorded requests into text that can be compared. The tests
// build their own accounts, so requests and library changes do not carry over from one test to
// another; in the like and unlike test one account serves both commands.
constexpr const char* kEpisodeId = "512ojhOuo1ktJprKbVcKyQ";
const std::string kEpisodeUri = std::string("spotify:episode:") + kEpisodeId;
// What the emulator calls that episode and its show.
const std::string kEpisodeName = std::string("Episode ") + std::string(kEpisodeId).substr(0, 6);
constexpr const char* kShowName = "A show";
// Artist, album, title and length in seconds, with plus signs for spaces: the last test expects
// "Kitchen Song - Tape Club" from it.
constexpr const char* kLocalUri = "spotify:local:Tape+Club:Home+Demos:Kitchen+Song:185";

emulator::WorldSetup PlayingItem(const std::string& uri, bool is_playing = true) {
  emulator::WorldSetup s = Playing(is_playing, false);
  s.playback->uris = {uri};
  s.playback->progress_ms = 60000;
  return s;
}

// The Web API requests of `account`, as "METHOD /path?query", the query as it was sent.
std::vector<std::string> CallsWithQuery(const EmulatedAccount& account) {
  std::vector<std::string> calls;
  for (const auto& r : account.ApiRequests()) {
    // Dropping three characters removes "/v1", so /v1/me/library becomes /me/library.
    calls.push_back(r.method + " " + r.path.substr(3) + (r.raw_query.empty() ? "" : "?" + r.raw_query));
  }
  return calls;
}

TEST(EpisodeEndToEnd, EveryFormShowsThePlayingEpisodeWithItsShowForTheArtist) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  const std::string line = "\u25B6 " + kEpisodeName + " - " + kShowName + "\n";
  // Waybar's percentage is 60000 of 1800000 ms, 3.33 cut to 3, which leaves room for the episode
  // to play on a little during the run. Both spellings of the tooltip's line break give a
  // backslash and an n, as JSON needs. The link is expected without a newline at its end.
  const Case cases[] = {
      {{"nowplaying"}, line},
      {{"nowplaying", "--format", "{title}|{artist}|{state}|{duration}"},
       kEpisodeName + "|" + kShowName + "|playing|30:00\n"},
      {{"status", "--format", "waybar"},
       R"({"text":")" + line.substr(0, line.size() - 1) + R"(","tooltip":")" + kEpisodeName + "\\n" + kShowName +
           R"(\nKitchen","class":"playing","percentage":3})" + "\n"},
      {{"link"}, std::string("https://open.spotify.com/episode/") + kEpisodeId},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    // A fresh account per case keeps the request check below to this one command.
    EmulatedAccount account;
    ASSERT_TRUE(account.emu().Apply(PlayingItem(kEpisodeUri)).ok());
    const auto run = account.RunMelko(c.args);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, c.out);
    // The player was asked in a way that describes an episode at all.
    for (const auto& r : account.ApiRequests()) {
      if (r.path.rfind("/v1/me/player", 0) == 0 && r.method == "GET") {
        EXPECT_EQ(r.Param("additional_types"), "episode") << r.path;
      }
    }
  }
}

TEST(EpisodeEndToEnd, TheStatusJsonHoldsTheEpisodeInTheTrackLayout) {
  EmulatedAccount account;
  ASSERT_TRUE(account.emu().Apply(PlayingItem(kEpisodeUri, false)).ok());
  const auto run = account.RunMelko({"status"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // With exceptions off, broken JSON gives a value that is no object, so the next check fails and
  // prints the output.
  const auto status = nlohmann::json::parse(run.out, nullptr, false);
  ASSERT_TRUE(status.is_object()) << run.out;
  const auto& item = status["item"];
  EXPECT_EQ(item["type"], "episode");
  EXPECT_EQ(item["uri"], kEpisodeUri);
  EXPECT_EQ(item["name"], kEpisodeName);
  EXPECT_EQ(item["duration_ms"], 1800000);
  EXPECT_EQ(item["external_urls"]["spotify"], std::string("https://open.spotify.com/episode/") + kEpisodeId);
  ASSERT_EQ(item["artists"].size(), 1u);
  EXPECT_EQ(item["artists"][0]["name"], kShowName);
  EXPECT_FALSE(item["album"]["images"].empty());
  // The episode is paused, so its position can be compared exactly.
  EXPECT_EQ(status["progress_ms"], 60000);
}

TEST(EpisodeEndToEnd, LikeAndUnlikeSaveAndRemoveTheEpisodeThroughTheLibrary) {
  EmulatedAccount account;
  ASSERT_TRUE(account.emu().Apply(PlayingItem(kEpisodeUri)).ok());
  // The colons have to arrive percent-encoded, since the query is compared as it was sent.
  const std::string query = "uris=spotify%3Aepisode%3A" + std::string(kEpisodeId);
  for (const char* verb : {"like", "unlike"}) {
    SCOPED_TRACE(verb);
    // Without this, the list for unlike would also hold the requests of like.
    account.emu().ClearRequests();
    const auto run = account.RunMelko({verb});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, "");
    const auto calls = CallsWithQuery(account);
    const std::string expected =
        std::string(verb) == "like" ? "PUT /me/library?" + query : "DELETE /me/library?" + query;
    ASSERT_FALSE(calls.empty());
    // Just the last request is compared, which leaves the command free to read first what is
    // playing.
    EXPECT_EQ(calls.back(), expected);
    EXPECT_EQ(account.ApiRequests().back().status, 200);
  }
}

TEST(EpisodeEndToEnd, ARadioFromAnEpisodeSaysWhyAndCreatesNothing) {
  EmulatedAccount account;
  emulator::WorldSetup world = PlayingItem(kEpisodeUri);
  world.saved_tracks = 30;  // a radio could have seeded from these
  ASSERT_TRUE(account.emu().Apply(world).ok());
  const auto playlists_before = account.emu().LibraryPlaylistIds();
  const auto run = account.RunMelko({"radio"});
  EXPECT_EQ(run.exit_code, 1);
  // The reason is expected on standard output, although the exit code is 1.
  EXPECT_NE(run.out.find("an episode cannot seed a radio"), std::string::npos) << run.out;
  EXPECT_EQ(account.emu().LibraryPlaylistIds(), playlists_before);
  // A method other than GET would mean the command tried to change something on the account.
  for (const auto& call : account.ApiCalls()) EXPECT_EQ(call.rfind("GET ", 0), 0u) << call;
  EXPECT_FALSE(account.home().dir().Exists("config/melko/radio.json"));
  // The episode plays on, untouched.
  EXPECT_EQ(account.emu().Player().item_uri, kEpisodeUri);
  EXPECT_TRUE(account.emu().Player().is_playing);
}

TEST(EpisodeEndToEnd, ALocalFileShowsItsNamesAndCannotBeLiked) {
  EmulatedAccount account;
  ASSERT_TRUE(account.emu().Apply(PlayingItem(kLocalUri)).ok());
  const auto now = account.RunMelko({"nowplaying"});
  EXPECT_EQ(now.exit_code, 0) << now.err;
  EXPECT_EQ(now.out, "\u25B6 Kitchen Song - Tape Club\n");
  const auto like = account.RunMelko({"like"});
  EXPECT_EQ(like.exit_code, 1);
  EXPECT_NE(like.err.find("local file"), std::string::npos) << like.err;
  // Reading the player is fine, but the refusal has to come before a save is sent.
  for (const auto& call : account.ApiCalls()) EXPECT_NE(call, "PUT /me/library");
}

}  // namespace
}  // namespace melko::status_test
