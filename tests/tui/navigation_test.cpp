// Moving through the eighteen modes with the select and back keys, against the emulator's request log.
#include <gtest/gtest.h>

#include <algorithm>

#include "tui/tui_fixture.hpp"

namespace melko::tui_testing {
namespace {

using tui::MainModel;

// The tests rely on the main menu this gives: "Saved Tracks", "Albums", "Artists" and "Road Trip",
// at index 0 to 3. The 30 playlist tracks fill three pages of ten, which the position test needs.
emulator::WorldSetup Library() {
  emulator::WorldSetup s = OneDevice();
  emulator::DeviceSetup second;
  second.id = "e1e1e1e1e1e1e1e1e1e1e1e1e1e1e1e1e1e1e1e1";
  second.name = "Living Room";
  s.devices->push_back(second);
  s.saved_tracks = 3;
  s.saved_albums = 2;
  s.followed_artists = 2;
  s.playlists = {{.name = "Road Trip", .description = "Windows down", .tracks = 30}};
  return s;
}

// Matches anywhere in the request, so "/tracks" finds an album's track request without the test
// having to know the album's id.
bool Asked(const std::vector<std::string>& calls, const std::string& what) {
  return std::any_of(calls.begin(), calls.end(),
                     [&](const std::string& c) { return c.find(what) != std::string::npos; });
}

// Moves the cursor onto the row called `name`.
void SelectRow(MainModel& model, const std::string& name) {
  // This sets the cursor directly and sends the model no key, so the step under test is still the
  // next key press. With two rows of the same name the first one is taken. The ASSERT leaves only
  // this helper; the calling test goes on.
  const auto names = Names(model);
  const auto at = std::find(names.begin(), names.end(), name);
  ASSERT_NE(at, names.end()) << name;
  model.list.Select(static_cast<int>(at - names.begin()));
}

class TuiNavigation : public ::testing::Test {
 protected:
  void SetUp() override {
    auto ids = account.emu().Apply(Library());
    ASSERT_TRUE(ids.ok());
    // The emulator hands out the id when the library is applied, so the tests that expect it in a
    // request or a context URI have to take it from here.
    playlist_id = ids->playlist_ids[0];
  }

  // One step: select `row` (when given), press `key`; afterwards the mode is `mode` and the requests
  // include `asked` (or, for "", none at all besides the background play task's).
  struct Step {
    std::string row;
    std::string key;
    std::string mode;
    std::string asked;
  };
  // The steps run on one model and build on each other: a step starts in the mode and on the row
  // the previous one left, so leaving one out or swapping two breaks those that follow.
  void Walk(MainModel& model, const std::vector<Step>& steps) {
    for (const Step& step : steps) {
      SCOPED_TRACE(step.row + " / " + step.key + " -> " + step.mode);
      if (!step.row.empty()) SelectRow(model, step.row);
      // Cleared right before the key, so that the log read below belongs to this step alone.
      account.ClearRequests();
      const term::Cmd cmd = Press(model, step.key);
      // Playing runs in the background. Without the wait its requests could be missing from this
      // step's log or turn up in the next one's.
      model.runtime->WaitForTasks();
      EXPECT_FALSE(IsQuit(cmd));
      EXPECT_EQ(ModeOf(model), step.mode);
      const auto calls = account.Calls();
      if (step.asked.empty()) {
        // gtest evaluates the streamed text only when the check fails, that is when calls is not
        // empty, so front() is not reached on an empty list.
        EXPECT_TRUE(calls.empty()) << calls.front();
      } else {
        EXPECT_TRUE(Asked(calls, step.asked)) << step.asked << " not in " << ::testing::PrintToString(calls);
      }
    }
  }

  TuiAccount account;
  std::string playlist_id;
};

TEST_F(TuiNavigation, LibraryModesForwardAndBack) {
  const auto& cat = emulator::Catalogue::Standard();
  // Going back loads the list again instead of keeping the old one. The returns to the main menu
  // look for playlists, followed artists, albums and tracks in turn, so together they cover the
  // parts of the library that the menu is built from.
  MainModel model = account.Model();
  ASSERT_EQ(Names(model), (std::vector<std::string>{"Saved Tracks", "Albums", "Artists", "Road Trip"}));
  Walk(model, {
                  {"Saved Tracks", "enter", "tracks", "GET /me/tracks"},
                  {"", "esc", "main", "GET /me/playlists"},
                  {"Albums", "enter", "albums", "GET /me/albums"},
                  {"", "enter", "album", "/tracks"},
                  {"", "esc", "albums", "GET /me/albums"},
                  {"", "esc", "main", "GET /me/following"},
                  {"Artists", "enter", "artists", "GET /me/following"},
                  {"", "enter", "artist", "/albums"},
                  {"", "enter", "artistalbum", "/tracks"},
                  {"", "backspace", "artist", "/albums"},
                  {"", "esc", "artists", "GET /me/following"},
                  {"", "esc", "main", "GET /me/albums"},
                  {"Road Trip", "enter", "playlist", "GET /playlists/" + playlist_id + "/items"},
                  {"", "esc", "main", "GET /me/tracks"},
                  {"", "d", "devices", "GET /me/player/devices"},
                  {"", "esc", "main", "GET /me/playlists"},
              });
  // What navigation remembered on the way.
  EXPECT_EQ(model.opened.playlist.id, playlist_id);
  // The id is optional, so it must be known to hold a value before the next line reads it; the
  // album below is treated the same way.
  ASSERT_TRUE(model.opened.artist.id.has_value());
  EXPECT_NE(cat.FindArtist(*model.opened.artist.id), nullptr);
  ASSERT_TRUE(model.opened.album.id.has_value());
  EXPECT_NE(cat.FindAlbum(*model.opened.album.id), nullptr);
}

TEST_F(TuiNavigation, OpeningAListSelectsItsFirstRow) {
  MainModel model = account.Model();
  SelectRow(model, "Road Trip");
  Press(model, "enter");
  EXPECT_EQ(model.list.Index(), 0);
  EXPECT_EQ(model.list.Items().size(), 30u);
  Press(model, "j");
  // The cursor is moved inside the playlist so that the main menu cannot seem right by sharing its
  // index: this list stands at 2, while "Road Trip" is at 3.
  Press(model, "j");
  Press(model, "esc");
  EXPECT_EQ(SelectedName(model), "Road Trip") << "going back returns to the row that was selected";
  EXPECT_EQ(model.list.Title(), "MELKO");
}

TEST_F(TuiNavigation, SearchModesForwardAndBack) {
  const auto& cat = emulator::Catalogue::Standard();
  const std::string artist = cat.artists()[0].name;
  MainModel model = account.Model();
  Press(model, "s");
  TypeText(model, artist);
  Press(model, "enter");
  ASSERT_EQ(ModeOf(model), "search");
  // The walk presses enter on the first row of albums and artists, which needs rows to be there;
  // an empty page would make it fail later and less clearly.
  ASSERT_FALSE(model.opened.searchResults->Albums->items.empty());
  ASSERT_FALSE(model.opened.searchResults->Artists->items.empty());
  ASSERT_FALSE(model.opened.searchResults->Tracks->items.empty());
  // Taken before the walk and compared after it.
  const auto albums_page = model.opened.searchResults->Albums;

  // The result lists come from the search already made, so opening them or going back to them
  // sends nothing. Albums and artists still have to be fetched, and going back from an artist's
  // album asks for the artist's albums again.
  Walk(model, {
                  {"Tracks", "enter", "searchtracks", ""},
                  {"", "esc", "search", ""},
                  {"Albums", "enter", "searchalbums", ""},
                  {"", "enter", "searchalbum", "/tracks"},
                  {"", "esc", "searchalbums", ""},
                  {"", "esc", "search", ""},
                  {"Artists", "enter", "searchartists", ""},
                  {"", "enter", "searchartist", "/albums"},
                  {"", "enter", "searchartistalbum", "/tracks"},
                  {"", "esc", "searchartist", "/albums"},
                  {"", "esc", "searchartists", ""},
                  {"", "esc", "search", ""},
                  {"Playlists", "enter", "searchplaylsits", ""},
                  {"", "esc", "search", ""},
                  {"", "esc", "main", "GET /me/tracks"},
              });
  EXPECT_EQ(model.opened.search, artist);
  EXPECT_EQ(model.opened.searchResults->Albums, albums_page) << "going back to the search menu keeps the results";
}

TEST_F(TuiNavigation, SearchedPlaylists) {
  const auto& found = emulator::Catalogue::Standard().playlists()[0];
  MainModel model = account.Model();
  Press(model, "s");
  TypeText(model, found.name);
  Press(model, "enter");
  SelectRow(model, "Playlists");
  Press(model, "enter");
  ASSERT_EQ(ModeOf(model), "searchplaylsits");
  SelectRow(model, found.name);
  // The first step uses the row selected just above. After esc the row is chosen by name again, so
  // the last step does not depend on where the cursor comes back to.
  Walk(model, {
                  {"", "enter", "searchplaylist", "GET /playlists/" + found.id + "/items"},
                  {"", "esc", "searchplaylsits", ""},
                  {found.name, "enter", "searchplaylist", "GET /playlists/" + found.id + "/items"},
              });
  EXPECT_EQ(model.opened.playlist.id, found.id);
  // Selecting a track there plays the found playlist from that row.
  Press(model, "j");
  account.ClearRequests();
  Press(model, "enter");
  model.runtime->WaitForTasks();
  // The full requests are needed here instead of Calls(), because the context and the offset are
  // sent in the JSON body.
  const auto requests = account.account().ApiRequests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests[0].method + " " + requests[0].path, "PUT /v1/me/player/play");
  EXPECT_EQ(requests[0].Json()["context_uri"], "spotify:playlist:" + found.id);
  EXPECT_EQ(requests[0].Json()["offset"]["position"], 1);
  EXPECT_EQ(ModeOf(model), "searchplaylist") << "playing leaves the list as it is";
}

// Gives the body of the first play request since the log was last cleared, so callers clear it
// before the key and wait for the tasks after it.
nlohmann::json PlayBody(TuiAccount& account) {
  for (const auto& r : account.account().ApiRequests())
    if (r.method == "PUT" && r.path == "/v1/me/player/play") return r.Json();
  // Without a play request the result is JSON null. A caller can test for that with is_object();
  // indexing a const null value by key throws.
  return nullptr;
}

// The offset counts over the whole list from 0: page times rows per page plus the row. With 4 rows
// per page, the second row of the third page is 2 * 4 + 1 = 9.
TEST_F(TuiNavigation, PlayingFromTheRowsPosition) {
  struct Case {
    int window_height;  // rows per page follow from it
    int per_page;
    int page;  // from 0
    int row;   // on that page
    int position;
  };
  // 10 rows per page: the second row of the third page is position 21.
  for (const Case c : {Case{39, 10, 2, 1, 21}, Case{21, 4, 2, 1, 9}, Case{39, 10, 0, 0, 0}}) {
    SCOPED_TRACE(c.position);
    MainModel model = account.Model("main", 100, c.window_height);
    SelectRow(model, "Road Trip");
    Press(model, "enter");
    // The expected positions are worked out from this page size. If a change to the layout alters
    // it, the window heights in the table have to be adapted.
    ASSERT_EQ(model.list.PerPage(), c.per_page);
    for (int i = 0; i < c.page; ++i) Press(model, "l");
    for (int i = 0; i < c.row; ++i) Press(model, "j");
    // Shows that the keys really reached the intended row, so that a wrong position below can only
    // come from the play request.
    ASSERT_EQ(model.list.Page(), c.page);
    ASSERT_EQ(model.list.Cursor(), c.row);
    account.ClearRequests();
    Press(model, "enter");
    model.runtime->WaitForTasks();
    const nlohmann::json body = PlayBody(account);
    EXPECT_EQ(body["context_uri"], "spotify:playlist:" + playlist_id);
    EXPECT_EQ(body["offset"]["position"], c.position);
  }
}

TEST_F(TuiNavigation, AlbumTracksPlayTheAlbum) {
  MainModel model = account.Model("main", 100, 21);  // 4 rows per page
  SelectRow(model, "Albums");
  Press(model, "enter");
  // The first enter opened the list of albums; this one opens the album in its first row.
  Press(model, "enter");
  ASSERT_EQ(ModeOf(model), "album");
  // The row played below has position 5, so the album needs at least six tracks.
  ASSERT_GE(model.list.Items().size(), 6u);
  Press(model, "l");
  Press(model, "j");
  account.ClearRequests();
  Press(model, "enter");
  model.runtime->WaitForTasks();
  const nlohmann::json body = PlayBody(account);
  EXPECT_EQ(body["context_uri"], model.opened.album.uri);
  // One page of 4 rows plus one row down: 1 * 4 + 1 = 5.
  EXPECT_EQ(body["offset"]["position"], 5);
}

TEST_F(TuiNavigation, SavedTracksPlayThroughTheRadioPlaylist) {
  MainModel model = account.Model("tracks");
  Press(model, "j");
  Press(model, "j");
  account.ClearRequests();
  Press(model, "enter");
  model.runtime->WaitForTasks();
  EXPECT_EQ(ModeOf(model), "tracks");
  const nlohmann::json body = PlayBody(account);
  // Shows that a play request with a JSON object was sent. Its context is not compared here.
  ASSERT_TRUE(body.is_object()) << ::testing::PrintToString(account.Calls());
}

TEST_F(TuiNavigation, SearchedTracksAreQueuedAndSkippedTo) {
  const std::string artist = emulator::Catalogue::Standard().artists()[0].name;
  MainModel model = account.Model();
  Press(model, "s");
  TypeText(model, artist);
  Press(model, "enter");
  SelectRow(model, "Tracks");
  Press(model, "enter");
  // The row is read again after enter has been pressed, so the list must keep its items while the
  // track is played.
  const auto* row = tui::AsMainItem(model.list.SelectedItem());
  ASSERT_NE(row, nullptr);
  account.ClearRequests();
  Press(model, "enter");
  model.runtime->WaitForTasks();
  const auto queued = account.Calls();
  // Exactly two requests, and their order matters: skipping before the track is queued would go on
  // to something else.
  ASSERT_EQ(queued.size(), 2u) << ::testing::PrintToString(queued);
  EXPECT_EQ(queued[0].rfind("POST /me/player/queue?", 0), 0u);
  EXPECT_NE(queued[0].find(row->ID), std::string::npos);
  EXPECT_EQ(queued[1], "POST /me/player/next");

  // When queueing fails, nothing is skipped to.
  account.emu().AddFault("POST", "/v1/me/player/queue", emulator::Fault::ServerError(500));
  account.ClearRequests();
  Press(model, "enter");
  model.runtime->WaitForTasks();
  const auto calls = account.Calls();
  // A skip after a failed queue request would leave the current track without the chosen one
  // following it.
  EXPECT_FALSE(Asked(calls, "/me/player/next")) << ::testing::PrintToString(calls);
}

TEST_F(TuiNavigation, SelectingADeviceGoesBackToTheMainMenu) {
  MainModel model = account.Model();
  SelectRow(model, "Albums");
  // The devices are opened with "Albums" selected, at index 1, which is the row the main menu must
  // come back to.
  Press(model, "d");
  SelectRow(model, "Living Room");
  account.ClearRequests();
  EXPECT_FALSE(IsQuit(Press(model, "enter")));
  model.runtime->WaitForTasks();
  EXPECT_EQ(ModeOf(model), "main");
  EXPECT_EQ(model.list.StatusMessage(), "Playing on Living Room");
  EXPECT_EQ(Names(model), (std::vector<std::string>{"Saved Tracks", "Albums", "Artists", "Road Trip"}));
  EXPECT_EQ(model.list.Index(), 1) << "the selection stays where it was";
  const auto calls = account.Calls();
  EXPECT_TRUE(Asked(calls, "PUT /me/player")) << ::testing::PrintToString(calls);
  // The choice is also written to the home directory, besides being sent to the service; both are
  // checked.
  const auto saved = account.account().home().dir().Read("config/melko/device.json");
  EXPECT_NE(saved.find("e1e1e1e1e1e1e1e1e1e1e1e1e1e1e1e1e1e1e1e1"), std::string::npos);
  EXPECT_EQ(account.emu().Player().device_id, "e1e1e1e1e1e1e1e1e1e1e1e1e1e1e1e1e1e1e1e1");
}

TEST_F(TuiNavigation, ABuilderErrorIsShownAndKeepsTheList) {
  struct Case {
    std::string start_row;  // selected in the main menu first (and opened when `open` is set)
    bool open;
    std::string key;
    std::string failing;  // path answered with a 500
    std::string mode_after;
  };
  // The third case differs from the others: going back to the main menu succeeds even though one
  // of its requests fails, so it is checked in a branch of its own. The * takes the place of an
  // id.
  const Case cases[] = {
      {"Saved Tracks", false, "enter", "/v1/me/tracks", "main"},
      {"Albums", true, "enter", "/v1/albums/*", "albums"},
      {"Albums", true, "esc", "/v1/me/playlists", "main"},
      {"Artists", true, "enter", "/v1/artists/*", "artists"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing);
    MainModel model = account.Model();
    SelectRow(model, c.start_row);
    if (c.open) Press(model, "enter");
    // Read after the optional opening, so it holds the list the failing key is pressed in. The
    // fault is set only after that, or it could already hit the requests of the setup.
    const auto before = Names(model);
    account.emu().AddFault("GET", c.failing, emulator::Fault::ServerError(500));
    const term::Cmd cmd = Press(model, c.key);
    // The cases share one account, so a fault left in place could break the setup of the next
    // case.
    account.emu().ClearFaults();
    EXPECT_FALSE(IsQuit(cmd));
    if (c.failing == "/v1/me/playlists") {
      // The main menu never fails: its playlists are left out and the status line says why.
      EXPECT_EQ(Names(model), (std::vector<std::string>{"Saved Tracks", "Albums", "Artists"}));
      EXPECT_EQ(model.list.StatusMessage().rfind("Some of the library could not be loaded: ", 0), 0u);
      EXPECT_TRUE(account.account().Out().empty()) << "nothing on the screen behind the interface";
      continue;
    }
    EXPECT_EQ(ModeOf(model), c.mode_after) << "the list and its mode stay as they were";
    EXPECT_EQ(Names(model), before) << "the list stays as it was";
    EXPECT_EQ(model.list.StatusMessage().rfind("Cannot open ", 0), 0u) << model.list.StatusMessage();
  }
}

TEST_F(TuiNavigation, AnEmptyListHasNothingToSelect) {
  // This is applied on top of the library from SetUp. The counts are set to 0 and the playlists
  // cleared explicitly, so that nothing of that library is left to make a row.
  emulator::WorldSetup empty;
  empty.saved_tracks = 0;
  empty.saved_albums = 0;
  empty.followed_artists = 0;
  empty.clear_playlists = true;
  ASSERT_TRUE(account.emu().Apply(empty).ok());
  MainModel model = account.Model("main");
  EXPECT_EQ(ModeOf(model), "main");
  EXPECT_NE(Screen(model).find("Your library is empty"), std::string::npos) << "an empty list says what is empty";
  // Even the "Saved Tracks" row is gone when there are no saved tracks, so the keys below find no
  // selected row at all.
  EXPECT_TRUE(model.list.Items().empty());
  account.ClearRequests();
  for (const char* key : {"enter", " ", "ctrl+r", "c", "j", "l", "G"}) EXPECT_FALSE(IsQuit(Press(model, key))) << key;
  model.runtime->WaitForTasks();
  EXPECT_TRUE(account.Calls().empty());
  // Pressing a key with no row to act on is not an error, so it leaves no message.
  EXPECT_EQ(model.list.StatusMessage(), "");
  EXPECT_TRUE(account.clipboard().Texts().empty());
  EXPECT_FALSE(IsQuit(Press(model, "esc")));
  EXPECT_EQ(ModeOf(model), "main");
}

}  // namespace
}  // namespace melko::tui_testing
