// `melko radio` in a world read from a file: the built executable against an emulator serving
// a small world file instead of the built-in catalogue, in both profiles.
#include <gtest/gtest.h>

#include <set>

#include "base/files.hpp"
#include "commands/radio/radio_fixture.hpp"

namespace melko::radio_testing {
namespace {

// Checks that the melko executable builds a radio from the tracks and playlists of a world given
// as JSON. RadioWorld makes that JSON; the test saves it, loads it as a catalogue for an emulated
// account, runs the command and reads the resulting playlist back from the emulator. Both sides
// number things through Id and TrackNumber, so the test can name a seed track without searching
// the world. Id pads with zeros to 22 characters: Id('T', 123) is T, eighteen zeros and 123.
std::string Id(char kind, int n) {
  std::string number = std::to_string(n);
  return std::string(1, kind) + std::string(21 - number.size(), '0') + number;
}

constexpr int kGenres = 4;
constexpr int kArtistsPerGenre = 5;
constexpr int kAlbums = 2;
constexpr int kTracksPerAlbum = 10;

// Track `t` of album `b` of artist `a` (artists numbered over all genres).
int TrackNumber(int a, int b, int t) { return (a * kAlbums + b) * kTracksPerAlbum + t; }

// Four genres on a ring, twenty artists, 400 tracks; for every artist a playlist named after
// it that holds mostly its genre, and every playlist also holds a null, an episode and a
// local-file item.
nlohmann::json RadioWorld() {
  const char* genre_names[kGenres] = {"fado", "zydeco", "gamelan", "polka"};
  const char* first[] = {"Ilse", "Ruben", "Maud", "Tariq", "Oona"};
  const char* last[] = {"Varela", "Achterberg", "Nwosu", "Lindgren"};
  nlohmann::json world = {{"genres", nlohmann::json::array()},
                          {"artists", nlohmann::json::array()},
                          {"albums", nlohmann::json::array()},
                          {"playlists", nlohmann::json::array()}};
  for (int g = 0; g < kGenres; ++g) {
    world["genres"].push_back({{"name", genre_names[g]}, {"neighbours", {genre_names[(g + 1) % kGenres]}}});
  }
  const int artists = kGenres * kArtistsPerGenre;
  for (int a = 0; a < artists; ++a) {
    // Integer division puts five artists in a row into one genre, so artist 6 gets 6 / 5 = 1,
    // zydeco, and is called Ruben Achterberg.
    const int g = a / kArtistsPerGenre;
    world["artists"].push_back({{"id", Id('A', a)},
                                {"name", std::string(first[a % kArtistsPerGenre]) + " " + last[g]},
                                {"genres", {genre_names[g]}},
                                {"followers", 1000 * (artists - a)}});
    for (int b = 0; b < kAlbums; ++b) {
      nlohmann::json tracks = nlohmann::json::array();
      for (int t = 0; t < kTracksPerAlbum; ++t) {
        tracks.push_back(
            {{"id", Id('T', TrackNumber(a, b, t))}, {"name", "Song " + std::to_string(TrackNumber(a, b, t))}});
      }
      world["albums"].push_back({{"id", Id('B', a * kAlbums + b)},
                                 {"name", "Record " + std::to_string(a * kAlbums + b)},
                                 {"artists", {Id('A', a)}},
                                 {"release_date", std::to_string(1990 + a + b)},
                                 {"tracks", tracks}});
    }
  }
  unsigned state = 7;
  auto next = [&](int n) {
    // Unsigned overflow wraps, which the generator relies on; the shift then drops the low bits,
    // whose pattern repeats soonest. From 7 the first state is 3429651764, and next(10) gives
    // 13397077 % 10 = 7.
    state = state * 1103515245u + 12345u;
    return static_cast<int>((state >> 8) % static_cast<unsigned>(n));
  };
  for (int a = 0; a < artists; ++a) {
    const int g = a / kArtistsPerGenre;
    nlohmann::json items = {nullptr, "spotify:episode:" + Id('E', a),
                            "spotify:local:Tape:Home:Demo+" + std::to_string(a) + ":180"};
    for (int i = 0; i < 40; ++i) {
      // Mostly the artist's genre, some of the next one, now and then anything.
      const int roll = next(10);
      // Rolls 0 to 6 keep the artist's genre, 7 and 8 take the next on the ring, and 9 draws from
      // all four, which may give the artist's own genre again.
      const int genre = roll < 7 ? g : roll < 9 ? (g + 1) % kGenres : next(kGenres);
      // The first eight tracks come from the playlist's own artist whatever the roll said; after
      // that the genre picks one of its five artists. Draws may repeat, so a playlist can hold the
      // same track twice.
      const int artist = i < 8 ? a : genre * kArtistsPerGenre + next(kArtistsPerGenre);
      items.push_back("spotify:track:" + Id('T', TrackNumber(artist, next(kAlbums), next(kTracksPerAlbum))));
    }
    const std::string name = world["artists"][static_cast<std::size_t>(a)]["name"];
    world["playlists"].push_back({{"id", Id('P', a)},
                                  {"name", name + " radio"},
                                  {"description", "The best of " + name},
                                  {"owner", {{"id", "user" + std::to_string(a)}}},
                                  {"followers", 10 + a},
                                  {"items", items}});
  }
  return world;
}

class RadioInAWorldFile : public ::testing::TestWithParam<emulator::Profile> {};

TEST_P(RadioInAWorldFile, IsBuiltFromTheWorldsTracksAndPlaylists) {
  melko::testing::TempDir dir;
  dir.Write("world.json", RadioWorld().dump());
  auto loaded = emulator::Catalogue::Load(dir.path() + "/world.json");
  ASSERT_TRUE(loaded.ok()) << loaded.error().message();
  emulator::Options o;
  o.profile = GetParam();
  o.catalogue = std::make_shared<const emulator::Catalogue>(std::move(*loaded));
  melko::testing::EmulatedAccount account(o);
  const emulator::Catalogue& world = account.emu().catalogue();

  // Track (6 * 2 + 0) * 10 + 3 = 123, so the playlist is expected to be named "Song 123 -
  // autoradio".
  const std::string seed = Id('T', TrackNumber(6, 0, 3));  // an artist of the second genre
  emulator::WorldSetup s;
  s.devices = std::vector<emulator::DeviceSetup>{{.id = kDeviceId, .name = "Kitchen", .is_active = true}};
  emulator::PlaybackSetup p;
  p.uris = {"spotify:track:" + seed};
  p.is_playing = true;
  s.playback = p;
  s.saved_tracks = 30;
  ASSERT_OK(account.emu().Apply(s));

  const auto radio = account.RunMelko({"radio"});
  ASSERT_EQ(radio.exit_code, 0) << radio.err;
  auto text = ReadFile(account.home().MelkoDir() + "/radio.json");
  ASSERT_TRUE(text.ok());
  const std::string id = nlohmann::json::parse(*text).value("id", "");
  const auto playlist = account.emu().Playlist(id);
  ASSERT_TRUE(playlist.has_value());
  EXPECT_EQ(playlist->name, "Song " + std::to_string(TrackNumber(6, 0, 3)) + " - autoradio");
  // Stops the test before front() on an empty list; besides, the seed alone would not count as a
  // radio.
  ASSERT_GE(playlist->uris.size(), 2u);
  EXPECT_EQ(playlist->uris.front(), "spotify:track:" + seed);
  std::set<std::string> seen;
  for (const auto& uri : playlist->uris) {
    EXPECT_EQ(uri.rfind("spotify:track:", 0), 0u) << "no episode, local file or missing track: " << uri;
    // Fourteen characters are the length of "spotify:track:"; the rest is the id, which has to
    // exist in the loaded world.
    EXPECT_NE(world.FindTrack(uri.substr(14)), nullptr) << uri;
    EXPECT_TRUE(seen.insert(uri).second) << "twice: " << uri;
  }
  EXPECT_EQ(account.emu().Player().context_uri, "spotify:playlist:" + id);

  // How the tracks were found differs by profile, so the request log is checked: Personal has to
  // have read playlists whose ids start with P, as RadioWorld makes them, and Business has to have
  // asked for recommendations.
  if (GetParam() == emulator::Profile::Personal) {
    // The radio was gathered from the world's own public playlists.
    int world_reads = 0;
    for (const auto& r : account.ApiRequests()) {
      if (r.method == "GET" && r.path.rfind("/v1/playlists/P", 0) == 0) ++world_reads;
    }
    EXPECT_GT(world_reads, 0);
  } else {
    EXPECT_FALSE(Only(account.ApiRequests(), "GET", "/recommendations").empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Profiles, RadioInAWorldFile,
                         ::testing::Values(emulator::Profile::Personal, emulator::Profile::Business),
                         [](const ::testing::TestParamInfo<emulator::Profile>& p) {
                           // GoogleTest builds the test name from this, so it has to be unique per
                           // profile and made of letters, digits or underscores.
                           return emulator::ProfileName(p.param);
                         });

}  // namespace
}  // namespace melko::radio_testing
