// `melko radio`, `melko refillradio` and `melko clearradio` as a user runs them: the built
// executable against the emulator, checking exit status, output and the files left behind.
#include <gtest/gtest.h>

#include <set>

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

// A radio of at least 100 tracks led by `lead`, recorded, playing with repeat on.
void ExpectPersonalRadio(RadioAccount& a, const std::string& lead) {
  const std::string id = RecordedId(a);
  ASSERT_FALSE(id.empty());
  const auto playlist = a.emu().Playlist(id);
  ASSERT_TRUE(playlist.has_value());
  EXPECT_GE(playlist->uris.size(), 100u);
  EXPECT_EQ(playlist->uris.front(), "spotify:track:" + lead);
  EXPECT_EQ(std::count(playlist->uris.begin(), playlist->uris.end(), playlist->uris.front()), 1) << "the seed once";
  EXPECT_EQ(std::set<std::string>(playlist->uris.begin(), playlist->uris.end()).size(), playlist->uris.size());
  const auto player = a.emu().Player();
  EXPECT_EQ(player.context_uri, "spotify:playlist:" + id);
  EXPECT_TRUE(player.is_playing);
  EXPECT_EQ(player.repeat, "context");
}

std::size_t RecommendationRequests(RadioAccount& a) { return Only(a.Sent(), "GET", "/recommendations").size(); }

TEST(RadioEndToEnd, APersonalApplicationGetsARadioOfTheSongPlaying) {
  RadioAccount a(emulator::Profile::Personal);
  ASSERT_OK(a.emu().Apply(a.Playing()));
  const auto radio = a.account().RunMelko({"--verbose", "radio"});
  EXPECT_EQ(radio.exit_code, 0) << radio.err;
  EXPECT_EQ(radio.out, "");
  ExpectPersonalRadio(a, CatalogueTrackId(0));
  EXPECT_EQ(RecommendationRequests(a), 1u);
  EXPECT_NE(radio.err.find(R"("source":"melko")"), std::string::npos) << "--verbose says who made each list";
  EXPECT_EQ(radio.err.find(R"("source":"service")"), std::string::npos);
  EXPECT_TRUE(PathExists(a.account().home().MelkoDir() + "/service.json"));

  // One 404 is not yet a fact (it may pass): the next processes, a refill and another radio,
  // each ask once again, and each goes on with its own lists.
  ASSERT_OK(a.emu().Apply(a.Playing("spotify:playlist:" + RecordedId(a), 10)));
  a.ClearLog();
  const auto refill = a.account().RunMelko({"refillradio"});
  EXPECT_EQ(refill.exit_code, 0) << refill.err;
  EXPECT_GT(a.emu().Playlist(RecordedId(a))->uris.size(), 100u);
  ASSERT_OK(a.emu().Apply(a.Playing()));
  const auto again = a.account().RunMelko({"radio"});
  EXPECT_EQ(again.exit_code, 0) << again.err;
  EXPECT_EQ(again.err, "") << "nothing logged without --verbose";
  EXPECT_EQ(RecommendationRequests(a), 2u);
}

TEST(RadioEndToEnd, APersonalApplicationWithNothingPlayingGetsARadioOfASavedTrack) {
  RadioAccount a(emulator::Profile::Personal);
  a.IdleSavedDevice();
  emulator::WorldSetup s;
  s.saved_tracks = 1;
  ASSERT_OK(a.emu().Apply(s));
  const auto radio = a.account().RunMelko({"radio"});
  EXPECT_EQ(radio.exit_code, 0) << radio.err;
  ExpectPersonalRadio(a, a.emu().SavedTrackIds().front());
  EXPECT_EQ(a.emu().Player().device_id, kDeviceId) << "the saved device was woken to play it";
}

// clearradio that cannot reach Spotify, or that Spotify fails, says so and exits 1; the radio
// stays recorded so that the next clear can finish the job.
TEST(RadioEndToEnd, AClearThatFailsSaysSoWithStatusOne) {
  for (const bool unreachable : {false, true}) {
    RadioAccount a;
    ASSERT_OK(a.emu().Apply(a.Playing()));
    ASSERT_EQ(a.account().RunMelko({"radio"}).exit_code, 0);
    const std::string id = RecordedId(a);
    auto env = a.account().MelkoEnv();
    if (unreachable) {
      env["MELKO_API_URL"] = "http://127.0.0.1:" + std::to_string(testing::FreePort()) + "/v1/";
    } else {
      a.emu().AddFault("DELETE", "/v1/me/library", emulator::Fault::ServerError(503), 100);
    }
    const auto clear = testing::RunProcess({MELKO_BINARY, "clearradio"}, env);
    const std::string when = unreachable ? "Spotify unreachable" : "a 503";
    EXPECT_EQ(clear.exit_code, 1) << when << ": " << clear.err;
    EXPECT_EQ(clear.out, "") << when;
    EXPECT_NE(clear.err.find("Error:"), std::string::npos) << when << ": " << clear.err;
    EXPECT_EQ(RecordedId(a), id) << when << ": the radio is still recorded";
    const auto library = a.emu().LibraryPlaylistIds();
    EXPECT_NE(std::find(library.begin(), library.end(), id), library.end()) << when;
  }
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
