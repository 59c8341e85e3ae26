// Radio operations started at once (as the interface may do) run one after the other.
#include <gtest/gtest.h>

#include <thread>

#include "base/files.hpp"
#include "commands/radio/radio_fixture.hpp"

namespace melko::radio_testing {
namespace {

// "METHOD /path" with a playlist id shown as "*".
std::vector<std::string> Shape(const std::vector<emulator::LoggedRequest>& log, std::size_t from, std::size_t to) {
  std::vector<std::string> out;
  for (std::size_t i = from; i < to && i < log.size(); ++i) {
    std::string path = log[i].path.substr(3);
    if (path.rfind("/playlists/", 0) == 0) path = "/playlists/*";
    out.push_back(log[i].method + " " + path);
  }
  return out;
}

// One radio from its recommendation request on; `recorded`: a radio was recorded before.
std::vector<std::string> OneRadio(bool recorded) {
  std::vector<std::string> calls{"GET /recommendations", "POST /me/playlists", "POST /playlists/*"};
  for (int i = 0; i < 4; ++i) calls.push_back("GET /recommendations");
  calls.insert(calls.end(), {"PUT /me/player/pause", "PUT /me/player/play"});
  if (recorded) calls.push_back("DELETE /me/library");
  calls.push_back("PUT /me/player/repeat");
  for (int i = 0; i < 4; ++i) calls.push_back("POST /playlists/*");
  return calls;
}

TEST(RadioSerial, TwoRadiosStartedTogetherRunOneAfterTheOther) {
  RadioAccount a;
  ASSERT_OK(a.emu().Apply(a.Playing()));
  a.commands().Client();  // signed in before the two start
  // Slow answers would keep both in flight together if nothing held the second back.
  a.emu().AddFault("*", "/v1/*", emulator::Fault::Slow(std::chrono::milliseconds(5)), 1000);
  spotify::SimplifiedTrack song;
  song.id = CatalogueTrackId(10);
  song.name = "Song";
  spotify::SimplifiedArtist artist;
  artist.id = emulator::Catalogue::Standard().artists().at(3).id;
  artist.name = "Artist";
  Status by_song, by_artist;
  std::thread one([&] { by_song = a.commands().RadioGivenSong(a.ctx(), song, 0); });
  std::thread two([&] { by_artist = a.commands().RadioGivenArtist(a.ctx(), artist); });
  one.join();
  two.join();
  ASSERT_OK(by_song);
  ASSERT_OK(by_artist);

  const auto sent = a.Sent();
  const std::size_t first_length = OneRadio(false).size();
  ASSERT_EQ(sent.size(), first_length + OneRadio(true).size());
  EXPECT_EQ(Overlapped(Shape(sent, 0, first_length)), Overlapped(OneRadio(false)));
  EXPECT_EQ(Overlapped(Shape(sent, first_length, sent.size())), Overlapped(OneRadio(true)));
  // The radio left recorded is the second one; its store holds what was added to it.
  std::vector<std::string> second_added;
  for (std::size_t i = first_length; i < sent.size(); ++i) {
    if (sent[i].method == "POST" && sent[i].path.rfind("/v1/playlists/", 0) == 0) {
      for (const auto& id : Ids(BodyUris(sent[i]))) second_added.push_back(id);
    }
  }
  EXPECT_EQ(a.StoreIds(), second_added);
  const auto file = nlohmann::json::parse(ReadFile(a.RadioFile()).value());
  EXPECT_EQ(Uris(second_added), a.emu().Playlist(file["id"].get<std::string>())->uris);
}

}  // namespace
}  // namespace melko::radio_testing
