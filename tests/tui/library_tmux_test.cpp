// The interface as a library manager, end to end in tmux against the emulator: the queue (u, a), going to
// an artist or album (A, B), the playing track (.), sorting (o, O), and editing playlists (P, x).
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
  const std::string playing = TrackOf(lib.account.emu().Player().item_uri).name;
  EXPECT_TRUE(tmux.WaitFor([&](const std::string& sc) { return SelectedTitle(sc) == playing; }, &screen)) << screen;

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
  // A capture may catch the terminal halfway through drawing a frame: the rows are waited for too.
  auto shows = [&](const std::string& title, const std::vector<std::string>& order) {
    return tmux.WaitFor([&](const std::string& sc) { return Has(sc, title) && order_on_screen(sc) == order; }, &screen);
  };
  tmux.Keys("o");
  EXPECT_TRUE(shows("by title", by_title)) << screen;
  tmux.Keys("O");
  std::vector<std::string> reversed(by_title.rbegin(), by_title.rend());
  EXPECT_TRUE(shows("by title, reversed", reversed)) << screen;
  tmux.Keys("o");
  ASSERT_TRUE(tmux.WaitForText("by artist", &screen)) << screen;
}

// The playlist picker on screen: its title names the track, "New playlist…" comes first, then the
// playlists the user may change (their own and the collaborative one), never somebody else's.
void ExpectPicker(const std::string& screen, const std::string& track) {
  EXPECT_TRUE(Has(screen, "Add " + track + " to a playlist")) << screen;
  EXPECT_TRUE(Has(screen, "New playlist…")) << screen;
  for (const char* name : {"Road Trip", "Mixtape", "Shared Jams"}) EXPECT_TRUE(Has(screen, name)) << name << screen;
  EXPECT_FALSE(Has(screen, "Their Hits")) << screen;
}

TEST(TuiLibrary, PAddsTheTrackToAPlaylistPickedOrToANewPrivateOne) {
  NEED_TMUX();
  Library lib;
  TmuxMelko tmux(lib.account.MelkoEnv(), "", 100, 40);
  ASSERT_TRUE(tmux.started());
  std::string screen;
  ASSERT_TRUE(tmux.WaitForText("Mixtape", &screen)) << screen;
  OpenNamed(tmux, "Road Trip");
  ASSERT_TRUE(tmux.WaitForText("Road Trip · 6 tracks", &screen)) << screen;
  const auto road = lib.Uris(lib.road_trip);

  // Into an existing playlist, found in the picker by its filter.
  tmux.Keys("j");
  tmux.Keys("P");
  const std::string second = TrackOf(road[1]).name;
  ASSERT_TRUE(tmux.WaitForText("New playlist…", &screen)) << screen;
  ExpectPicker(screen, second);
  OpenNamed(tmux, "Mixtape");
  ASSERT_TRUE(tmux.WaitForText("Added " + second + " to Mixtape", &screen)) << screen;
  EXPECT_EQ(lib.Uris(lib.mixtape), std::vector<std::string>{road[1]});
  // Back where P was pressed.
  ASSERT_TRUE(tmux.WaitForText("Road Trip · 6 tracks", &screen)) << screen;
  EXPECT_EQ(SelectedTitle(screen), second) << screen;

  // Into a new one: "New playlist…", a name typed, enter.
  const auto before = lib.account.emu().LibraryPlaylistIds();
  tmux.Keys("j");
  tmux.Keys("P");
  const std::string third = TrackOf(road[2]).name;
  ASSERT_TRUE(tmux.WaitForText("Add " + third + " to a playlist", &screen)) << screen;
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitForText("New playlist:", &screen)) << screen;
  tmux.Keys("Enter");  // no name yet: asked for
  ASSERT_TRUE(tmux.WaitForText("Type a name for the new playlist", &screen)) << screen;
  tmux.Literal("Late night");
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitForText("Made the private playlist Late night with " + third, &screen)) << screen;
  const auto after = lib.account.emu().LibraryPlaylistIds();
  ASSERT_EQ(after.size(), before.size() + 1);
  const auto made = lib.account.emu().Playlist(after.front());
  ASSERT_TRUE(made);
  EXPECT_EQ(made->name, "Late night");
  EXPECT_FALSE(made->is_public);
  EXPECT_EQ(made->uris, std::vector<std::string>{road[2]});
  EXPECT_EQ(lib.Uris(lib.road_trip), road) << "the playlist P was pressed in is as it was";
  ASSERT_TRUE(tmux.WaitForText("Road Trip · 6 tracks", &screen)) << screen;

  // Off a track row (the main menu), P takes the playing track, once it is known; the collaborative
  // playlist takes it.
  tmux.Keys("Escape");
  ASSERT_TRUE(tmux.WaitFor([](const std::string& sc) { return Settled(sc, "MELKO") && Has(sc, "▶ "); }, &screen))
      << screen;
  const std::string playing = lib.account.emu().Player().item_uri;
  tmux.Keys("P");
  ASSERT_TRUE(tmux.WaitForText("Add " + TrackOf(playing).name + " to a playlist", &screen)) << screen;
  const auto shared = lib.Uris(lib.shared);
  OpenNamed(tmux, "Shared Jams");
  ASSERT_TRUE(tmux.WaitForText("Added " + TrackOf(playing).name + " to Shared Jams", &screen)) << screen;
  auto want = shared;
  want.push_back(playing);
  EXPECT_EQ(lib.Uris(lib.shared), want);
}

TEST(TuiLibrary, XRemovesTheTrackOnlyAfterItsQuestionAndNeverFromAnotherUsersPlaylist) {
  NEED_TMUX();
  Library lib;
  TmuxMelko tmux(lib.account.MelkoEnv(), "", 100, 40);
  ASSERT_TRUE(tmux.started());
  std::string screen;
  ASSERT_TRUE(tmux.WaitForText("Mixtape", &screen)) << screen;

  // Somebody else's playlist: refused, and nothing is asked.
  OpenNamed(tmux, "Their Hits");
  ASSERT_TRUE(tmux.WaitForText("Their Hits · 4 tracks", &screen)) << screen;
  const auto theirs = lib.Uris(lib.others);
  tmux.Keys("x");
  ASSERT_TRUE(tmux.WaitForText("\"Their Hits\" is not your playlist", &screen)) << screen;
  EXPECT_FALSE(Has(screen, "y removes it")) << screen;
  tmux.Keys("y");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(lib.Uris(lib.others), theirs);

  tmux.Keys("Escape");
  ASSERT_TRUE(tmux.WaitFor([](const std::string& sc) { return Settled(sc, "MELKO"); }, &screen)) << screen;
  OpenNamed(tmux, "Road Trip");
  ASSERT_TRUE(tmux.WaitForText("Road Trip · 6 tracks", &screen)) << screen;
  const auto road = lib.Uris(lib.road_trip);
  const std::string third = TrackOf(road[2]).name;
  tmux.Keys("j");
  tmux.Keys("j");
  // The question names the track and the playlist; any other key keeps the track.
  const std::string question = "Remove \"" + third + "\" from \"Road Trip\"? y removes it";
  tmux.Keys("x");
  ASSERT_TRUE(tmux.WaitForText(question, &screen)) << screen;
  tmux.Keys("n");
  ASSERT_TRUE(tmux.WaitForText("Kept " + third + " in Road Trip", &screen)) << screen;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(lib.Uris(lib.road_trip), road);
  // y removes it, from the service and from the list.
  tmux.Keys("x");
  ASSERT_TRUE(tmux.WaitForText(question, &screen)) << screen;
  tmux.Keys("y");
  ASSERT_TRUE(tmux.WaitForText("Removed " + third + " from Road Trip", &screen)) << screen;
  auto want = road;
  want.erase(want.begin() + 2);
  EXPECT_EQ(lib.Uris(lib.road_trip), want);
  ASSERT_TRUE(tmux.WaitForText("Road Trip · 5 tracks", &screen)) << screen;
  EXPECT_EQ(SelectedTitle(screen), TrackOf(road[3]).name) << "the cursor on the track after it: " << screen;
}

}  // namespace
}  // namespace melko::tui_testing
