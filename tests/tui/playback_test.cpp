// The playback poller: what it publishes, the context names it looks up, and the poller's own loop.
#include "tui/playback.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tui/tui_fixture.hpp"

namespace melko::tui_testing {
namespace {

const emulator::Catalogue& Cat() { return emulator::Catalogue::Standard(); }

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
    if (context_uri.empty()) p.uris = {"spotify:track:" + Cat().tracks()[3].id};
    p.is_playing = playing;
    p.progress_ms = 1000;
    s.playback = p;
    auto ids = account.emu().Apply(s);
    EXPECT_TRUE(ids.ok()) << (ids.ok() ? "" : ids.error().message());
    account.ClearRequests();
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
  };
  const std::vector<Case> cases = {
      {"spotify:album:" + album.id, album.name, "GET /albums/" + album.id},
      {"spotify:artist:" + artist.id, artist.name, "GET /artists/" + artist.id},
      {"setup:playlist:0", "Road Trip", "GET /playlists/"},
      {"spotify:user:ada:collection", "", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    Play(c.uri);
    tui::PollOnce(account.ctx(), account.commands(), board);
    const auto snapshot = board.Read();
    ASSERT_NE(snapshot.playing, nullptr);
    EXPECT_TRUE(snapshot.playing->is_playing);
    EXPECT_EQ(snapshot.context, c.name);
    const auto calls = account.Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0], "GET /me/player/currently-playing");
    if (c.request.empty()) {
      EXPECT_EQ(calls.size(), 1u) << ::testing::PrintToString(calls);
    } else {
      ASSERT_EQ(calls.size(), 2u);
      EXPECT_EQ(calls[1].rfind(c.request, 0), 0u) << calls[1];
      EXPECT_EQ(calls[1].find('?'), std::string::npos) << "no query parameters";
    }
  }
}

TEST_F(TuiPlayback, PublishesNothingUnlessSomethingPlays) {
  const auto& album = Cat().albums()[2];
  Play("spotify:album:" + album.id);
  tui::PollOnce(account.ctx(), account.commands(), board);
  const auto seen = board.Read();
  ASSERT_NE(seen.playing, nullptr);

  // Paused, stopped, or the request fails: what was published stays.
  Play("spotify:album:" + album.id, /*playing=*/false);
  tui::PollOnce(account.ctx(), account.commands(), board);
  EXPECT_EQ(board.Read().playing, seen.playing);

  emulator::WorldSetup stop;
  stop.clear_playback = true;
  ASSERT_TRUE(account.emu().Apply(stop).ok());
  tui::PollOnce(account.ctx(), account.commands(), board);
  EXPECT_EQ(board.Read().playing, seen.playing);

  Play("spotify:album:" + album.id);
  account.emu().AddFault("GET", "/v1/me/player/currently-playing", emulator::Fault::ServerError(503));
  tui::PollOnce(account.ctx(), account.commands(), board);
  EXPECT_EQ(board.Read().playing, seen.playing);
  EXPECT_EQ(board.Read().context, album.name);
}

TEST_F(TuiPlayback, AFailedContextLookupPublishesAnEmptyName) {
  const auto& album = Cat().albums()[2];
  Play("spotify:album:" + album.id);
  account.emu().AddFault("GET", "/v1/albums/*", emulator::Fault::ServerError(500));
  tui::PollOnce(account.ctx(), account.commands(), board);
  ASSERT_NE(board.Read().playing, nullptr);
  EXPECT_EQ(board.Read().context, "");
}

TEST_F(TuiPlayback, ContextNames) {
  struct Case {
    std::optional<std::string> uri;  // nullopt: no context at all
    std::string type;
    bool fails;
  };
  const Case cases[] = {{std::nullopt, "", true},
                        {"", "album", true},
                        {"spotify:album", "album", true},
                        {"spotify:show:x", "show", false},
                        {"a:b:c", "collection", false}};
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
  auto model = tui::InitMain(account.ctx(), account.commands(), "other",
                             tui::InitOptions{.clipboard = account.clipboard().Writer()});
  ASSERT_TRUE(model.ok());
  // Waits for the first publication without a deadline a slow machine could miss.
  for (int i = 0; i < 6000 && model->runtime->board->Read().playing == nullptr; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_NE(model->runtime->board->Read().playing, nullptr);
  EXPECT_EQ(model->runtime->board->Read().context, album.name);
  model->runtime->Shutdown();
  const auto after = account.Calls().size();
  model->runtime->Shutdown();
  EXPECT_EQ(account.Calls().size(), after) << "nothing polls after the shutdown";
}

TEST(TuiNowPlaying, LineFormat) {
  spotify::CurrentlyPlaying record;
  record.progress_ms = 61500;
  spotify::Track track;
  track.name = "Song";
  track.duration_ms = 200400;
  track.artists = std::vector<spotify::SimplifiedArtist>{{.name = "Ada"}, {.name = "Bo"}};
  record.item = track;
  EXPECT_EQ(tui::NowPlayingLine(record, "BAR", "Road Trip"), "Now playing Song by Ada - BAR 1m2s/3m20s : Road Trip");
  EXPECT_EQ(tui::NowPlayingLine(record, "BAR", ""), "Now playing Song by Ada - BAR 1m2s/3m20s : ");
  EXPECT_DOUBLE_EQ(tui::PlayedFraction(record), 61500.0 / 200400.0);

  track.artists.reset();
  record.item = track;
  EXPECT_EQ(tui::NowPlayingLine(record, "", "x"), "Now playing Song by  -  1m2s/3m20s : x");

  spotify::Episode episode;
  episode.name = "Talk";
  episode.duration_ms = 0;
  record.item = episode;
  EXPECT_EQ(tui::NowPlayingLine(record, "B", ""), "Now playing Talk by  - B 1m2s/0s : ");
  EXPECT_EQ(tui::PlayedFraction(record), 0) << "no length, no fraction";
}

}  // namespace
}  // namespace melko::tui_testing
