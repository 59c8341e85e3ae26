// Editing playlists in process against the emulator: one entry removed while the other entries
// of the same track stay where they were, the refusals, and the list of playlists the user may
// change over several pages.
#include "commands/playlist_edit.hpp"

#include <gtest/gtest.h>

#include <set>

#include "support/emulated_account.hpp"

namespace melko::commands {
namespace {

using testing::EmulatedAccount;

// Equal indexes give equal URIs, so a list such as {T(0), T(1), T(0)} holds a real duplicate,
// which the removal must tell apart by position alone.
std::string T(std::size_t i) { return "spotify:track:" + emulator::Catalogue::Standard().tracks()[i].id; }

// The tests pick playlists by index: 0 is the user's own, 1 is bob's but collaborative, 2 is bob's
// and merely public. The ids are filled in the same order, and stay empty if the setup fails.
struct EditWorld {
  EditWorld() {
    emulator::WorldSetup s;
    s.clear_playlists = true;
    s.playlists = {
        {.name = "Repeats", .uris = {T(0), T(1), T(0), T(2), T(0)}},
        {.name = "Shared", .uris = {T(0), T(1), T(0)}, .owner_id = "bob", .collaborative = true},
        {.name = "Bob's", .uris = {T(0), T(1)}, .owner_id = "bob", .is_public = true},
    };
    auto made = account.emu().Apply(s);
    EXPECT_TRUE(made.ok());
    if (made.ok()) ids = made->playlist_ids;
  }
  // Reads the emulator's own state and not the command's answer, so a check sees what the service
  // really holds. at() throws if the setup gave no ids.
  std::vector<std::string> Uris(std::size_t i) const { return account.emu().Playlist(ids.at(i))->uris; }
  EmulatedAccount account;
  std::vector<std::string> ids;
};

TEST(PlaylistEdit, RemovesTheOneEntryAndPutsTheOtherEntriesOfThatTrackBack) {
  struct Case {
    std::size_t playlist;
    std::string uri;
    int position;
    std::vector<std::string> after;
  };
  // Positions count from 0. The first three cases remove the same track as first, middle and last
  // copy: taking position 2 out of 0 1 0 2 0 must leave 0 1 2 0, with both other copies in place.
  const Case cases[] = {
      {0, T(0), 0, {T(1), T(0), T(2), T(0)}},
      {0, T(0), 2, {T(0), T(1), T(2), T(0)}},
      {0, T(0), 4, {T(0), T(1), T(0), T(2)}},
      {0, T(1), 1, {T(0), T(0), T(2), T(0)}},
      {1, T(0), 2, {T(0), T(1)}},  // collaborative: a collaborator may change it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.playlist) + " at " + std::to_string(c.position));
    EditWorld w;
    auto removed = RemoveFromPlaylist(w.account.commands(), w.account.ctx(), w.ids[c.playlist], c.uri, c.position);
    ASSERT_TRUE(removed.ok()) << removed.error().message();
    EXPECT_EQ(w.Uris(c.playlist), c.after);
    // The snapshot returned must be the playlist's current one, so when the edit takes several
    // writes it has to come from the last of them.
    EXPECT_EQ(removed->snapshot_id, w.account.emu().Playlist(w.ids[c.playlist])->snapshot_id);
  }
}

TEST(PlaylistEdit, RefusesWhatItMayNotOrCannotRemoveAndChangesNothing) {
  struct Case {
    std::size_t playlist;
    std::string uri;
    int position;
    std::string reason;  // empty: no particular reason
    std::string text;
  };
  // The messages count entries from 1 while the argument counts from 0: position 0 is reported as
  // entry 1, and position 5, one past the end of the five entries, as entry 6.
  const Case cases[] = {
      {2, T(0), 0, std::string(kPlaylistNotYoursReason), "\"Bob's\" is not your playlist"},
      {0, T(2), 0, "", "\"Repeats\" changed: its entry 1 is no longer that track; nothing was removed"},
      {0, T(0), 5, "", "its entry 6 is no longer that track"},
      {0, T(0), -1, "", "nothing was removed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EditWorld w;
    const auto before = w.Uris(c.playlist);
    auto removed = RemoveFromPlaylist(w.account.commands(), w.account.ctx(), w.ids[c.playlist], c.uri, c.position);
    ASSERT_FALSE(removed.ok());
    EXPECT_EQ(removed.error().reason(), c.reason);
    EXPECT_NE(removed.error().message().find(c.text), std::string::npos) << removed.error().message();
    EXPECT_EQ(w.Uris(c.playlist), before);
    // The world is new for each case, so its log holds this one attempt. A write that was later
    // undone would leave the URIs equal, but it would show up here.
    for (const auto& r : w.account.ApiRequests()) {
      EXPECT_TRUE(r.method == "GET") << r.method << " " << r.path << ": only reads";
    }
  }
}

TEST(PlaylistEdit, TheEditableListReadsEveryPageAndLeavesOutWhatTheUserOnlyFollows) {
  EmulatedAccount account;
  emulator::WorldSetup s;
  s.clear_playlists = true;
  // The remainder of i by 3 chooses the kind, 40 playlists of each: 0 has no owner set and is the
  // user's own, 1 is bob's public one, 2 is bob's collaborative one. Remainders 0 and 2 are
  // editable, so 80 names are expected.
  for (int i = 0; i < 120; ++i) {
    emulator::PlaylistSetup p;
    p.name = "P" + std::to_string(i);
    p.owner_id = i % 3 == 0 ? "" : "bob";  // own, followed only, collaborative
    p.is_public = i % 3 == 1;
    p.collaborative = i % 3 == 2;
    s.playlists.push_back(p);
  }
  ASSERT_TRUE(account.emu().Apply(s).ok());
  auto list = EditablePlaylists(account.commands(), account.ctx());
  ASSERT_TRUE(list.ok()) << list.error().message();
  // Sets are compared because the test is about which playlists are listed, not about their order.
  std::set<std::string> names;
  for (const auto& p : *list) names.insert(p.name);
  std::set<std::string> want;
  for (int i = 0; i < 120; ++i) {
    if (i % 3 != 1) want.insert("P" + std::to_string(i));
  }
  EXPECT_EQ(names, want);
  int pages = 0;
  for (const auto& r : account.ApiRequests()) {
    if (r.path == "/v1/me/playlists") {
      ++pages;
      EXPECT_EQ(r.Param("limit"), "50");
    }
  }
  // 120 playlists at 50 a page come as 50, 50 and 20, hence three requests.
  EXPECT_EQ(pages, 3);
}

}  // namespace
}  // namespace melko::commands
