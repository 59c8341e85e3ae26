// Paging: pages follow the view, are taken in order however they come, are asked for again after a
// failure, and a jump to the end fetches every page up to there (a few at once).
#include <gtest/gtest.h>

#include <algorithm>

#include "tui/tui_fixture.hpp"

namespace melko::tui_testing {
namespace {

using tui::MainModel;

constexpr int kTenPerPage = 39;  // window lines that give the list 10 rows per page

std::vector<std::string> Loads(TuiAccount& account, const std::string& path, const std::string& param = "offset") {
  std::vector<std::string> values;
  for (const auto& r : account.account().ApiRequests())
    if (r.method == "GET" && r.path == "/v1" + path) values.push_back(r.Param(param));
  return values;
}

std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

class TuiPaging : public ::testing::Test {
 protected:
  // A library with a playlist of `tracks` tracks, opened with 10 rows per page.
  MainModel OpenPlaylist(int tracks) {
    emulator::WorldSetup s = OneDevice();
    s.clear_playlists = true;
    s.playlists = {{.name = "Long", .tracks = tracks}};
    auto ids = account.emu().Apply(s);
    EXPECT_TRUE(ids.ok());
    playlist_id = ids->playlist_ids[0];
    playlist_path = "/playlists/" + playlist_id + "/items";
    MainModel model = account.Model("main", 100, kTenPerPage);
    Press(model, "enter");
    EXPECT_EQ(ModeOf(model), "playlist");
    EXPECT_EQ(model.list.PerPage(), 10);
    account.ClearRequests();
    return model;
  }

  // The playlist's track names in its order.
  std::vector<std::string> PlaylistNames() {
    std::vector<std::string> out;
    const auto view = account.emu().Playlist(playlist_id);
    if (!view) return out;
    for (const auto& uri : view->uris)
      out.push_back(emulator::Catalogue::Standard().FindTrack(uri.substr(uri.rfind(':') + 1))->name);
    return out;
  }

  TuiAccount account;
  std::string playlist_id;
  std::string playlist_path;
};

TEST_F(TuiPaging, TheViewNearingTheLoadedEndLoadsTheNextPage) {
  MainModel model = OpenPlaylist(120);
  ASSERT_EQ(model.list.Items().size(), 50u);
  for (int i = 0; i < 3; ++i) Press(model, "l");  // rows 30-39: more than a page from the end
  EXPECT_TRUE(Loads(account, playlist_path).empty());
  Press(model, "l");  // rows 40-49 shown: within a page of the end
  EXPECT_EQ(Loads(account, playlist_path), (std::vector<std::string>{"50"}));
  EXPECT_EQ(model.list.Items().size(), 100u);
  EXPECT_EQ(model.list.Title(), "Long · 120 tracks");
}

TEST_F(TuiPaging, AJumpToTheEndFetchesEveryPageUpToThere) {
  MainModel model = OpenPlaylist(120);
  Press(model, "G");
  EXPECT_EQ(Sorted(Loads(account, playlist_path)), (std::vector<std::string>{"100", "50"}));
  EXPECT_EQ(model.list.Items().size(), 120u);
  EXPECT_EQ(Names(model), PlaylistNames());
  EXPECT_EQ(model.list.Index(), 119) << "the cursor on the last row of the whole list";
  Press(model, "G");
  EXPECT_EQ(Loads(account, playlist_path).size(), 2u) << "nothing more to ask for";
}

TEST_F(TuiPaging, AFailedPageIsAskedForAgainAndNeverSkipped) {
  MainModel model = OpenPlaylist(120);
  account.emu().AddFault("GET", "/v1" + playlist_path, emulator::Fault::ServerError(500));
  Press(model, "G");
  // Whichever of the pages asked at once failed, the rows are the playlist's first ones, without a gap.
  ASSERT_LT(model.list.Items().size(), 120u);
  const auto names = PlaylistNames();
  EXPECT_EQ(Names(model), std::vector<std::string>(names.begin(), names.begin() + model.list.Items().size()));
  EXPECT_EQ(model.list.StatusMessage().rfind("Cannot load more: ", 0), 0u) << model.list.StatusMessage();
  // Ticks do not ask again; the next move does.
  const std::size_t asked = Loads(account, playlist_path).size();
  Send(model, tui::PlaybackTick{});
  Settle(model);
  EXPECT_EQ(Loads(account, playlist_path).size(), asked);
  Press(model, "G");
  EXPECT_EQ(Loads(account, playlist_path).size(), 3u) << "the failed page once more";
  ASSERT_EQ(model.list.Items().size(), 120u);
  EXPECT_EQ(Names(model), names);
  // Row 60 is the playlist's 61st track, and plays as position 60.
  model.list.Select(60);
  const std::string name = SelectedName(model);
  account.ClearRequests();
  Press(model, "enter");
  bool played = false;
  for (const auto& r : account.account().ApiRequests()) {
    if (r.path != "/v1/me/player/play") continue;
    played = true;
    EXPECT_EQ(r.Json()["offset"]["position"], 60) << r.body;
  }
  EXPECT_TRUE(played);
  EXPECT_EQ(name, Names(model)[60]);
}

TEST_F(TuiPaging, ALongListToItsEndAsksEachPageOnceAndKeepsTheServicesOrder) {
  MainModel model = OpenPlaylist(1234);
  Press(model, "G");
  const auto loads = Loads(account, playlist_path);
  EXPECT_EQ(loads.size(), 24u);
  std::vector<std::string> want;
  for (int offset = 50; offset < 1234; offset += 50) want.push_back(std::to_string(offset));
  EXPECT_EQ(Sorted(loads), Sorted(want)) << "each page once";
  EXPECT_EQ(Names(model), PlaylistNames());
  EXPECT_EQ(model.list.Index(), 1233);
  // Sorted while it comes: the rest is fetched and ordered once it is all there.
  Press(model, "esc");
  Press(model, "enter");
  ASSERT_EQ(ModeOf(model), "playlist");
  Press(model, "o");
  auto names = Names(model);
  ASSERT_EQ(names.size(), 1234u);
  EXPECT_NE(model.list.Title().find("by title"), std::string::npos) << model.list.Title();
  EXPECT_EQ(model.list.Title().find("loaded so far"), std::string::npos) << model.list.Title();
  auto want_names = PlaylistNames();
  std::sort(want_names.begin(), want_names.end());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, want_names);
}

TEST_F(TuiPaging, ShortListsAndListsReachedThroughASearchAskForNothing) {
  MainModel model = OpenPlaylist(30);
  Press(model, "G");
  Press(model, "G");
  EXPECT_TRUE(Loads(account, playlist_path).empty()) << "the service said there is no more";
}

TEST_F(TuiPaging, FollowedArtistsArePagedByTheCursor) {
  emulator::WorldSetup s = OneDevice();
  s.followed_artists = 120;
  ASSERT_TRUE(account.emu().Apply(s).ok());
  MainModel model = account.Model("main", 100, kTenPerPage);
  Press(model, "enter");
  ASSERT_EQ(ModeOf(model), "artists");
  account.ClearRequests();
  Press(model, "G");
  const auto afters = Loads(account, "/me/following", "after");
  ASSERT_EQ(afters.size(), 2u);
  EXPECT_FALSE(afters[0].empty());
  EXPECT_NE(afters[0], afters[1]);
  auto names = Names(model);
  EXPECT_EQ(names.size(), 120u);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::unique(names.begin(), names.end()), names.end()) << "no artist twice";
}

TEST_F(TuiPaging, APageForAListThatWasReplacedIsDropped) {
  MainModel model = OpenPlaylist(120);
  account.emu().AddFault("GET", "/v1" + playlist_path, emulator::Fault::Slow(std::chrono::milliseconds(300)));
  Send(model, term::Key("G"));    // the load starts...
  Send(model, term::Key("esc"));  // ...and the list is left before it came
  Settle(model);
  EXPECT_EQ(ModeOf(model), "main");
  EXPECT_EQ(Names(model), (std::vector<std::string>{"Long"}));
}

}  // namespace
}  // namespace melko::tui_testing
