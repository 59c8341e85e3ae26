// How melko's own recommendations find tracks that go with the seed when no playlist is
// named after it, in small world files: the seed artist's genres lead to the genre's own
// tracks and albums; a common word as a name does not read playlists that merely contain it;
// the user's top tracks come in only where they relate to the seed.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "base/files.hpp"
#include "commands/radio/radio_fixture.hpp"

namespace melko::radio_testing {
namespace {

// Pads the number with zeros to 21 digits behind the kind letter, which gives the 22 characters of
// a Spotify id: Id('T', 578) is "T", eighteen zeros and "578". GenreOfTrack and ArtistOfTrack read
// the number back from those digits.
std::string Id(char kind, int n) {
  std::string number = std::to_string(n);
  return std::string(1, kind) + std::string(21 - number.size(), '0') + number;
}

constexpr int kGenres = 6;
constexpr int kArtistsPerGenre = 12;
constexpr int kAlbums = 2;
constexpr int kTracksPerAlbum = 8;
const char* const kGenreNames[kGenres] = {"fado", "zydeco", "gamelan", "polka", "yodel", "qawwali"};
constexpr int kHeart = 3 * kArtistsPerGenre;        // the first polka artist, called "Heart"
constexpr int kUnnamed = 1 * kArtistsPerGenre + 7;  // a zydeco artist no playlist is named after

// Tracks are numbered densely by artist, album and position, so dividing by an artist's 16 tracks
// gives the artist back. Track 2 of album 0 by artist 36 is (36 * 2 + 0) * 8 + 2 = 578, and 578 /
// 16 = 36. b must stay below kAlbums and t below kTracksPerAlbum, or the number falls to another
// album or artist.
int TrackNumber(int a, int b, int t) { return (a * kAlbums + b) * kTracksPerAlbum + t; }
int GenreOfArtist(int a) { return a / kArtistsPerGenre; }

// Six genres with nothing in common, twelve artists each. Playlists are named only after the
// fado artists (holding fado); a few after "polka" (holding polka); and many "Heartbreak"
// playlists hold qawwali. No playlist names a zydeco artist or zydeco itself.
nlohmann::json KinWorld() {
  nlohmann::json world = {{"genres", nlohmann::json::array()},
                          {"artists", nlohmann::json::array()},
                          {"albums", nlohmann::json::array()},
                          {"playlists", nlohmann::json::array()}};
  // The empty neighbour lists matter: a track of another genre in the radio cannot be excused as
  // coming from a related one.
  for (const char* g : kGenreNames) world["genres"].push_back({{"name", g}, {"neighbours", nlohmann::json::array()}});
  const char* syllables[] = {"ka", "lo", "mi", "ren", "sa", "to", "vel", "dor", "an", "is", "ul", "bra"};
  // A small generator with a fixed start, so the numbers do not come from a random device. The
  // unsigned arithmetic wraps by definition, and the shift in next() drops the low bits, which
  // repeat after short periods.
  unsigned state = 11;
  auto next = [&](int n) {
    state = state * 1103515245u + 12345u;
    return static_cast<int>((state >> 8) % static_cast<unsigned>(n));
  };
  const int artists = kGenres * kArtistsPerGenre;
  for (int a = 0; a < artists; ++a) {
    // No syllable is the beginning of another, and the pair a % 12, a / 12 differs from artist to
    // artist, so the invented first words never collide. Artist 0 becomes "Karen kakax".
    std::string name = a == kHeart ? "Heart"
                                   : std::string(syllables[a % 12]) + syllables[(a / 12 + 3) % 12] + " " +
                                         syllables[(a * 7) % 12] + syllables[(a / 5) % 12] + "x";
    name[0] = static_cast<char>(std::toupper(name[0]));
    world["artists"].push_back({{"id", Id('A', a)},
                                {"name", name},
                                {"genres", {kGenreNames[GenreOfArtist(a)]}},
                                {"followers", 100 + next(100000)}});
    for (int b = 0; b < kAlbums; ++b) {
      nlohmann::json tracks = nlohmann::json::array();
      for (int t = 0; t < kTracksPerAlbum; ++t) {
        tracks.push_back({{"id", Id('T', TrackNumber(a, b, t))},
                          {"name", "Song " + std::to_string(TrackNumber(a, b, t))},
                          {"popularity", 10 + next(80)}});
      }
      world["albums"].push_back({{"id", Id('B', a * kAlbums + b)},
                                 {"name", "Record " + std::to_string(a * kAlbums + b)},
                                 {"artists", {Id('A', a)}},
                                 {"release_date", std::to_string(1980 + next(30))},
                                 {"tracks", tracks}});
    }
  }
  // Artist, album and position are drawn anew for each entry, so a playlist may hold the same
  // track more than once.
  auto track_of = [&](int genre) {
    const int artist = genre * kArtistsPerGenre + next(kArtistsPerGenre);
    return "spotify:track:" + Id('T', TrackNumber(artist, next(kAlbums), next(kTracksPerAlbum)));
  };
  int playlist = 0;
  // The id comes from a running number, so the order of the calls below decides it: 0 to 11 for
  // the fado artists, 12 to 14 for the polka parties, 15 to 26 for the Heartbreak lists. The test
  // counts reads by these numbers, so new playlists belong at the end or its bound must move.
  auto add = [&](const std::string& name, int genre, int count) {
    nlohmann::json items = nlohmann::json::array();
    for (int i = 0; i < count; ++i) items.push_back(track_of(genre));
    world["playlists"].push_back({{"id", Id('P', playlist)},
                                  {"name", name},
                                  {"description", ""},
                                  {"owner", {{"id", "user" + std::to_string(playlist)}}},
                                  {"followers", 10 + playlist},
                                  {"items", items}});
    ++playlist;
  };
  for (int a = 0; a < kArtistsPerGenre; ++a) add(world["artists"][static_cast<std::size_t>(a)]["name"], 0, 30);
  for (int i = 0; i < 3; ++i) add("Polka party " + std::to_string(i + 1), 3, 30);
  for (int i = 0; i < 12; ++i) add("Heartbreak hits " + std::to_string(i + 1), 5, 30);
  return world;
}

std::string GenreOfTrack(const std::string& id) {
  // Undoes TrackNumber. std::stoi reads base ten, so the leading zeros do no harm: 578 / 16 is
  // artist 36, and 36 / 12 = 3 is polka.
  const int n = std::stoi(id.substr(1));
  return kGenreNames[GenreOfArtist(n / (kAlbums * kTracksPerAlbum))];
}
std::string ArtistOfTrack(const std::string& id) {
  return Id('A', std::stoi(id.substr(1)) / (kAlbums * kTracksPerAlbum));
}

class KinRadio : public ::testing::Test {
 protected:
  // Static because the constructor calls it to initialise the account, before any member exists.
  static emulator::Options WorldOptions() {
    auto loaded = emulator::Catalogue::FromJson(KinWorld(), "kin world");
    EXPECT_TRUE(loaded.ok()) << loaded.error().message();
    emulator::Options o;
    // With this profile the service gives no recommendations, so the radio has to come from
    // melko's own source.
    o.profile = emulator::Profile::Personal;
    o.catalogue = std::make_shared<const emulator::Catalogue>(std::move(*loaded));
    return o;
  }
  KinRadio() : a(WorldOptions()) {
    // The user plays fado most: the top tracks (the saved ones) are all fado.
    emulator::WorldSetup s = a.Playing();
    s.saved_tracks = 60;
    // EXPECT rather than ASSERT, because a fatal assertion returns from its function with a void
    // expression, which a constructor cannot do.
    EXPECT_TRUE(a.emu().Apply(s).ok());
  }

  // The radio recorded now, as track ids.
  std::vector<std::string> Radio() {
    auto text = ReadFile(a.RadioFile());
    EXPECT_TRUE(text.ok());
    // An unreadable file is replaced by "{}", so the id comes out empty instead of the parser
    // throwing; the failed read is already reported by the line before.
    const std::string id = nlohmann::json::parse(text.ok() ? *text : "{}").value("id", "");
    const auto radio = a.emu().Playlist(id);
    return radio ? Ids(radio->uris) : std::vector<std::string>{};
  }
  std::string RadioId() {
    auto text = ReadFile(a.RadioFile());
    return nlohmann::json::parse(text.ok() ? *text : "{}").value("id", "");
  }
  // Seeds the radio with the third track of the artist's first album. A failing ASSERT_OK leaves
  // this helper alone, so the test body carries on to its own check of the radio's size.
  void BuildFrom(int artist) {
    spotify::SimplifiedTrack song;
    song.id = Id('T', TrackNumber(artist, 0, 2));
    song.name = "Seed";
    ASSERT_OK(a.commands().RadioGivenSong(a.ctx(), song, 0));
  }

  RadioAccount a;
};

struct KinCase {
  // Becomes the end of the test's name, where googletest accepts letters, digits and underscores.
  const char* what;
  int artist;
};

// KinRadio already derives from ::testing::Test, so the parameter comes from the bare interface;
// TestWithParam would bring in a second Test base.
class KinSeeds : public KinRadio, public ::testing::WithParamInterface<KinCase> {};

TEST_P(KinSeeds, TheFirstHundredAreOfTheSeedsGenreAndNoArtistHasMoreThanTen) {
  BuildFrom(GetParam().artist);
  const auto radio = Radio();
  // The loops below read positions 0 to 100, hence 101 tracks and not 100.
  ASSERT_GE(radio.size(), 101u);
  const std::string genre = kGenreNames[GenreOfArtist(GetParam().artist)];
  const auto saved = a.emu().SavedTrackIds();
  const std::set<std::string> top(saved.begin(), saved.end());
  std::size_t on_genre = 0;
  std::map<std::string, int> by_artist;
  for (std::size_t i = 0; i < 100; ++i) ++by_artist[ArtistOfTrack(radio[i])];
  // Starts after the seed, which is of its own genre by definition and would flatter the count;
  // the artist count above includes it.
  for (std::size_t i = 1; i <= 100; ++i) {
    on_genre += GenreOfTrack(radio[i]) == genre;
    if (top.count(radio[i]) > 0) {
      EXPECT_EQ(GenreOfTrack(radio[i]), genre) << "a top track unrelated to the seed: " << radio[i];
    }
  }
  EXPECT_GE(on_genre, 90u) << "of the first 100 after the seed, in " << genre;
  for (const auto& [artist, n] : by_artist) EXPECT_LE(n, 10) << artist << " in the first 100, the seed included";
  std::size_t heartbreak_reads = 0;
  for (const auto& r : a.Sent()) {
    if (r.method != "GET" || r.path.rfind("/v1/playlists/P", 0) != 0) continue;
    // std::stoi skips no letters but stops at the slash after the digits, so an id ending in 015
    // followed by "/items" gives 15.
    const int n = std::stoi(r.path.substr(std::string("/v1/playlists/P").size()));
    // Twelve artist playlists and three polka ones are added first, so numbers from 15 up are the
    // Heartbreak playlists.
    heartbreak_reads += n >= kArtistsPerGenre + 3;
  }
  EXPECT_EQ(heartbreak_reads, 0u) << "a playlist that holds the name only inside a word is not read";
  EXPECT_LE(a.Sent().size(), 45u) << "requests of the whole radio";
}

INSTANTIATE_TEST_SUITE_P(Seeds, KinSeeds,
                         ::testing::Values(KinCase{"unnamed", kUnnamed}, KinCase{"common_word", kHeart}),
                         [](const ::testing::TestParamInfo<KinCase>& p) { return std::string(p.param.what); });

}  // namespace
}  // namespace melko::radio_testing
