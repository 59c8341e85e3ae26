// Paging: when the trigger holds, which page is asked for, how the rows are handed over, and what ends it.
#include "tui/paging.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "tui/loader.hpp"
#include "tui/tui_fixture.hpp"

namespace melko::tui_testing {
namespace {

using tui::MainModel;

constexpr int kTenPerPage = 39;  // window lines that give the list 10 rows per page

std::vector<std::string> Loads(TuiAccount& account, const std::string& path) {
  std::vector<std::string> offsets;
  for (const auto& r : account.account().ApiRequests())
    if (r.method == "GET" && r.path == "/v1" + path) offsets.push_back(r.Param("offset"));
  return offsets;
}

// One message tests the trigger (and starts a load); once the load has ended, the next takes its rows.
void Advance(MainModel& model) {
  Send(model, tui::RowsWaiting{});
  Settle(model);
}

// Puts the selection on `row` of screen page `page` without a message, so that the trigger is tested only
// by the messages the test sends afterwards.
void GoTo(MainModel& model, int page, int row) {
  model.list.Select(page * model.list.PerPage() + row);
  ASSERT_EQ(model.list.Page(), page);
  ASSERT_EQ(model.list.Cursor(), row);
}

tui::Rows Dummies(int count) {
  tui::Rows rows;
  for (int i = 0; i < count; ++i) rows.emplace_back(tui::MainItem{.Name = "Row " + std::to_string(i)});
  return rows;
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
    playlist_path = "/playlists/" + ids->playlist_ids[0] + "/items";
    MainModel model = account.Model("main", 100, kTenPerPage);
    Press(model, "enter");
    EXPECT_EQ(model.mode, "playlist");
    EXPECT_EQ(model.list.PerPage(), 10);
    account.ClearRequests();
    return model;
  }

  TuiAccount account;
  std::string playlist_path;
};

TEST_F(TuiPaging, APlaylistOf120TracksLoadsTwiceThenStops) {
  MainModel model = OpenPlaylist(120);
  ASSERT_EQ(model.list.Items().size(), 50u);
  const std::string first_row = Names(model)[0];

  // 50 rows make 5 screen pages; the first row of page 3 is the trigger.
  GoTo(model, 3, 0);
  Advance(model);
  EXPECT_EQ(model.list.Items().size(), 100u);
  EXPECT_EQ(Loads(account, playlist_path), (std::vector<std::string>{"50"}));
  EXPECT_EQ(Names(model)[0], first_row) << "the new rows come after the old ones";
  EXPECT_EQ(model.list.Page(), 3) << "the selection stays";
  EXPECT_EQ(model.runtime->paging->Page(), 2);

  GoTo(model, 8, 0);
  Advance(model);
  EXPECT_EQ(model.list.Items().size(), 120u);
  EXPECT_EQ(Loads(account, playlist_path), (std::vector<std::string>{"50", "100"}));

  GoTo(model, 10, 0);
  Advance(model);
  Advance(model);
  EXPECT_EQ(model.list.Items().size(), 120u);
  EXPECT_EQ(Loads(account, playlist_path).size(), 2u) << "120 is no multiple of 50";

  // Appended rows are rows like the others: they play from their own position.
  GoTo(model, 11, 1);
  account.ClearRequests();
  Press(model, "enter");
  model.runtime->WaitForTasks();
  bool played = false;
  for (const auto& r : account.account().ApiRequests()) {
    if (r.method == "PUT" && r.path == "/v1/me/player/play") {
      EXPECT_EQ(r.Json()["offset"]["position"], 111);
      played = true;
    }
  }
  EXPECT_TRUE(played);
}

TEST_F(TuiPaging, ExactlyOneHundredKeepsAskingForEmptyPages) {
  MainModel model = OpenPlaylist(100);
  GoTo(model, 3, 0);
  Advance(model);
  GoTo(model, 8, 0);
  Advance(model);
  EXPECT_EQ(Loads(account, playlist_path), (std::vector<std::string>{"50", "100"}));
  EXPECT_EQ(model.list.Items().size(), 100u) << "the empty page appends nothing";
  // Resting on the row asks no more; arriving there again asks for the next page.
  Advance(model);
  Advance(model);
  EXPECT_EQ(Loads(account, playlist_path).size(), 2u);
  Press(model, "k");
  Press(model, "j");
  Advance(model);
  EXPECT_EQ(Loads(account, playlist_path), (std::vector<std::string>{"50", "100", "150"}));
  EXPECT_EQ(model.list.Items().size(), 100u);
  EXPECT_EQ(model.runtime->paging->Page(), 4);
}

TEST_F(TuiPaging, TheTrigger) {
  struct Case {
    std::string mode;
    int rows, page, row;
    bool loads;
  };
  const Case cases[] = {
      {"tracks", 100, 8, 0, true},        {"tracks", 100, 8, 1, false},      {"tracks", 100, 9, 0, false},
      {"tracks", 100, 7, 0, false},       {"tracks", 99, 8, 0, false},       {"tracks", 50, 3, 0, true},
      {"tracks", 40, 2, 0, false},        {"tracks", 10, 0, 0, false},       {"albums", 100, 8, 0, true},
      {"artists", 100, 8, 0, true},       {"devices", 100, 8, 0, false},     {"search", 100, 8, 0, false},
      {"searchtracks", 100, 8, 0, false}, {"searchalbum", 100, 8, 0, false}, {"searchplaylist", 100, 8, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode + " " + std::to_string(c.rows) + " rows, page " + std::to_string(c.page) + " row " +
                 std::to_string(c.row));
    MainModel model = account.Model("main", 100, kTenPerPage);
    model.mode = c.mode;
    model.ReplaceRows(Dummies(c.rows));
    GoTo(model, c.page, c.row);
    account.ClearRequests();
    Send(model, tui::RowsWaiting{});
    model.runtime->WaitForTasks();
    EXPECT_EQ(model.runtime->paging->Page(), c.loads ? 2 : 1);
    EXPECT_EQ(account.Calls().size(), c.loads ? 1u : 0u) << ::testing::PrintToString(account.Calls());
  }
}

TEST_F(TuiPaging, FiftyRowsOnTwoScreenPagesLoadAtTheFirstMessage) {
  MainModel model = account.Model("main", 100, 84);  // 25 rows per page
  ASSERT_EQ(model.list.PerPage(), 25);
  model.mode = "tracks";
  model.ReplaceRows(Dummies(50));
  ASSERT_EQ(model.list.TotalPages(), 2);
  Send(model, term::TickMsg{});
  model.runtime->WaitForTasks();
  EXPECT_EQ(model.runtime->paging->Page(), 2);

  // All rows on one screen page: never.
  MainModel one = account.Model("main", 100, 200);
  one.mode = "tracks";
  one.ReplaceRows(Dummies(50));
  ASSERT_EQ(one.list.TotalPages(), 1);
  Send(one, term::TickMsg{});
  one.runtime->WaitForTasks();
  EXPECT_EQ(one.runtime->paging->Page(), 1);
}

TEST_F(TuiPaging, TheMainMenuPagesItsPlaylists) {
  emulator::WorldSetup s = OneDevice();
  s.saved_tracks = 5;
  s.clear_playlists = true;
  for (int i = 0; i < 60; ++i) s.playlists.push_back({.name = "List " + std::to_string(i)});
  ASSERT_TRUE(account.emu().Apply(s).ok());
  MainModel model = account.Model("main", 100, kTenPerPage);
  ASSERT_EQ(model.list.Items().size(), 51u) << "Saved Tracks and the first 50 playlists";
  account.ClearRequests();
  GoTo(model, model.list.TotalPages() - 2, 0);
  Advance(model);
  EXPECT_EQ(Loads(account, "/me/playlists"), (std::vector<std::string>{"50"}));
  EXPECT_EQ(model.list.Items().size(), 61u);
  EXPECT_EQ(Names(model).back(), "List 0") << "the service lists the newest first";
}

TEST_F(TuiPaging, ThePageCounterStartsAgainWithEveryList) {
  emulator::WorldSetup s = OneDevice();
  s.saved_albums = 120;
  s.saved_tracks = 120;
  ASSERT_TRUE(account.emu().Apply(s).ok());
  MainModel model = account.Model("main", 100, kTenPerPage);
  Press(model, "j");
  Press(model, "enter");
  ASSERT_EQ(model.mode, "albums");
  account.ClearRequests();
  GoTo(model, 3, 0);
  Advance(model);
  GoTo(model, 8, 0);
  Advance(model);
  EXPECT_EQ(Loads(account, "/me/albums"), (std::vector<std::string>{"50", "100"}));
  EXPECT_EQ(model.runtime->paging->Page(), 3);

  Press(model, "esc");
  Press(model, "enter");
  ASSERT_EQ(model.mode, "tracks");
  EXPECT_EQ(model.runtime->paging->Page(), 1);
  account.ClearRequests();
  GoTo(model, 3, 0);
  Advance(model);
  EXPECT_EQ(Loads(account, "/me/tracks"), (std::vector<std::string>{"50"})) << "page 2 of the saved tracks";

  // A failed load still counts its page: the next one asks for the page after it.
  GoTo(model, 8, 0);
  account.emu().AddFault("GET", "/v1/me/tracks", emulator::Fault::ServerError(500));
  Advance(model);
  EXPECT_EQ(model.list.Items().size(), 100u);
  EXPECT_EQ(model.runtime->paging->Page(), 3);
  Press(model, "k");
  Press(model, "j");
  Advance(model);
  EXPECT_EQ(Loads(account, "/me/tracks"), (std::vector<std::string>{"50", "100", "150"}));
}

TEST_F(TuiPaging, RowsOfAReplacedListAreDropped) {
  MainModel model = OpenPlaylist(120);
  GoTo(model, 3, 0);
  // The load is slow, so the user has gone back to the main menu before it ends.
  account.emu().AddFault("GET", "/v1" + playlist_path, emulator::Fault::Slow(std::chrono::milliseconds(300)));
  Send(model, tui::RowsWaiting{});
  ASSERT_TRUE(model.runtime->paging->Loading());
  Press(model, "esc");
  ASSERT_EQ(model.mode, "main");
  const auto menu = Names(model);
  Settle(model);
  Settle(model);
  EXPECT_EQ(Names(model), menu);
  EXPECT_EQ(model.runtime->paging->Page(), 1) << "the old list's load does not count for the new one";
  EXPECT_FALSE(model.runtime->paging->Loading());
}

TEST(TuiPagingState, OneLoadAtATimeAndStaleRowsDropped) {
  tui::PagingState paging;
  auto first = paging.TryStart();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->page, 2);
  EXPECT_FALSE(paging.TryStart().has_value()) << "while one runs";
  paging.Finish(*first, Dummies(3));
  EXPECT_FALSE(paging.TryStart().has_value()) << "while its rows wait";
  auto rows = paging.Take();
  ASSERT_TRUE(rows.has_value());
  EXPECT_EQ(rows->size(), 3u);
  EXPECT_EQ(paging.Page(), 2);
  EXPECT_FALSE(paging.Take().has_value()) << "taken once";

  // A failed load frees the slot and still counts its page.
  auto second = paging.TryStart();
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->page, 3);
  paging.Finish(*second, std::nullopt);
  EXPECT_EQ(paging.Page(), 3);
  EXPECT_FALSE(paging.Loading());

  // Rows finished after the list was replaced, and rows offered before it, are dropped.
  auto third = paging.TryStart();
  paging.NewList();
  paging.Finish(*third, Dummies(1));
  EXPECT_FALSE(paging.Take().has_value());
  EXPECT_EQ(paging.Page(), 1);
  auto fourth = paging.TryStart();
  ASSERT_TRUE(fourth.has_value());
  EXPECT_EQ(fourth->page, 2);
  paging.Finish(*fourth, Dummies(1));
  paging.NewList();
  EXPECT_FALSE(paging.Take().has_value());
  EXPECT_TRUE(paging.TryStart().has_value());
}

TEST(TuiPagingState, WakesWhenRowsWait) {
  tui::PagingState paging;
  int woken = 0;
  paging.SetWake([&] { ++woken; });
  auto ticket = paging.TryStart();
  paging.Finish(*ticket, std::nullopt);
  EXPECT_EQ(woken, 0) << "nothing to take";
  ticket = paging.TryStart();
  paging.Finish(*ticket, Dummies(2));
  EXPECT_EQ(woken, 1);
}

TEST(TuiPagingModes, WhichListsPage) {
  for (const char* m : {"main", "tracks", "albums", "album", "artists", "artist", "playlist"})
    EXPECT_TRUE(tui::IsPagingMode(m)) << m;
  for (const char* m : {"artistalbum", "devices", "search", "searchtracks", "searchalbums", "searchalbum",
                        "searchartists", "searchartist", "searchartistalbum", "searchplaylsits", "searchplaylist"})
    EXPECT_FALSE(tui::IsPagingMode(m)) << m;
}

}  // namespace
}  // namespace melko::tui_testing
