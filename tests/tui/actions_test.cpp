// ctrl+r and c on every kind of row, and the radio guard.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>

#include "tui/tui_fixture.hpp"

namespace melko::tui_testing {
namespace {

using tui::MainModel;

// Drives the interface's model in process against an emulated account and checks what ctrl+r and c
// do on different kinds of row. SetUp fills the account with a small library and a paused track,
// and Reach walks a new model from the main menu to the list a case needs. Each test then sends a
// key and compares the status line with the requests the account logged or the texts its clipboard
// received. Order matters: the request log is cleared after Reach and before the key, so that only
// the key's own requests count.
class TuiActions : public ::testing::Test {
 protected:
  void SetUp() override {
    emulator::WorldSetup s = OneDevice();
    s.saved_tracks = 3;
    s.saved_albums = 2;
    s.followed_artists = 2;
    s.playlists = {{.name = "Road Trip", .tracks = 5}};
    emulator::PlaybackSetup p;
    p.uris = {"spotify:track:" + emulator::Catalogue::Standard().tracks()[7].id};
    p.is_playing = false;
    s.playback = p;
    auto ids = account.emu().Apply(s);
    // Stops here on a failed setup, because ids is dereferenced on the next line.
    ASSERT_TRUE(ids.ok());
    playlist_id = ids->playlist_ids[0];
  }

  // A model showing the list of `mode`, reached from the main menu through `path` (row names to open,
  // "*" for the first row), with the cursor on the first row.
  MainModel Reach(const std::vector<std::string>& path) {
    MainModel model = account.Model();
    for (const std::string& row : path) {
      // "d", "search" and "*" are reserved words in a path: the first two press keys instead of
      // opening a row by name, so a row with such a name could not be reached.
      if (row == "d") {
        Press(model, "d");
        continue;
      }
      if (row == "search") {
        Press(model, "s");
        // Searching for the name of a catalogue artist gives the query something to match. The
        // next path element, such as "Tracks", then picks a row of the list this leads to.
        TypeText(model, emulator::Catalogue::Standard().artists()[0].name);
        Press(model, "enter");
        continue;
      }
      if (row != "*") {
        const auto names = Names(model);
        const auto at = std::find(names.begin(), names.end(), row);
        // EXPECT rather than ASSERT: gtest's ASSERT macros return without a value, which a
        // function returning a model cannot do.
        EXPECT_NE(at, names.end()) << row;
        model.list.Select(static_cast<int>(at - names.begin()));
      }
      Press(model, "enter");
    }
    return model;
  }

  TuiAccount account;
  std::string playlist_id;
};

// Returns the first logged call that starts with prefix, or "" when there is none, so callers test
// for empty. rfind with position 0 matches only at the very start. An empty prefix would match
// whatever call came first, so the "no radio" cases must be handled before calling this.
std::string FirstCallLike(TuiAccount& account, const std::string& prefix) {
  for (const std::string& call : account.Calls())
    if (call.rfind(prefix, 0) == 0) return call;
  return "";
}

TEST_F(TuiActions, RadioByKindOfRow) {
  struct Case {
    std::vector<std::string> path;  // to the list
    std::string row;                // the row (by name) ctrl+r is pressed on; "" = the first
    std::string first_request;      // prefix of the radio's first characteristic request; "" = no radio
    bool seeded_by_row_id;          // the recommendations are seeded with the row's ID
  };
  // The same name can stand for two cases: "Saved Tracks" as the row starts a radio from the whole
  // collection, while as the path it opens that list and uses its first song as the seed.
  const Case cases[] = {
      {{}, "Saved Tracks", "GET /me/tracks?limit=50&offset=0", false},
      {{}, "Albums", "", false},
      {{}, "Artists", "", false},
      {{}, "Road Trip", "GET /playlists/", false},
      {{"Saved Tracks"}, "", "GET /recommendations?", true},
      {{"Albums"}, "", "GET /albums/", false},
      {{"Artists"}, "", "GET /recommendations?", true},
      {{"Albums", "*"}, "", "GET /recommendations?", true},
      {{"Road Trip"}, "", "GET /recommendations?", true},
      {{"search", "Tracks"}, "", "GET /recommendations?", true},
      {{"search", "Artists"}, "", "GET /recommendations?", true},
      {{"search"}, "Tracks", "", false},
      {{"search"}, "Playlists", "", false},
      {{"d"}, "", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.path) + " " + c.row);
    MainModel model = Reach(c.path);
    if (!c.row.empty()) {
      const auto names = Names(model);
      model.list.Select(static_cast<int>(std::find(names.begin(), names.end(), c.row) - names.begin()));
    }
    const tui::MainItem* row = model.Selected();
    ASSERT_NE(row, nullptr);
    account.ClearRequests();
    const std::string name = row->Name;
    Send(model, term::Key("ctrl+r"));
    // Read before Settle, since the closing message replaces the starting one once the radio's
    // work is done.
    const std::string starting = model.list.StatusMessage();
    Settle(model);
    if (c.first_request.empty()) {
      EXPECT_EQ(starting, "No radio can start from " + name);
      // A refusal must also be silent on the network: not one request may follow the key.
      EXPECT_TRUE(account.Calls().empty()) << ::testing::PrintToString(account.Calls());
      continue;
    }
    EXPECT_EQ(starting, "Starting radio for " + name);
    // How it ended shows in the status line.
    const std::string ended = model.list.StatusMessage();
    // Both endings pass, because this case is about what the radio was started from; the request
    // checks below settle that.
    EXPECT_TRUE(ended == "Radio for " + name + " is playing" || ended.rfind("Cannot start a radio: ", 0) == 0) << ended;
    const std::string call = FirstCallLike(account, c.first_request);
    EXPECT_FALSE(call.empty()) << ::testing::PrintToString(account.Calls());
    if (c.seeded_by_row_id) {
      ASSERT_FALSE(row->ID.empty());
      EXPECT_NE(call.find(row->ID), std::string::npos) << call;
    }
    // Only the main menu case has this row name. The case that opens Road Trip first leaves row
    // empty and is checked by its track ID instead.
    if (c.row == "Road Trip") {
      EXPECT_EQ(call.rfind("GET /playlists/" + playlist_id + "/items", 0), 0u) << call;
    }
  }
}

TEST_F(TuiActions, ASecondRadioWaitsForNone) {
  MainModel model = Reach({"Saved Tracks"});
  // A radio still being built holds the radio slot.
  std::promise<void> release;
  // Shared because the lambda captures it by copy, and a plain std::future can only be moved.
  std::shared_future<void> released = release.get_future().share();
  // A true result shows that the slot was free and this task now holds it until the promise is
  // set.
  ASSERT_TRUE(model.runtime->SpawnRadio([released] { released.wait(); }));
  account.ClearRequests();
  Send(model, term::Key("ctrl+r"));
  EXPECT_EQ(model.list.StatusMessage(), "A radio is still starting; try again soon");
  // Must come before Settle, as the held task cannot end until the promise is set.
  release.set_value();
  Settle(model);
  EXPECT_TRUE(account.Calls().empty()) << "no second radio was started";

  // The same key on the same row now works, which shows that the slot is given back when its task
  // ends.
  Send(model, term::Key("ctrl+r"));
  EXPECT_EQ(model.list.StatusMessage().rfind("Starting radio for ", 0), 0u);
  Settle(model);
  EXPECT_FALSE(FirstCallLike(account, "GET /recommendations?").empty());
}

TEST_F(TuiActions, CopyByKindOfRow) {
  struct Case {
    std::vector<std::string> path;
    std::string row;
    std::string link_kind;  // the link copied is https://open.spotify.com/<kind>/<id>; "" = nothing copied
  };
  const Case cases[] = {
      {{}, "Saved Tracks", ""},
      {{}, "Albums", ""},
      {{}, "Road Trip", "playlist"},
      {{"Saved Tracks"}, "", "track"},
      {{"Albums"}, "", "album"},
      {{"Artists"}, "", "artist"},
      {{"Albums", "*"}, "", "track"},
      {{"Road Trip"}, "", "track"},
      {{"search", "Tracks"}, "", "track"},
      {{"search", "Albums"}, "", "album"},
      {{"search"}, "Artists", ""},
      {{"d"}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.path) + " " + c.row);
    MainModel model = Reach(c.path);
    if (!c.row.empty()) {
      const auto names = Names(model);
      model.list.Select(static_cast<int>(std::find(names.begin(), names.end(), c.row) - names.begin()));
    }
    const tui::MainItem* row = model.Selected();
    ASSERT_NE(row, nullptr);
    // The clipboard belongs to the account, which all cases share, so its texts pile up; each case
    // compares with the count from just before its key.
    const auto copied_before = account.clipboard().Texts().size();
    Press(model, "c");
    const auto texts = account.clipboard().Texts();
    if (c.link_kind.empty()) {
      EXPECT_EQ(texts.size(), copied_before);
      EXPECT_EQ(model.list.StatusMessage(), "") << "no message either";
      continue;
    }
    ASSERT_EQ(texts.size(), copied_before + 1);
    // A playlist's link is checked against the ID the emulator handed out in SetUp, the others
    // against the row's own ID.
    const std::string id = c.link_kind == "playlist" ? playlist_id : row->ID;
    EXPECT_EQ(texts.back(), "https://open.spotify.com/" + c.link_kind + "/" + id);
    EXPECT_EQ(model.list.StatusMessage(), "Copied link to " + row->Name);
  }
}

TEST_F(TuiActions, AFailingClipboardFallsBackToTheTerminal) {
  account.clipboard().Fail();
  MainModel model = Reach({"Saved Tracks"});
  Send(model, term::Key("c"));
  // The copy runs as a background task; its failure has to be in before the next message lets the
  // model act on it.
  model.runtime->WaitForTasks();
  // No clipboard program took it: the terminal's clipboard is asked, and the status line says so.
  const term::Cmd cmd = Send(model, tui::RowsWaiting{});
  // The failing clipboard still records the text it was offered, so one entry means one attempt.
  EXPECT_EQ(account.clipboard().Texts().size(), 1u);
  EXPECT_EQ(model.list.StatusMessage(),
            "Copied link to " + SelectedName(model) + " through the terminal (no clipboard)");
  // The fallback is a command returned by the model, so nothing reaches a terminal until it is run
  // here.
  const auto msgs = term::RunNow(cmd);
  ASSERT_EQ(msgs.size(), 1u);
  ASSERT_TRUE(msgs[0].Is<term::ClipboardMsg>());
  EXPECT_EQ(msgs[0].As<term::ClipboardMsg>()->text.rfind("https://open.spotify.com/track/", 0), 0u);
}

TEST_F(TuiActions, RadioFromASongStartsAtItsBeginning) {
  MainModel model = Reach({"Saved Tracks"});
  account.ClearRequests();
  Press(model, "ctrl+r");
  model.runtime->WaitForTasks();
  bool played = false;
  for (const auto& r : account.account().ApiRequests()) {
    if (r.method != "PUT" || r.path != "/v1/me/player/play") continue;
    played = true;
    // Without position_ms the Web API plays the first track from its start.
    EXPECT_FALSE(r.Json().contains("position_ms")) << r.body;
  }
  // Without this check the test would also pass when no play request was sent at all, as the loop
  // would then compare nothing.
  EXPECT_TRUE(played) << ::testing::PrintToString(account.Calls());
}

}  // namespace
}  // namespace melko::tui_testing
