// melko queue and melko queue add, end to end against the emulator: the printed queue, its JSON, what
// gets queued, the errors and the exit statuses.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/emulated_account.hpp"

namespace melko::cmd {
namespace {

using testing::EmulatedAccount;

// Runs melko queue and melko queue add against an emulated account and reads the player's queue
// back from the emulator. QueueWorld starts with track 0 playing and track 1 queued, and the
// expected lengths build on that one queued item. In the test that adds things, the runs share one
// world, so each step counts on top of the steps before it and their order matters.
const emulator::Catalogue& Cat() { return emulator::Catalogue::Standard(); }

struct QueueWorld {
  QueueWorld() : account(emulator::Options{.profile = emulator::Profile::Business}) {
    emulator::WorldSetup s;
    emulator::DeviceSetup d;
    d.name = "Kitchen";
    d.is_active = true;
    s.devices = std::vector<emulator::DeviceSetup>{d};
    emulator::PlaybackSetup p;
    p.uris = {"spotify:track:" + Cat().tracks()[0].id};
    // One item is waiting from the start, so a queue that nothing was added to has length 1.
    p.queue = {"spotify:track:" + Cat().tracks()[1].id};
    s.playback = p;
    s.playlists = {{.name = "Mine", .tracks = 3}};
    auto ids = account.emu().Apply(s);
    // The check is not fatal because a constructor cannot use ASSERT; after a failed setup
    // playlist_id stays empty.
    EXPECT_TRUE(ids.ok());
    if (ids.ok()) playlist_id = ids->playlist_ids[0];
  }
  EmulatedAccount account;
  std::string playlist_id;
};

TEST(QueueCommand, PrintsThePlayingItemThenTheQueueOneLineEach) {
  QueueWorld w;
  const auto run = w.account.RunMelko({"queue"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  const std::string first = Cat().tracks()[0].name;
  const std::string second = Cat().tracks()[1].name;
  // The playing item is marked and has to be the very first thing printed; the queued one starts a
  // line of its own without the mark.
  ASSERT_EQ(run.out.rfind("▶ " + first, 0), 0u) << run.out;
  EXPECT_NE(run.out.find("\n" + second), std::string::npos) << run.out;

  const auto json = w.account.RunMelko({"queue", "--json"});
  EXPECT_EQ(json.exit_code, 0) << json.err;
  // With false as the last argument a syntax error gives a discarded value and no exception, so
  // the check below can show the output that failed to parse.
  const auto parsed = nlohmann::json::parse(json.out, nullptr, false);
  ASSERT_FALSE(parsed.is_discarded()) << json.out;
  EXPECT_EQ(parsed["currently_playing"]["name"], first);
  ASSERT_TRUE(parsed["queue"].is_array());
  // Fatal, because taking element 0 of an empty array would be undefined.
  ASSERT_FALSE(parsed["queue"].empty());
  EXPECT_EQ(parsed["queue"][0]["name"], second);
}

TEST(QueueCommand, AddsATrackAnAlbumOrAPlaylistInOrder) {
  QueueWorld w;
  const auto& track = Cat().tracks()[5];
  auto run = w.account.RunMelko({"queue", "add", "https://open.spotify.com/track/" + track.id + "?si=x"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  auto queue = w.account.emu().Player().queue;
  // The item from the setup and the new track: 1 + 1. The new one goes to the end, at index 1.
  ASSERT_EQ(queue.size(), 2u);
  EXPECT_EQ(queue[1], "spotify:track:" + track.id);

  const auto& album = Cat().albums()[3];
  run = w.account.RunMelko({"queue", "add", "spotify:album:" + album.id});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  queue = w.account.emu().Player().queue;
  // Two items were there, and the album adds one for each of its tracks. Album track i is
  // therefore at index 2 + i.
  ASSERT_EQ(queue.size(), 2 + album.track_ids.size());
  for (std::size_t i = 0; i < album.track_ids.size(); ++i)
    EXPECT_EQ(queue[2 + i], "spotify:track:" + album.track_ids[i]);

  run = w.account.RunMelko({"queue", "add", "spotify:playlist:" + w.playlist_id});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  const auto listed = w.account.emu().Playlist(w.playlist_id)->uris;
  queue = w.account.emu().Player().queue;
  ASSERT_EQ(queue.size(), 2 + album.track_ids.size() + listed.size());
  // Only the tail is compared, as the items before it were checked above. The size is cast to a
  // signed type because it is subtracted from an iterator.
  EXPECT_TRUE(std::equal(listed.begin(), listed.end(), queue.end() - static_cast<long>(listed.size())));
}

TEST(QueueCommand, RefusesWhatCannotBeQueuedWithStatusOne) {
  QueueWorld w;
  const std::vector<std::vector<std::string>> cases = {
      {"queue", "add", "notalink"},
      {"queue", "add", "spotify:artist:" + Cat().artists()[0].id},  // a link of the wrong kind
      {"queue", "add"},
      {"queue", "remove", "x"},
  };
  for (const auto& args : cases) {
    const auto run = w.account.RunMelko(args);
    EXPECT_EQ(run.exit_code, 1) << args.back() << ": " << run.out << run.err;
  }
  // The item from the setup is still the only one, so none of the refused runs queued something
  // before failing.
  EXPECT_EQ(w.account.emu().Player().queue.size(), 1u) << "nothing was queued";
  EXPECT_NE(w.account.RunMelko({"queue", "add", "spotify:artist:" + Cat().artists()[0].id})
                .out.find("an artist cannot be queued"),
            std::string::npos);
}

}  // namespace
}  // namespace melko::cmd
