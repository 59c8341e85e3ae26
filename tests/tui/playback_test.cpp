// The playback poller: what it publishes, the context names it looks up, and the poller's own loop.
#include "tui/playback.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tui/tui_fixture.hpp"

namespace melko::tui_testing {
namespace {

// Expected names and ids are taken from this catalogue while the poller gets its own from the
// emulator, so the comparisons below hold only as long as both serve the same data. Tests pick
// entries by fixed index, so the catalogue needs at least three albums, four tracks and five
// artists.
const emulator::Catalogue& Cat() { return emulator::Catalogue::Standard(); }

// Googletest builds a new fixture for each test, so no account or board state passes from one test
// to the next. Within a test, Play can be called again to change what the emulator reports, while
// a poller made by the test keeps what it remembers.
class TuiPlayback : public ::testing::Test {
 protected:
  // Plays `context_uri` (or a bare track list when empty) and returns the id of the one playlist set up.
  std::string Play(const std::string& context_uri, bool playing = true) {
    emulator::WorldSetup s = OneDevice();
    s.clear_playlists = true;
    s.playlists = {{.name = "Road Trip", .tracks = 5}};
    s.saved_tracks = 5;  // what the collection context plays
    emulator::PlaybackSetup p;
    p.context_uri = context_uri;
    // Without a context the emulator still needs something to play, so a single track is named
    // directly.
    if (context_uri.empty()) p.uris = {"spotify:track:" + Cat().tracks()[3].id};
    p.is_playing = playing;
    p.progress_ms = 1000;
    s.playback = p;
    auto ids = account.emu().Apply(s);
    EXPECT_TRUE(ids.ok()) << (ids.ok() ? "" : ids.error().message());
    // Drops whatever is logged so far, so that the first entry of Calls() afterwards is the
    // poller's own first request.
    account.ClearRequests();
    // A function that returns a value cannot use ASSERT_, so a failed setup is recorded by the
    // EXPECT_ above, and the empty string avoids reading ids that are not there.
    return ids.ok() ? ids->playlist_ids[0] : "";
  }

  TuiAccount account;
  tui::PlaybackBoard board;
};

TEST_F(TuiPlayback, PublishesThePlayingRecordWithItsContextName) {
  const auto& album = Cat().albums()[2];
  const auto& artist = Cat().artists()[4];
  struct Case {
    std::string uri;
    std::string name;     // published context name
    std::string request;  // the lookup, "" for none
    std::string query;    // its query
  };
  // "setup:playlist:0" stands for the first playlist of the setup. Its id is known only once the
  // setup is applied, which is why that request is compared by its beginning alone. The last two
  // cases must succeed with an empty name and without a lookup.
  const std::vector<Case> cases = {
      {"spotify:album:" + album.id, album.name, "GET /albums/" + album.id, ""},
      {"spotify:artist:" + artist.id, artist.name, "GET /artists/" + artist.id, ""},
      {"setup:playlist:0", "Road Trip", "GET /playlists/", "?fields=name"},  // the name only
      {"spotify:user:ada:collection", "", "", ""},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    Play(c.uri);
    // A new poller for each case starts with no remembered name, so the lookup must happen again.
    // The board is shared by the cases: the collection case follows "Road Trip" and would fail if
    // the old name were left standing.
    tui::PlaybackPoller poller(account.ctx(), account.commands(), board);
    ASSERT_TRUE(poller.PollOnce().ok());
    const auto snapshot = board.Read();
    ASSERT_NE(snapshot.playing, nullptr);
    EXPECT_TRUE(snapshot.playing->is_playing);
    EXPECT_EQ(snapshot.context, c.name);
    auto calls = account.Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0], "GET /me/player?additional_types=episode");
    if (c.request.empty()) {
      EXPECT_EQ(calls.size(), 1u) << ::testing::PrintToString(calls);
    } else {
      ASSERT_EQ(calls.size(), 2u);
      EXPECT_EQ(calls[1].rfind(c.request, 0), 0u) << calls[1];
      // Cuts the call from its "?" on. "GET /playlists/<id>?fields=name" gives "?fields=name"; a
      // call without a query is cut at its full length, which gives the empty string the album and
      // artist cases expect.
      EXPECT_EQ(calls[1].substr(calls[1].find('?') == std::string::npos ? calls[1].size() : calls[1].find('?')),
                c.query);
    }
    // The name is asked for once per context, not with every poll.
    account.ClearRequests();
    ASSERT_TRUE(poller.PollOnce().ok());
    EXPECT_EQ(account.Calls(), (std::vector<std::string>{"GET /me/player?additional_types=episode"}));
    EXPECT_EQ(board.Read().context, c.name);
  }
}

TEST_F(TuiPlayback, PublishesWhatIsLoadedPausedOrNotAndKeepsItOnAFailure) {
  const auto& album = Cat().albums()[2];
  Play("spotify:album:" + album.id);
  tui::PlaybackPoller poller(account.ctx(), account.commands(), board);
  ASSERT_TRUE(poller.PollOnce().ok());
  ASSERT_NE(board.Read().playing, nullptr);

  // Paused reads as paused.
  Play("spotify:album:" + album.id, /*playing=*/false);
  // The same poller goes through every state of this test, so each check also shows that the
  // previous state was replaced.
  ASSERT_TRUE(poller.PollOnce().ok());
  ASSERT_NE(board.Read().playing, nullptr);
  EXPECT_FALSE(board.Read().playing->is_playing);
  EXPECT_EQ(board.Read().context, album.name);

  // A failed request publishes nothing and is reported, so that the poller can back off.
  const auto seen = board.Read();
  account.emu().AddFault("GET", "/v1/me/player", emulator::Fault::ServerError(503));
  EXPECT_FALSE(poller.PollOnce().ok());
  // The serial tells a board left alone from one that was given equal content again, which
  // comparing the fields could not.
  EXPECT_EQ(board.Read().serial, seen.serial);

  // Nothing loaded: nothing shown.
  emulator::WorldSetup stop;
  stop.clear_playback = true;
  ASSERT_TRUE(account.emu().Apply(stop).ok());
  // Having nothing loaded is a successful poll with a null record, unlike the failed request
  // above, which leaves the old record in place.
  ASSERT_TRUE(poller.PollOnce().ok());
  EXPECT_EQ(board.Read().playing, nullptr);
}

TEST_F(TuiPlayback, AFailedContextLookupPublishesAnEmptyNameAndAsksAgain) {
  const auto& album = Cat().albums()[2];
  Play("spotify:album:" + album.id);
  // The fault hits the first lookup only. That poll still succeeds, since the player request
  // itself was answered, and the empty name must not be remembered as the answer for this context,
  // or the second poll would not ask again.
  account.emu().AddFault("GET", "/v1/albums/*", emulator::Fault::ServerError(500));
  tui::PlaybackPoller poller(account.ctx(), account.commands(), board);
  ASSERT_TRUE(poller.PollOnce().ok());
  ASSERT_NE(board.Read().playing, nullptr);
  EXPECT_EQ(board.Read().context, "");
  ASSERT_TRUE(poller.PollOnce().ok());
  EXPECT_EQ(board.Read().context, album.name);
}

TEST(TuiPlaybackClock, ThePositionMovesByTheLocalClockWhilePlaying) {
  tui::PlaybackBoard::Snapshot s;
  auto state = std::make_shared<spotify::PlaybackState>();
  spotify::Track track;
  track.duration_ms = 10000;
  state->item = track;
  state->progress_ms = 4000;
  state->is_playing = true;
  s.playing = state;
  // A fixed time point in place of the real clock makes the results exact: 4000 ms plus 2500 ms is
  // 6500, and 4000 plus 60000 would be 64000 but is held at the track's 10000.
  s.fetched = std::chrono::steady_clock::time_point(std::chrono::seconds(100));
  EXPECT_EQ(tui::PositionAt(s, s.fetched + std::chrono::milliseconds(2500)), 6500);
  EXPECT_EQ(tui::PositionAt(s, s.fetched + std::chrono::seconds(60)), 10000) << "never past the end";
  // The snapshot points to this same object, so the change shows in it without being assigned
  // again.
  state->is_playing = false;
  EXPECT_EQ(tui::PositionAt(s, s.fetched + std::chrono::seconds(3)), 4000) << "paused stands still";
}

TEST_F(TuiPlayback, ContextNames) {
  struct Case {
    std::optional<std::string> uri;  // nullopt: no context at all
    std::string type;
    bool fails;
  };
  // An error and an empty name are different results. No context, an empty URI and a URI without
  // an id part fail with "NO URI"; a show and the collection are well formed but have no name to
  // look up, so they succeed with "". None of the five may send a request.
  const Case cases[] = {{std::nullopt, "", true},
                        {"", "album", true},
                        {"spotify:album", "album", true},
                        {"spotify:show:x", "show", false},
                        {"spotify:user:ada:collection", "collection", false}};
  for (const Case& c : cases) {
    spotify::CurrentlyPlaying record;
    if (c.uri) record.context = spotify::PlaybackContext{.type = c.type, .uri = *c.uri};
    account.ClearRequests();
    auto name = tui::getContext(account.ctx(), account.commands(), record);
    EXPECT_EQ(!name.ok(), c.fails) << c.uri.value_or("(none)");
    if (name.ok()) {
      EXPECT_EQ(*name, "");
    } else {
      EXPECT_EQ(name.error().message(), "NO URI");
    }
    EXPECT_TRUE(account.Calls().empty());
  }
}

TEST_F(TuiPlayback, ThePollerRunsUntilShutDown) {
  const auto& album = Cat().albums()[2];
  Play("spotify:album:" + album.id);
  // The model's runtime brings its own board and its own running poller, so the fixture's board
  // stays unused here.
  auto model = tui::InitMain(account.ctx(), account.commands(), "other",
                             tui::InitOptions{.clipboard = account.clipboard().Writer()});
  ASSERT_TRUE(model.ok());
  // Waits for the first publication without a deadline a slow machine could miss.
  for (int i = 0; i < 6000 && model->runtime->board->Read().playing == nullptr; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The loop also ends after 6000 waits of 10 ms, about a minute, so this check is what tells a
  // publication from a timeout.
  EXPECT_NE(model->runtime->board->Read().playing, nullptr);
  EXPECT_EQ(model->runtime->board->Read().context, album.name);
  model->runtime->Shutdown();
  // Counted once Shutdown has returned, so requests sent before that belong to the baseline. The
  // second call shows that shutting down twice is allowed.
  const auto after = account.Calls().size();
  model->runtime->Shutdown();
  EXPECT_EQ(account.Calls().size(), after) << "nothing polls after the shutdown";
}

TEST_F(TuiPlayback, APlayingEpisodeShowsWithItsShowAndAnOlderPlaylistFormHasItsName) {
  // The episode, as the emulator plays it: the poller asks for episodes and the line shows it.
  emulator::WorldSetup s = OneDevice();
  emulator::PlaybackSetup p;
  p.uris = {"spotify:episode:512ojhOuo1ktJprKbVcKyQ"};
  p.progress_ms = 90000;
  s.playback = p;
  ASSERT_TRUE(account.emu().Apply(s).ok());
  tui::PlaybackPoller poller(account.ctx(), account.commands(), board);
  ASSERT_TRUE(poller.PollOnce().ok());
  ASSERT_NE(board.Read().playing, nullptr);
  term::ProgressBar bar;
  bar.show_percentage = false;
  // Parsing the line into a one-row grid leaves the plain text without its styling. The grid is
  // 200 cells wide, more than the 120 the line may take, so the grid itself cuts nothing off.
  const std::string line = term::Grid::Parse(tui::NowPlayingLine(board.Read(), 90000, bar, 120), 200, 1).Line(0);
  EXPECT_EQ(line.rfind("▶ Episode 512ojh by A show ", 0), 0u) << line;
  EXPECT_NE(line.find(" 1m30s/30m0s"), std::string::npos) << line;

  // A playlist named spotify:user:<owner>:playlist:<id> is still looked up by its id.
  emulator::WorldSetup legacy = OneDevice();
  legacy.clear_playlists = true;
  legacy.playlists = {{.name = "Road Trip", .tracks = 5}};
  legacy.playback = emulator::PlaybackSetup{.context_uri = "setup:playlist:0", .legacy_context = true};
  auto ids = account.emu().Apply(legacy);
  ASSERT_TRUE(ids.ok());
  // Makes sure the emulator really reports the older form; otherwise the name check below would
  // pass without testing it.
  ASSERT_EQ(account.emu().Player().context_uri.rfind("spotify:user:", 0), 0u);
  ASSERT_TRUE(poller.PollOnce().ok());
  EXPECT_EQ(board.Read().context, "Road Trip");
}

TEST(TuiNowPlaying, TheLineFitsTheWidthTheBarGivingWayFirst) {
  tui::PlaybackBoard::Snapshot s;
  auto state = std::make_shared<spotify::PlaybackState>();
  spotify::Track track;
  track.name = "Song";
  // Chosen with the position 61500 to show rounding to the nearest second: 200.4 s reads 3m20s,
  // and 61.5 s reads 1m2s, not 1m1s.
  track.duration_ms = 200400;
  track.artists = std::vector<spotify::SimplifiedArtist>{{.name = "Ada"}, {.name = "Bo"}};
  state->item = track;
  state->is_playing = true;
  state->shuffle_state = true;
  state->repeat_state = "context";
  state->device = spotify::Device{.volume_percent = 40};
  s.playing = state;
  s.context = "Road Trip";
  term::ProgressBar bar;
  bar.show_percentage = false;
  auto plain = [](const std::string& line) { return term::Grid::Parse(line, 200, 1).Line(0); };
  const std::string wide = plain(tui::NowPlayingLine(s, 61500, bar, 120));
  // The space right after "Ada" matters: only the first of the two artists is named.
  EXPECT_EQ(wide.rfind("▶ Song by Ada ", 0), 0u) << wide;
  EXPECT_NE(wide.find(" 1m2s/3m20s · vol 40% · shuffle · repeat context · Road Trip"), std::string::npos) << wide;
  // Widths are measured in cells, not bytes, because symbols such as "▶" and "·" take several
  // bytes each.
  EXPECT_LE(term::StringWidth(wide), 120);
  // At 76 cells the bar is shorter and everything else still fits.
  const std::string narrow = plain(tui::NowPlayingLine(s, 61500, bar, 76));
  EXPECT_LE(term::StringWidth(narrow), 76) << narrow;
  EXPECT_NE(narrow.find("Song by Ada"), std::string::npos) << narrow;
  EXPECT_NE(narrow.find("1m2s/3m20s"), std::string::npos) << narrow;
  EXPECT_NE(narrow.find("█"), std::string::npos) << narrow;
  // Very narrow: the text is cut last, the time stays.
  const std::string tiny = plain(tui::NowPlayingLine(s, 61500, bar, 20));
  EXPECT_LE(term::StringWidth(tiny), 20) << tiny;
  EXPECT_NE(tiny.find("1m2s/3m20s"), std::string::npos) << tiny;

  state->is_playing = false;
  EXPECT_EQ(plain(tui::NowPlayingLine(s, 0, bar, 120)).rfind("⏸ Paused: Song", 0), 0u);
  s.playing = nullptr;
  // Compared without the grid, so this text must come back with no styling or padding at all.
  EXPECT_EQ(tui::NowPlayingLine(s, 0, bar, 120), "Nothing playing");
}

}  // namespace
}  // namespace melko::tui_testing
