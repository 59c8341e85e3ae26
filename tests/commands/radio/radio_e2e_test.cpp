// `melko radio`, `melko refillradio` and `melko clearradio` as a user runs them: the built
// executable against the emulator, checking exit status, output and the files left behind.
#include <gtest/gtest.h>

#include "base/files.hpp"
#include "commands/radio/radio_fixture.hpp"

namespace melko::radio_testing {
namespace {

std::string RecordedId(RadioAccount& a) {
  auto text = ReadFile(a.RadioFile());
  EXPECT_TRUE(text.ok());
  return nlohmann::json::parse(text.ok() ? *text : "{}").value("id", "");
}

TEST(RadioEndToEnd, RadioThenRefillThenClear) {
  RadioAccount a;
  emulator::WorldSetup s = a.Playing();
  s.saved_tracks = 30;
  ASSERT_OK(a.emu().Apply(s));

  const auto radio = a.account().RunMelko({"radio"});
  EXPECT_EQ(radio.exit_code, 0) << radio.err;
  EXPECT_EQ(radio.out, "");
  const std::string id = RecordedId(a);
  ASSERT_FALSE(id.empty());
  const auto playlist = a.emu().Playlist(id);
  ASSERT_TRUE(playlist.has_value());
  EXPECT_EQ(playlist->name, a.emu().catalogue().tracks()[0].name + " - autoradio");
  EXPECT_EQ(playlist->uris.front(), CatalogueTrackUri(0)) << "the playing track leads its radio";
  const auto player = a.emu().Player();
  EXPECT_EQ(player.context_uri, "spotify:playlist:" + id);
  EXPECT_EQ(player.repeat, "context");
  const auto store = a.StoreIds();
  ASSERT_TRUE(store.has_value());
  EXPECT_EQ(Uris(*store), playlist->uris) << "every track placed in the radio is recorded";

  // Ten tracks later the refill drops them and tops the radio up again.
  ASSERT_OK(a.emu().Apply(a.Playing("spotify:playlist:" + id, 10)));
  const auto refill = a.account().RunMelko({"refillradio"});
  EXPECT_EQ(refill.exit_code, 0) << refill.err;
  const auto refilled = a.emu().Playlist(id);
  EXPECT_EQ(refilled->uris.front(), playlist->uris[10]);
  EXPECT_GT(refilled->uris.size(), playlist->uris.size() - 10);
  EXPECT_EQ(a.emu().Player().repeat, "context");

  const auto clear = a.account().RunMelko({"clearradio"});
  EXPECT_EQ(clear.exit_code, 0) << clear.err;
  EXPECT_EQ(clear.out, "");
  EXPECT_FALSE(a.RadioFileExists());
  EXPECT_EQ(a.StoreIds(), std::nullopt);
  const auto library = a.emu().LibraryPlaylistIds();
  EXPECT_EQ(std::find(library.begin(), library.end(), id), library.end());
  EXPECT_FALSE(a.emu().Player().is_playing);
}

TEST(RadioEndToEnd, APersonalApplicationIsToldItHasNoRecommendations) {
  RadioAccount a(emulator::Profile::Personal);
  ASSERT_OK(a.emu().Apply(a.Playing()));
  const auto radio = a.account().RunMelko({"radio"});
  EXPECT_EQ(radio.exit_code, 1);
  EXPECT_NE(radio.out.find("no access to recommendations"), std::string::npos) << radio.out;
  EXPECT_NE(radio.err.find("Error: "), std::string::npos) << radio.err;
  EXPECT_FALSE(a.RadioFileExists());
  EXPECT_EQ(a.StoreIds(), std::nullopt);
  EXPECT_TRUE(a.emu().LibraryPlaylistIds().empty());
  EXPECT_EQ(a.Calls(), (std::vector<std::string>{"GET /me/player/currently-playing", "GET /recommendations"}));
  EXPECT_TRUE(a.emu().Player().is_playing) << "playback goes on untouched";
}

TEST(RadioEndToEnd, RefillWhileSomethingElsePlaysChangesNothing) {
  RadioAccount a;
  ASSERT_OK(a.emu().Apply(a.Playing()));
  const auto refill = a.account().RunMelko({"refillradio"});
  EXPECT_EQ(refill.exit_code, 0) << refill.err;
  EXPECT_EQ(refill.out, "");
  // No radio was recorded: there is nothing to refill, and no placeholder is made.
  EXPECT_EQ(a.Calls(), (std::vector<std::string>{"GET /me/player/currently-playing"}));
  EXPECT_FALSE(a.RadioFileExists());
  EXPECT_TRUE(a.emu().LibraryPlaylistIds().empty());
}

}  // namespace
}  // namespace melko::radio_testing
