// The library actions in the model: the queue screen and a, go to artist (A) and album (B), the playing
// track (.), and sorting (o, O) with playing still starting at the row's place at the service.
#include <gtest/gtest.h>

#include <algorithm>

#include "tui/tui_fixture.hpp"

namespace melko::tui_testing {
namespace {

using tui::MainModel;

const emulator::Catalogue& Cat() { return emulator::Catalogue::Standard(); }

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

class TuiLibraryActions : public ::testing::Test {
 protected:
  void SetUp() override {
    emulator::WorldSetup s = OneDevice();
    s.saved_albums = 2;
    s.playlists = {{.name = "Road Trip", .tracks = 30}};
    emulator::PlaybackSetup p;
    p.context_uri = "setup:playlist:0";
    p.offset = 7;
    s.playback = p;
    auto ids = account.emu().Apply(s);
    ASSERT_TRUE(ids.ok());
    playlist = *account.emu().Playlist(ids->playlist_ids[0]);
  }

  // The main menu with the playback state read, the playlist opened.
  MainModel InPlaylist() {
    MainModel model = account.Model();
    model.runtime->StartPoller();
    for (int i = 0; i < 500 && model.runtime->board->Read().serial == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    Send(model, tui::PlaybackTick{});
    const auto names = Names(model);
    model.list.Select(static_cast<int>(std::find(names.begin(), names.end(), "Road Trip") - names.begin()));
    Press(model, "enter");
    EXPECT_EQ(ModeOf(model), "playlist");
    return model;
  }

  const emulator::CatalogueTrack& TrackAt(int i) const {
    const std::string& uri = playlist.uris[static_cast<std::size_t>(i)];
    return *Cat().FindTrack(uri.substr(uri.rfind(':') + 1));
  }

  TuiAccount account;
  emulator::PlaylistView playlist;
};

TEST_F(TuiLibraryActions, TheQueueScreenAndAddingToIt) {
  MainModel model = InPlaylist();
  model.list.Select(3);
  Press(model, "a");
  EXPECT_NE(model.status.find("to the queue"), std::string::npos) << model.status;
  auto queued = account.emu().Player().queue;
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0], playlist.uris[3]);

  Press(model, "u");
  ASSERT_EQ(ModeOf(model), "queue");
  const auto names = Names(model);
  ASSERT_GE(names.size(), 2u);
  EXPECT_EQ(names[0], TrackAt(7).name) << "the playing track first";
  EXPECT_EQ(names[1], TrackAt(3).name) << "then what was queued";
  // Back returns to the playlist, on the row it was on.
  Press(model, "esc");
  EXPECT_EQ(ModeOf(model), "playlist");
  EXPECT_EQ(model.list.Index(), 3);

  // An album row adds its tracks in order.
  Press(model, "esc");
  const auto menu = Names(model);
  model.list.Select(static_cast<int>(std::find(menu.begin(), menu.end(), "Albums") - menu.begin()));
  Press(model, "enter");
  ASSERT_EQ(ModeOf(model), "albums");
  const std::string album_id = account.emu().SavedAlbumIds()[0];
  Press(model, "a");
  queued = account.emu().Player().queue;
  const auto& tracks = Cat().FindAlbum(album_id)->track_ids;
  ASSERT_EQ(queued.size(), 1 + tracks.size());
  for (std::size_t i = 0; i < tracks.size(); ++i) EXPECT_EQ(queued[1 + i], "spotify:track:" + tracks[i]);
}

TEST_F(TuiLibraryActions, GoToArtistAlbumAndThePlayingTrack) {
  MainModel model = InPlaylist();
  model.list.Select(4);
  Press(model, "A");
  ASSERT_EQ(ModeOf(model), "artist");
  ASSERT_TRUE(model.opened.artist.id.has_value());
  EXPECT_EQ(*model.opened.artist.id, TrackAt(4).artist_ids[0]);
  Press(model, "esc");
  ASSERT_EQ(ModeOf(model), "playlist");
  EXPECT_EQ(model.list.Index(), 4) << "back where the jump started";
  Press(model, "B");
  ASSERT_EQ(ModeOf(model), "album");
  ASSERT_TRUE(model.opened.album.id.has_value());
  EXPECT_EQ(*model.opened.album.id, TrackAt(4).album_id);
  EXPECT_FALSE(Names(model).empty());
  Press(model, "esc");
  // . finds the playing track (the eighth).
  model.list.Select(0);
  Press(model, ".");
  EXPECT_EQ(model.list.Index(), 7);
  EXPECT_EQ(SelectedName(model), TrackAt(7).name);
}

TEST_F(TuiLibraryActions, SortingKeepsEachRowsPlaceForPlaying) {
  MainModel model = InPlaylist();
  Press(model, "o");  // by title
  EXPECT_NE(model.list.Title().find("by title"), std::string::npos) << model.list.Title();
  auto names = Names(model);
  ASSERT_EQ(names.size(), 30u);
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end(),
                             [](const std::string& a, const std::string& b) { return Lower(a) < Lower(b); }));
  Press(model, "O");  // reversed
  names = Names(model);
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end(),
                             [](const std::string& a, const std::string& b) { return Lower(a) > Lower(b); }));
  // The first row shown plays from its own place in the playlist.
  model.list.Select(0);
  const std::string shown = SelectedName(model);
  int place = -1;
  for (int i = 0; i < 30; ++i)
    if (TrackAt(i).name == shown) place = i;
  Press(model, "enter");
  model.runtime->WaitForTasks();
  EXPECT_EQ(account.emu().Player().context_index, place);
  // Around the orders and back to the service's.
  for (int i = 0; i < 5; ++i) Press(model, "o");
  Press(model, "O");
  EXPECT_EQ(Names(model)[0], TrackAt(0).name);
  EXPECT_EQ(model.list.Title().find(" by "), std::string::npos) << model.list.Title();
}

}  // namespace
}  // namespace melko::tui_testing
