// The interface as a library manager, end to end in tmux against the emulator: the queue (u, a), going to
// an artist or album (A, B), the playing track (.), and sorting (o, O).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "support/emulated_account.hpp"
#include "tui/tmux_melko.hpp"
#include "tui/tui_fixture.hpp"

namespace melko::tui_testing {
namespace {

using testing::HaveTmux;
using testing::Lines;

#define NEED_TMUX() \
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed"

const emulator::Catalogue& Cat() { return emulator::Catalogue::Standard(); }

std::string IdOf(const std::string& uri) { return uri.substr(uri.rfind(':') + 1); }

const emulator::CatalogueTrack& TrackOf(const std::string& uri) { return *Cat().FindTrack(IdOf(uri)); }

// A library of the user's own playlists, one of somebody else's and one somebody else shares with the
// user; the first track of "Road Trip" plays.
struct Library {
  testing::EmulatedAccount account;
  std::string road_trip, mixtape, others, shared;
  Library() {
    emulator::WorldSetup s = OneDevice();
    s.saved_tracks = 3;
    s.playlists = {{.name = "Road Trip", .tracks = 6},
                   {.name = "Mixtape", .tracks = 0},
                   {.name = "Their Hits", .tracks = 4, .owner_id = "someone-else"},
                   {.name = "Shared Jams", .tracks = 2, .owner_id = "someone-else", .collaborative = true}};
    emulator::PlaybackSetup p;
    p.context_uri = "setup:playlist:0";
    s.playback = p;
    auto ids = account.emu().Apply(s);
    EXPECT_TRUE(ids.ok());
    if (!ids.ok()) return;
    road_trip = ids->playlist_ids[0];
    mixtape = ids->playlist_ids[1];
    others = ids->playlist_ids[2];
    shared = ids->playlist_ids[3];
  }
  std::vector<std::string> Uris(const std::string& id) { return account.emu().Playlist(id)->uris; }
};

// Opens the row called `name` through the list's filter.
void OpenNamed(TmuxMelko& tmux, const std::string& name) {
  tmux.Keys("/");
  tmux.Literal(name);
  tmux.Keys("Enter");
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  tmux.Keys("Enter");
}

TEST(TuiLibrary, TheQueueScreenAndAddingToIt) {
  NEED_TMUX();
  Library lib;
  TmuxMelko tmux(lib.account.MelkoEnv(), "");
  ASSERT_TRUE(tmux.started());
  std::string screen;
  ASSERT_TRUE(tmux.WaitForText("Mixtape", &screen)) << screen;
  OpenNamed(tmux, "Their Hits");
  ASSERT_TRUE(tmux.WaitForText("Their Hits · 4 tracks", &screen)) << screen;
  const std::string queued = lib.Uris(lib.others)[3];
  tmux.Keys("G");
  tmux.Keys("a");
  ASSERT_TRUE(tmux.WaitForText("Added " + TrackOf(queued).name + " to the queue", &screen)) << screen;
  const auto queue = lib.account.emu().Player().queue;
  EXPECT_EQ(std::count(queue.begin(), queue.end(), queued), 1);
  tmux.Keys("u");
  ASSERT_TRUE(tmux.WaitForText("Queue · ", &screen)) << screen;
  const std::string playing = lib.account.emu().Player().item_uri;
  EXPECT_TRUE(Has(screen, TrackOf(playing).name)) << screen;
  EXPECT_TRUE(Has(screen, "playing now")) << screen;
  EXPECT_TRUE(Has(screen, TrackOf(queued).name)) << screen;
  // Back returns to the playlist, on the row it was left at.
  tmux.Keys("Escape");
  ASSERT_TRUE(tmux.WaitForText("Their Hits · 4 tracks", &screen)) << screen;
  EXPECT_EQ(SelectedTitle(screen), TrackOf(queued).name) << screen;
}

TEST(TuiLibrary, GoToArtistAlbumThePlayingTrackAndSorting) {
  NEED_TMUX();
  Library lib;
  TmuxMelko tmux(lib.account.MelkoEnv(), "", 100, 40);
  ASSERT_TRUE(tmux.started());
  std::string screen;
  ASSERT_TRUE(tmux.WaitForText("Mixtape", &screen)) << screen;
  OpenNamed(tmux, "Road Trip");
  ASSERT_TRUE(tmux.WaitForText("Road Trip · 6 tracks", &screen)) << screen;
  const auto uris = lib.Uris(lib.road_trip);
  const auto& track = TrackOf(uris[1]);
  const auto* artist = Cat().FindArtist(track.artist_ids.front());
  const auto* album = Cat().FindAlbum(track.album_id);
  ASSERT_NE(artist, nullptr);
  ASSERT_NE(album, nullptr);
  tmux.Keys("j");
  tmux.Keys("A");
  ASSERT_TRUE(tmux.WaitForText(artist->name + " · ", &screen)) << screen;
  tmux.Keys("Escape");
  ASSERT_TRUE(tmux.WaitForText("Road Trip · 6 tracks", &screen)) << screen;
  EXPECT_EQ(SelectedTitle(screen), track.name) << screen;
  tmux.Keys("B");
  ASSERT_TRUE(tmux.WaitForText(album->name + " · ", &screen)) << screen;
  tmux.Keys("Escape");
  ASSERT_TRUE(tmux.WaitForText("Road Trip · 6 tracks", &screen)) << screen;

  // "." finds the playing track (the first) from wherever the cursor is, once the state is read.
  ASSERT_TRUE(tmux.WaitFor([](const std::string& sc) { return Has(sc, "▶ "); }, &screen)) << screen;
  tmux.Keys("G");
  tmux.Keys(".");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  screen = tmux.Capture();
  EXPECT_EQ(SelectedTitle(screen), TrackOf(lib.account.emu().Player().item_uri).name) << screen;

  // o: by title; O reverses it; o cycles on to artist.
  std::vector<std::string> names;
  for (const auto& uri : uris) names.push_back(TrackOf(uri).name);
  auto lower = [](std::string s) {
    for (char& c : s)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
  };
  std::vector<std::string> by_title = names;
  std::stable_sort(by_title.begin(), by_title.end(),
                   [&](const std::string& a, const std::string& b) { return lower(a) < lower(b); });
  // The rows' titles from top to bottom.
  auto order_on_screen = [&](const std::string& sc) {
    std::vector<std::string> out;
    for (std::string line : Lines(sc)) {
      for (const char* lead : {"  ║│ ", "  ║  "})
        if (line.rfind(lead, 0) == 0) line = line.substr(std::string(lead).size());
      if (line.rfind("♪ ", 0) == 0) line = line.substr(std::string("♪ ").size());
      line = line.substr(0, line.find("  "));
      if (std::find(names.begin(), names.end(), line) != names.end()) out.push_back(line);
    }
    return out;
  };
  tmux.Keys("o");
  ASSERT_TRUE(tmux.WaitForText("by title", &screen)) << screen;
  EXPECT_EQ(order_on_screen(screen), by_title) << screen;
  tmux.Keys("O");
  ASSERT_TRUE(tmux.WaitForText("by title, reversed", &screen)) << screen;
  std::vector<std::string> reversed(by_title.rbegin(), by_title.rend());
  EXPECT_EQ(order_on_screen(screen), reversed) << screen;
  tmux.Keys("o");
  ASSERT_TRUE(tmux.WaitForText("by artist", &screen)) << screen;
}

}  // namespace
}  // namespace melko::tui_testing
