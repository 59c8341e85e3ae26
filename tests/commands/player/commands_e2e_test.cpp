// The playback commands end to end: the built melko against the emulator.
#include <gtest/gtest.h>

#include "support/emulated_account.hpp"

namespace melko {
namespace {

using testing::EmulatedAccount;

emulator::WorldSetup PlayingAlbum(int volume = 50) {
  emulator::WorldSetup s;
  emulator::DeviceSetup d;
  d.id = "d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0";
  d.name = "Kitchen";
  d.is_active = true;
  d.volume_percent = volume;
  s.devices = std::vector<emulator::DeviceSetup>{d};
  emulator::PlaybackSetup p;
  p.context_uri = "spotify:album:" + emulator::Catalogue::Standard().albums()[0].id;
  p.offset = 1;
  p.progress_ms = 30000;
  p.is_playing = false;  // paused, so that the position stands still
  s.playback = p;
  return s;
}

// The last Web API request, as "METHOD /path?query".
std::string LastCall(const EmulatedAccount& account) {
  const auto requests = account.ApiRequests();
  if (requests.empty()) return "";
  const auto& r = requests.back();
  return r.method + " " + r.path.substr(3) + (r.raw_query.empty() ? "" : "?" + r.raw_query);
}

TEST(PlaybackCommands, EachCommandSendsItsRequestAndExitsZero) {
  struct Case {
    std::vector<std::string> args;
    std::string last_call;
  };
  const std::string album = emulator::Catalogue::Standard().albums()[0].id;
  const Case cases[] = {
      {{"pause"}, "PUT /me/player/pause"},
      {{"pa"}, "PUT /me/player/pause"},
      {{"play"}, "PUT /me/player/play"},
      {{"s"}, "PUT /me/player/play"},
      {{"toggleplay"}, "PUT /me/player/play"},
      {{"next"}, "POST /me/player/next"},
      {{"skip"}, "POST /me/player/next"},
      {{"previous"}, "POST /me/player/previous"},
      {{"seek", "f"}, "PUT /me/player/seek?position_ms=35000"},
      {{"seek", "forward"}, "PUT /me/player/seek?position_ms=35000"},
      {{"seek", "b"}, "PUT /me/player/seek?position_ms=25000"},
      {{"seek", "90"}, "PUT /me/player/seek?position_ms=90000"},
      {{"volume", "up"}, "PUT /me/player/volume?volume_percent=55"},
      {{"volume", "down"}, "PUT /me/player/volume?volume_percent=45"},
      {{"v", "70"}, "PUT /me/player/volume?volume_percent=70"},
      {{"mute"}, "PUT /me/player/volume?volume_percent=0"},
      {{"unmute"}, "PUT /me/player/volume?volume_percent=100"},
      {{"repeat"}, "PUT /me/player/repeat?state=context"},
      {{"shuffle"}, "PUT /me/player/shuffle?state=true"},
      {{"like"}, "PUT /me/library?uris=spotify%3Atrack%3A" + emulator::Catalogue::Standard().tracks()[0].id},
  };
  for (const auto& c : cases) {
    EmulatedAccount account;
    ASSERT_TRUE(account.emu().Apply(PlayingAlbum()).ok());
    auto r = account.RunMelko(c.args);
    EXPECT_EQ(r.exit_code, 0) << c.args[0] << ": " << r.err;
    EXPECT_EQ(r.out, "") << c.args[0];
    const std::string last = LastCall(account);
    // The liked track is whichever the album plays; compare up to the id.
    if (c.args[0] == "like") {
      EXPECT_EQ(last.rfind("PUT /me/library?uris=spotify%3Atrack%3A", 0), 0u) << last;
    } else {
      EXPECT_EQ(last, c.last_call) << c.args[0];
    }
  }
}

TEST(PlaybackCommands, ShuffleAndRepeatLogOneInfoRecord) {
  EmulatedAccount account;
  ASSERT_TRUE(account.emu().Apply(PlayingAlbum()).ok());
  auto shuffle = account.RunMelko({"shuffle"});
  EXPECT_EQ(shuffle.err, "{\"level\":\"info\",\"message\":\"Shuffle set totrue\"}\n");
  auto repeat = account.RunMelko({"repeat"});
  EXPECT_EQ(repeat.err, "{\"level\":\"info\",\"message\":\"Repeat set tocontext\"}\n");
}

TEST(PlaybackCommands, SilentCommandsDropErrorsReportingOnesFailWithStatusOne) {
  EmulatedAccount account;
  emulator::WorldSetup idle;
  idle.devices = std::vector<emulator::DeviceSetup>{};
  ASSERT_TRUE(account.emu().Apply(idle).ok());
  auto pause = account.RunMelko({"pause"});
  EXPECT_EQ(pause.exit_code, 0) << "pause with nothing to pause says nothing";
  EXPECT_EQ(pause.out, "");
  EXPECT_EQ(pause.err, "");

  auto next = account.RunMelko({"next"});
  EXPECT_EQ(next.exit_code, 1);
  EXPECT_EQ(next.out, "YOU MUST RUN melko setdevice FIRST\nno playback device is saved: run melko setdevice to pick one\n");
  EXPECT_EQ(next.err.rfind("Error: no playback device is saved", 0), 0u) << next.err;

  auto mute = account.RunMelko({"mute"});
  EXPECT_EQ(mute.exit_code, 1);
  EXPECT_NE(mute.out.find("No active device found"), std::string::npos) << mute.out;
}

TEST(PlaybackCommands, DevicesPrintsTheList) {
  EmulatedAccount account;
  emulator::WorldSetup none;
  none.devices = std::vector<emulator::DeviceSetup>{};
  ASSERT_TRUE(account.emu().Apply(none).ok());
  auto empty = account.RunMelko({"devices"});
  EXPECT_EQ(empty.exit_code, 0);
  EXPECT_EQ(empty.out, "[]\n");
  ASSERT_TRUE(account.emu().Apply(PlayingAlbum()).ok());
  auto one = account.RunMelko({"devices"});
  EXPECT_NE(one.out.find("\"name\": \"Kitchen\""), std::string::npos) << one.out;
}

TEST(PlaybackCommands, PlayUrlPlaysTheLinkedTrack) {
  EmulatedAccount account;
  ASSERT_TRUE(account.emu().Apply(PlayingAlbum()).ok());
  const std::string id = emulator::Catalogue::Standard().tracks()[42].id;
  auto r = account.RunMelko({"playurl", "https://open.spotify.com/track/" + id + "?si=0123abcd"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(account.emu().Player().item_uri, "spotify:track:" + id);
}

}  // namespace
}  // namespace melko
