// The view builders against the emulator: which rows each list gets, and how failures come back.
#include "tui/views.hpp"

#include <gtest/gtest.h>

#include "tui/tui_fixture.hpp"

namespace melko::tui_testing {
namespace {

std::vector<std::string> RowNames(const tui::Rows& rows) {
  std::vector<std::string> names;
  for (const auto& r : rows) names.push_back(r.Title());
  return names;
}

std::vector<std::string> RowDescs(const tui::Rows& rows) {
  std::vector<std::string> descs;
  for (const auto& r : rows) descs.push_back(r.Description());
  return descs;
}

// Every test gets a new account of its own. The builders are called directly, so no model or
// window is needed.
class TuiViews : public ::testing::Test {
 protected:
  TuiAccount account;
};

TEST_F(TuiViews, MainMenuByLibrary) {
  struct Case {
    int tracks, albums, artists, playlists;
    std::vector<std::string> rows;
    std::vector<std::string> descs;
  };
  // A count of zero leaves its row out, and a count of one takes the singular, as in "1 artist".
  // The playlists follow the fixed rows.
  const Case cases[] = {
      {0, 0, 0, 0, {}, {}},
      {3, 0, 2, 0, {"Saved Tracks", "Artists"}, {"3 saved songs", "2 artists"}},
      {0, 4, 0, 1, {"Albums", "P0"}, {"4 albums", "about P0"}},
      // Playlists in the service's order: the newest first.
      {7,
       4,
       1,
       2,
       {"Saved Tracks", "Albums", "Artists", "P1", "P0"},
       {"7 saved songs", "4 albums", "1 artist", "about P1", "about P0"}},
  };
  for (const Case& c : cases) {
    // All cases share one account, so each states every count, zeros included, and clears the
    // playlists. Otherwise the three saved tracks of the second case would still be listed in the
    // third.
    emulator::WorldSetup s;
    s.saved_tracks = c.tracks;
    s.saved_albums = c.albums;
    s.followed_artists = c.artists;
    s.clear_playlists = true;
    // P0 is added before P1, which makes P1 the newer one and puts it first in the last case.
    for (int i = 0; i < c.playlists; ++i)
      s.playlists.push_back({.name = "P" + std::to_string(i), .description = "about P" + std::to_string(i)});
    ASSERT_TRUE(account.emu().Apply(s).ok());
    auto page = tui::MainView(account.ctx(), account.commands());
    ASSERT_TRUE(page.ok());
    EXPECT_EQ(RowNames(page->rows), c.rows);
    EXPECT_EQ(RowDescs(page->rows), c.descs);
  }
}

TEST_F(TuiViews, MainMenuRowsCarryTheirPages) {
  emulator::WorldSetup s;
  s.saved_tracks = 2;
  s.saved_albums = 2;
  s.followed_artists = 2;
  s.playlists = {{.name = "Mine"}};
  ASSERT_TRUE(account.emu().Apply(s).ok());
  auto page = tui::MainView(account.ctx(), account.commands());
  ASSERT_TRUE(page.ok());
  const tui::Rows* rows = &page->rows;
  // This stops the test on a wrong count, since the checks below index four rows.
  ASSERT_EQ(rows->size(), 4u);
  EXPECT_TRUE(std::holds_alternative<tui::SavedTracksPage>(tui::AsMainItem(&(*rows)[0])->SpotifyItem));
  EXPECT_TRUE(std::holds_alternative<tui::SavedAlbumsPage>(tui::AsMainItem(&(*rows)[1])->SpotifyItem));
  EXPECT_TRUE(std::holds_alternative<tui::FollowedArtistsPage>(tui::AsMainItem(&(*rows)[2])->SpotifyItem));
  // A playlist row carries the playlist's own record instead of a page; the lookup gives null when
  // the row holds something else.
  EXPECT_NE(tui::RecordOf<spotify::SimplifiedPlaylist>(*tui::AsMainItem(&(*rows)[3])), nullptr);
}

TEST_F(TuiViews, MainMenuShowsTheFirstFiftyPlaylists) {
  emulator::WorldSetup s;
  s.clear_playlists = true;
  // Five more than one page holds: 50 rows come back, "more" says that others remain, and "paged"
  // records the 50 playlists taken so far.
  for (int i = 0; i < 55; ++i) s.playlists.push_back({.name = "P" + std::to_string(i)});
  ASSERT_TRUE(account.emu().Apply(s).ok());
  auto page = tui::MainView(account.ctx(), account.commands());
  ASSERT_TRUE(page.ok());
  EXPECT_EQ(page->rows.size(), 50u);
  EXPECT_TRUE(page->more);
  EXPECT_EQ(page->paged, 50);
}

TEST_F(TuiViews, MainMenuLeavesFailedPartsOutAndSaysWhy) {
  emulator::WorldSetup s;
  s.saved_tracks = 2;
  s.saved_albums = 2;
  s.followed_artists = 2;
  s.playlists = {{.name = "Mine"}};
  ASSERT_TRUE(account.emu().Apply(s).ok());
  // Two of the four parts fail, and the other two must still appear in their usual order.
  account.emu().AddFault("GET", "/v1/me/albums", emulator::Fault::ServerError(500));
  account.emu().AddFault("GET", "/v1/me/playlists", emulator::Fault::ServerError(502));
  // Emptied first, so that the check of the output below sees only what building the menu wrote.
  account.account().ClearOut();
  auto page = tui::MainView(account.ctx(), account.commands());
  ASSERT_TRUE(page.ok()) << "the main menu never fails";
  EXPECT_EQ(RowNames(page->rows), (std::vector<std::string>{"Saved Tracks", "Artists"}));
  // Why, in the page (the interface shows it in its status line), and nothing on standard output,
  // which is the screen while the interface runs.
  EXPECT_EQ(account.account().Out(), "");
  EXPECT_NE(page->problem.find("; "), std::string::npos) << "both failures: " << page->problem;
}

TEST_F(TuiViews, EveryOtherBuilderReturnsItsQueryError) {
  struct Case {
    std::string path;
    // Kept as a function because each builder runs twice, once with the fault and once without.
    std::function<bool()> builds;  // true when the builder succeeded
  };
  TuiAccount& a = account;
  spotify::SimplifiedPlaylist playlist;
  playlist.id = "x";
  const std::vector<Case> cases = {
      {"/v1/me/tracks", [&] { return tui::SavedTracksView(a.ctx(), a.commands()).ok(); }},
      {"/v1/me/albums", [&] { return tui::AlbumsView(a.ctx(), a.commands()).ok(); }},
      {"/v1/me/following", [&] { return tui::ArtistsView(a.ctx(), a.commands()).ok(); }},
      {"/v1/me/player/devices", [&] { return tui::DeviceView(a.ctx(), a.commands()).ok(); }},
      {"/v1/search", [&] { return tui::SearchView(a.ctx(), a.commands(), "x").ok(); }},
  };
  for (const Case& c : cases) {
    account.emu().AddFault("GET", c.path, emulator::Fault::ServerError(500));
    EXPECT_FALSE(c.builds()) << c.path;
    // The second run shows that the error came from the fault alone and that the builder recovers
    // once the service answers.
    account.emu().ClearFaults();
    EXPECT_TRUE(c.builds()) << c.path;
  }
  // No fault is needed for these three: the emulator has nothing under the ids "x" and "nope", and
  // that error must come back too.
  auto missing = tui::PlaylistView(a.ctx(), a.commands(), playlist);
  EXPECT_FALSE(missing.ok()) << "an unknown playlist";
  EXPECT_FALSE(tui::AlbumTracksView(a.ctx(), "nope", a.commands()).ok());
  EXPECT_FALSE(tui::ArtistAlbumsView(a.ctx(), "nope", a.commands()).ok());
}

TEST_F(TuiViews, Devices) {
  emulator::WorldSetup s = OneDevice();
  emulator::DeviceSetup off;
  off.id = "f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0";
  off.name = "Phone";
  // OneDevice has already filled the device list, so it can be extended here. The second device is
  // not marked active, and its description therefore lacks "playing now".
  s.devices->push_back(off);
  ASSERT_TRUE(account.emu().Apply(s).ok());
  auto rows = tui::DeviceView(account.ctx(), account.commands());
  ASSERT_TRUE(rows.ok());
  EXPECT_EQ(RowNames(*rows), (std::vector<std::string>{"Kitchen", "Phone"}));
  // What tells devices apart for the user: kind, volume, which plays; not their ids.
  EXPECT_EQ(RowDescs(*rows), (std::vector<std::string>{"Computer, volume 50%, playing now", "Computer, volume 50%"}));
}

TEST_F(TuiViews, SearchMenuAndItsLists) {
  const auto& cat = emulator::Catalogue::Standard();
  // Searching for the exact name of the catalogue's first artist makes the first artist row
  // predictable further down.
  auto found = tui::SearchView(account.ctx(), account.commands(), cat.artists()[0].name);
  ASSERT_TRUE(found.ok());
  EXPECT_EQ(RowNames(found->rows), (std::vector<std::string>{"Tracks", "Albums", "Artists", "Playlists"}));
  for (const auto& row : found->rows) {
    // The menu shows how many of each the service found.
    const std::string desc = row.Description();
    EXPECT_EQ(desc.substr(desc.size() - std::string(" found").size()), " found") << desc;
    // The filter text is the title and the description joined with nothing between, so "Tracks"
    // and "12 tracks found" would give "Tracks12 tracks found".
    EXPECT_EQ(row.FilterValue(), row.Title() + desc);
  }
  // Each row refers to the very page SearchResults holds.
  const tui::SearchResults& r = *found->results;
  EXPECT_EQ(found->rows[0].Description(), std::to_string(r.Tracks->total) + " tracks found");
  // The row must hold the page type expected at its position, since std::get throws on any other;
  // the order is the one checked by name above.
  EXPECT_EQ(std::get<tui::TracksPage>(tui::AsMainItem(&found->rows[0])->SpotifyItem), r.Tracks);
  EXPECT_EQ(std::get<tui::AlbumsPage>(tui::AsMainItem(&found->rows[1])->SpotifyItem), r.Albums);
  EXPECT_EQ(std::get<tui::ArtistsPage>(tui::AsMainItem(&found->rows[2])->SpotifyItem), r.Artists);
  EXPECT_EQ(std::get<tui::PlaylistsPage>(tui::AsMainItem(&found->rows[3])->SpotifyItem), r.Playlists);

  const tui::Rows artists = tui::SearchArtistsView(r.Artists);
  ASSERT_FALSE(artists.empty());
  EXPECT_EQ(artists[0].Title(), cat.artists()[0].name);
  EXPECT_NE(artists[0].Description().find(" followers, genres: "), std::string::npos);
  const tui::Rows albums = tui::SearchAlbumsView(r.Albums);
  ASSERT_FALSE(albums.empty());
  // The row's ID leads back to the catalogue entry, from which the expected description is worked
  // out.
  const auto* album = cat.FindAlbum(tui::AsMainItem(&albums[0])->ID);
  ASSERT_NE(album, nullptr);
  // An album known only by its year shows four characters, so "1999-01-01" would read "1999"; any
  // other precision shows the date as stored.
  const std::string date =
      album->release_date_precision == "year" ? album->release_date.substr(0, 4) : album->release_date;
  EXPECT_EQ(albums[0].Description(), cat.FindArtist(album->artist_ids[0])->name + ", " + date);
  // One row for each track on the page, with none left out.
  EXPECT_EQ(tui::SearchTracksView(r.Tracks).size(), r.Tracks->items.size());

  // Filtering the menu for "found" keeps all four rows.
  term::List list(found->rows, 80, 30);
  // The slash starts the filter and each letter then narrows it. "found" is in the descriptions
  // and not in the titles, so the rows stay only because the filter text covers both.
  list.Update(term::Key("/"));
  for (const char* key : {"f", "o", "u", "n", "d"}) list.Update(term::Key(key));
  EXPECT_EQ(list.VisibleCount(), 4);
}

TEST_F(TuiViews, SearchedPlaylistsMayHoldNullEntries) {
  // A personal application sees Spotify's own playlists as null entries.
  TuiAccount personal(emulator::Profile::Personal);
  const auto& cat = emulator::Catalogue::Standard();
  std::string spotify_owned;
  // The last matching name wins. The check after the loop makes sure there was one, as an empty
  // search text would test nothing.
  for (const auto& p : cat.playlists())
    if (p.owner_id == "spotify") spotify_owned = p.name;
  ASSERT_FALSE(spotify_owned.empty());
  auto found = tui::SearchView(personal.ctx(), personal.commands(), spotify_owned);
  ASSERT_TRUE(found.ok()) << found.error().message();
  const tui::Rows rows = tui::PlaylistRows(found->results->Playlists);
  ASSERT_FALSE(rows.empty());
  bool placeholder = false;
  // A row with an empty item stands for a null entry. One such row among the results is enough.
  for (const auto& row : rows)
    placeholder |= std::holds_alternative<std::monostate>(tui::AsMainItem(&row)->SpotifyItem);
  EXPECT_TRUE(placeholder);
  // Null entries keep their place as rows, so a row's position matches its entry's position in the
  // page.
  EXPECT_EQ(rows.size(), found->results->Playlists->items.size());
}

}  // namespace
}  // namespace melko::tui_testing
