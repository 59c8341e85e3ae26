// The library actions in the model: the queue screen and a, go to artist (A) and album (B), the playing
// track (.), sorting (o, O) with playing still starting at the row's place at the service, and the
// playlist edits (P, x) on a sorted list and on the radio.
#include <gtest/gtest.h>

#include <algorithm>

#include "commands/radio_store.hpp"
#include "tui/tui_fixture.hpp"

namespace melko::tui_testing {
namespace {

using tui::MainModel;

const emulator::Catalogue& Cat() { return emulator::Catalogue::Standard(); }

// Folds only ASCII A to Z, so bytes of accented letters pass through unchanged and compare by
// value. It takes a copy, so the caller's string keeps its case.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// GoogleTest builds a new fixture object for each test, so queue, playlist and player changes made
// through one account don't reach the next test.
class TuiLibraryActions : public ::testing::Test {
 protected:
  void SetUp() override {
    emulator::WorldSetup s = OneDevice();
    s.saved_albums = 2;
    s.playlists = {{.name = "Road Trip", .tracks = 30}};
    emulator::PlaybackSetup p;
    p.context_uri = "setup:playlist:0";
    // Counted from zero, so the eighth track plays. The tests rely on this wherever they use
    // TrackAt(7) or expect list index 7.
    p.offset = 7;
    s.playback = p;
    auto ids = account.emu().Apply(s);
    // A fatal failure here leaves SetUp early, and GoogleTest then skips the test body, so no test
    // runs with an empty playlist.
    ASSERT_TRUE(ids.ok());
    // A copy taken before any test acts. It doesn't follow later edits, so tests use it as the
    // "before" state and ask the emulator again for the current one.
    playlist = *account.emu().Playlist(ids->playlist_ids[0]);
  }

  // The main menu with the playback state read, the playlist opened.
  MainModel InPlaylist() {
    // The poller fills the board in the background, so the loop below waits until the serial
    // leaves 0, for at most 500 sleeps of 10 ms, about 5 seconds. Running out of time isn't
    // reported here; checks that need the playing track would fail later.
    MainModel model = account.Model();
    model.runtime->StartPoller();
    for (int i = 0; i < 500 && model.runtime->board->Read().serial == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Sent only after the wait, so that the model handles the tick when there is a playback state
    // to read.
    Send(model, tui::PlaybackTick{});
    const auto names = Names(model);
    model.list.Select(static_cast<int>(std::find(names.begin(), names.end(), "Road Trip") - names.begin()));
    Press(model, "enter");
    // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
    // returns a value. A wrong screen is reported, but the test carries on.
    EXPECT_EQ(ModeOf(model), "playlist");
    return model;
  }

  // The index is a place in the playlist as set up, not a row of a sorted or edited list. The id
  // is whatever follows the last colon, so "spotify:track:abc" is looked up as "abc". The index
  // must be in range and the track in the standard catalogue.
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
  // Stops the test before the two indexed reads below if the rows aren't there.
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
  // Nothing moves the cursor after the albums open, so the row acted on is expected to be the
  // first saved album.
  const std::string album_id = account.emu().SavedAlbumIds()[0];
  Press(model, "a");
  queued = account.emu().Player().queue;
  const auto& tracks = Cat().FindAlbum(album_id)->track_ids;
  // The track queued earlier still stands in front, hence the 1. An album of 10 tracks would give
  // 11 entries, with the album at positions 1 to 10.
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
  // The cursor is still on row 4 after the return from the artist, so B acts on the same track
  // that A did.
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
  // is_sorted fails only when a later name is strictly less than the one before it, so titles
  // equal apart from case may stand in either order.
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
  // Waits for the model's tasks to finish, so the player is read after the play request and not
  // during it.
  model.runtime->WaitForTasks();
  EXPECT_EQ(account.emu().Player().context_index, place);
  // Around the orders and back to the service's.
  for (int i = 0; i < 5; ++i) Press(model, "o");
  // With the first press of the test, o has now been pressed six times, and this second O pairs
  // with the earlier one that reversed the list.
  Press(model, "O");
  EXPECT_EQ(Names(model)[0], TrackAt(0).name);
  // A sorted list's title says "by title" or the like, so a title without " by " means no sort is
  // in force. The playlist's own name must not contain it either.
  EXPECT_EQ(model.list.Title().find(" by "), std::string::npos) << model.list.Title();
}

// The place of the row named `name` in the list at the service.
int PlaceOf(const std::vector<std::string>& uris, const std::string& name) {
  // Returns the first match, or -1 if there is none. Tracks that share a name can't be told apart,
  // so callers need names that are unique in the list.
  for (std::size_t i = 0; i < uris.size(); ++i)
    if (Cat().FindTrack(uris[i].substr(uris[i].rfind(':') + 1))->name == name) return static_cast<int>(i);
  return -1;
}

TEST_F(TuiLibraryActions, XOnASortedListRemovesTheEntryShownAndTheListStaysSorted) {
  MainModel model = InPlaylist();
  Press(model, "o");  // by title
  // The expected content at the service, kept in step with each removal. In the second pass the
  // place is looked up in the shortened list, as the original snapshot would be off by one after
  // the removed entry.
  auto uris = playlist.uris;
  for (int row : {0, 5}) {
    model.list.Select(row);
    const std::string shown = SelectedName(model);
    const int place = PlaceOf(uris, shown);
    ASSERT_GE(place, 0) << shown;
    Press(model, "x");
    ASSERT_TRUE(model.confirming.has_value());
    EXPECT_NE(model.list.StatusMessage().find("Remove \"" + shown + "\" from \"Road Trip\"?"), std::string::npos)
        << model.list.StatusMessage();
    Press(model, "y");
    EXPECT_NE(model.status.find("Removed " + shown + " from Road Trip"), std::string::npos) << model.status;
    uris.erase(uris.begin() + place);
    EXPECT_EQ(account.emu().Playlist(playlist.id)->uris, uris) << "the entry shown, at its place at the service";
    const auto names = Names(model);
    EXPECT_EQ(names.size(), uris.size());
    // Holds only if no other entry in the playlist has the same name.
    EXPECT_EQ(std::count(names.begin(), names.end(), shown), 0) << shown;
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end(),
                               [](const std::string& a, const std::string& b) { return Lower(a) < Lower(b); }));
    // The count in the title must follow each removal: 29 tracks after the first pass, 28 after
    // the second.
    EXPECT_NE(model.list.Title().find(std::to_string(uris.size()) + " tracks"), std::string::npos)
        << model.list.Title();
  }
  // Back in the service's order, the rows are the playlist's entries as they are now.
  for (int i = 0; i < 5; ++i) Press(model, "o");
  const auto names = Names(model);
  ASSERT_EQ(names.size(), uris.size());
  // Each name's place must equal its row number, which proves the order as well as the content.
  for (std::size_t i = 0; i < uris.size(); ++i) EXPECT_EQ(PlaceOf(uris, names[i]), static_cast<int>(i)) << names[i];
}

TEST_F(TuiLibraryActions, POnTheNowPlayingScreenTakesThePlayingTrackAndEscReturnsThere) {
  MainModel model = InPlaylist();
  Press(model, "i");
  ASSERT_EQ(ModeOf(model), "nowplaying");
  Press(model, "P");
  ASSERT_EQ(ModeOf(model), "pickplaylist");
  EXPECT_NE(model.list.Title().find("Add " + TrackAt(7).name + " to a playlist"), std::string::npos)
      << model.list.Title();
  // P again in the picker picks nothing new.
  Press(model, "P");
  EXPECT_EQ(ModeOf(model), "pickplaylist");
  // A single esc must reach the Now playing screen. Had the second P opened another picker on top,
  // this would land on the first one instead.
  Press(model, "esc");
  EXPECT_EQ(ModeOf(model), "nowplaying");
  Press(model, "esc");
  EXPECT_EQ(ModeOf(model), "playlist") << "the Now playing screen still goes back where it was opened";
  EXPECT_EQ(account.emu().Playlist(playlist.id)->uris, playlist.uris) << "nothing was added anywhere";
}

TEST_F(TuiLibraryActions, PIntoTheRadioRecordsTheTrackInTheRadiosStore) {
  ASSERT_EQ(account.account().RunMelko({"radio"}).exit_code, 0);
  auto radio = account.commands().GetRadioPlaylist(account.ctx(), "unused");
  ASSERT_TRUE(radio.ok()) << radio.error().message();
  const std::string radio_id = radio->playlist.id;
  // Read before the add, to serve both for choosing a track the radio lacks and as the base of the
  // expected list.
  const auto held = account.emu().Playlist(radio_id)->uris;
  MainModel model = InPlaylist();
  // A track of Road Trip that the radio does not hold.
  int row = 0;
  while (std::find(held.begin(), held.end(), playlist.uris[static_cast<std::size_t>(row)]) != held.end()) ++row;
  const std::string id = TrackAt(row).id;
  // Without this, finding the track in the store at the end wouldn't prove that the add had
  // recorded it.
  ASSERT_FALSE(*commands::Commands::SongExists(*radio->store, id));
  model.list.Select(row);
  Press(model, "P");
  ASSERT_EQ(ModeOf(model), "pickplaylist");
  const auto names = Names(model);
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names[0], "New playlist…");
  const auto at = std::find_if(names.begin(), names.end(),
                               [](const std::string& n) { return n.find(" - autoradio") != std::string::npos; });
  ASSERT_NE(at, names.end());
  model.list.Select(static_cast<int>(at - names.begin()));
  Press(model, "enter");
  EXPECT_EQ(ModeOf(model), "playlist") << "back where P was pressed";
  EXPECT_EQ(model.list.Index(), row);
  // The added track is expected at the end, with the entries already held unchanged and in order.
  auto want = held;
  want.push_back(playlist.uris[static_cast<std::size_t>(row)]);
  EXPECT_EQ(account.emu().Playlist(radio_id)->uris, want);
  // A later process finds the radio and its store as the add left them.
  model.runtime->Shutdown();
  account.account().NewProcess();
  auto again = account.commands().GetRadioPlaylist(account.ctx(), "unused");
  ASSERT_TRUE(again.ok()) << again.error().message();
  // The same id shows that the second lookup found the existing playlist and didn't settle on
  // another.
  EXPECT_EQ(again->playlist.id, radio_id) << "the radio is still the radio";
  EXPECT_TRUE(*commands::Commands::SongExists(*again->store, id)) << "the store holds what the radio was given";
}

}  // namespace
}  // namespace melko::tui_testing
