// Search within the published limits, end to end: 10 per request, one request per typed search, results
// kept when going back, and result lists that page on up to what the service found.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <set>
#include <string>
#include <thread>

#include "support/emulated_account.hpp"
#include "tui/tmux_melko.hpp"
#include "tui/tui_fixture.hpp"

namespace melko::tui_testing {
namespace {

using testing::HaveTmux;

// Drives melko inside tmux against an emulated account: keys go in, the tests wait for text on the
// screen, and the emulator's request log shows what was asked of the service. The emulated world
// has to be set up before melko starts, and the log is cleared just before the step under test so
// that start-up requests do not count. Fixed pauses give an unwanted request time to reach the log
// before it is read. Without tmux the tests are skipped.
std::vector<emulator::LoggedRequest> Searches(testing::EmulatedAccount& account) {
  std::vector<emulator::LoggedRequest> out;
  for (const auto& r : account.ApiRequests())
    if (r.path == "/v1/search") out.push_back(r);
  return out;
}

// "440 tracks found" on the search menu.
int Found(const std::string& screen, const std::string& kind) {
  std::smatch m;
  // -1 tells a missing text apart from a real count of 0. For "440 tracks found" the captured
  // group is "440".
  if (!std::regex_search(screen, m, std::regex("([0-9]+) " + kind + " found"))) return -1;
  return std::stoi(m[1]);
}

TEST(TuiSearch, OneRequestPerSearchAtTenAndTheResultsKeptAndPagedOn) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  testing::EmulatedAccount account;  // today's applications: at most 10 per search request
  ASSERT_TRUE(account.emu().Apply(OneDevice()).ok());
  TmuxMelko tmux(account.MelkoEnv(), "");
  ASSERT_TRUE(tmux.started());
  std::string screen;
  // Keys are sent only once the first screen is up, and start-up requests are in the log by then,
  // ready to be cleared.
  ASSERT_TRUE(tmux.WaitForText("MELKO", &screen)) << screen;
  account.emu().ClearRequests();
  tmux.Keys("s");
  tmux.Literal("a");
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitForText("tracks found", &screen)) << screen;
  const int tracks = Found(screen, "tracks");
  // The paging part below waits for more than 60 items, which a smaller result could not reach.
  ASSERT_GT(tracks, 60) << screen;
  auto searches = Searches(account);
  ASSERT_EQ(searches.size(), 1u) << "one request for the four kinds";
  EXPECT_EQ(searches[0].Param("type"), "album,artist,playlist,track");
  EXPECT_LE(std::stoi(searches[0].Param("limit")), 10);

  // Into the tracks found, back to the menu and in again: the second visit asks for nothing.
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitForText("Search: a · Tracks", &screen)) << screen;
  // Opening the list may itself ask for more; the pause lets such requests land before the count
  // is taken as the baseline.
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  tmux.Keys("Escape");
  ASSERT_TRUE(tmux.WaitForText("tracks found", &screen)) << screen;
  const std::size_t before = Searches(account).size();
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitForText("Search: a · Tracks", &screen)) << screen;
  tmux.Keys("Escape");
  ASSERT_TRUE(tmux.WaitForText("tracks found", &screen)) << screen;
  // Proving that nothing was sent needs a wait, or a late request would be missed.
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  EXPECT_EQ(Searches(account).size(), before) << "back and forward again send nothing";

  // The list pages on past 50 as the view nears its end, 10 at a time, each part asked once.
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitForText("Search: a · Tracks", &screen)) << screen;
  // Reads the list's "N items" count. A screen without it gives 0, which keeps the loop below
  // going.
  auto items = [](const std::string& sc) {
    std::smatch m;
    return std::regex_search(sc, m, std::regex("([0-9]+) items")) ? std::stoi(m[1]) : 0;
  };
  // Each page down brings the view nearer the end of what is loaded. The bound of 40 tries at 150
  // ms ends the loop after about 6 seconds if the list stops growing.
  for (int i = 0; i < 40 && items(screen) <= 60; ++i) {
    tmux.Keys("NPage");
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    screen = tmux.Capture();
  }
  EXPECT_GT(items(screen), 60) << screen;
  std::set<std::string> offsets;
  for (const auto& r : Searches(account)) {
    EXPECT_LE(std::stoi(r.Param("limit")), 10);
    // The first request asks for four kinds at once, so its type is not "track" and it is left
    // out. Among the follow-up requests a repeated offset makes insert report false.
    if (r.Param("type") == "track") {
      EXPECT_TRUE(offsets.insert(r.Param("offset")).second) << "asked twice";
    }
  }
}

TEST(TuiSearch, AnArtistsAlbumsAreAskedTenAtATimeAndStopAtTheTotal) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  testing::EmulatedAccount account;
  emulator::WorldSetup s = OneDevice();
  s.followed_artists = 1;
  ASSERT_TRUE(account.emu().Apply(s).ok());
  // The emulator picks the artist, so the test looks up the id and name to know which text and
  // path to expect.
  const auto followed = account.emu().FollowedArtistIds();
  ASSERT_EQ(followed.size(), 1u);
  const auto* artist = account.emu().catalogue().FindArtist(followed[0]);
  ASSERT_NE(artist, nullptr);
  TmuxMelko tmux(account.MelkoEnv(), "");
  ASSERT_TRUE(tmux.started());
  std::string screen;
  ASSERT_TRUE(tmux.WaitForText("1 artist", &screen)) << screen;
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitForText(artist->name, &screen)) << screen;
  account.emu().ClearRequests();
  tmux.Keys("Enter");
  // The name followed by " · " is the heading of the opened artist; the name alone was already on
  // the previous screen.
  ASSERT_TRUE(tmux.WaitForText(artist->name + " · ", &screen)) << screen;
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  int asked = 0;
  for (const auto& r : account.ApiRequests()) {
    if (r.path != "/v1/artists/" + artist->id + "/albums") continue;
    ++asked;
    EXPECT_LE(std::stoi(r.Param("limit")), 10);
    EXPECT_EQ(r.Param("include_groups"), "album,single,appears_on");
    EXPECT_EQ(r.Param("market"), "");
    const std::string offset = r.Param("offset");
    // A missing offset counts as 0. With 23 albums the offsets 0, 10 and 20 pass and 30 fails; the
    // minimum of 1 lets an artist without albums still be asked once at offset 0.
    EXPECT_LT(std::stoi(offset.empty() ? "0" : offset), std::max<int>(1, static_cast<int>(artist->album_ids.size())))
        << "nothing asked past the total";
  }
  EXPECT_GE(asked, 1);
  // How many albums the artist has depends on the catalogue, so the exact count is checked only
  // when one page of 10 can hold them.
  if (artist->album_ids.size() <= 10) {
    EXPECT_EQ(asked, 1) << "a short list is one request, with no read past its end";
  }
}

}  // namespace
}  // namespace melko::tui_testing
