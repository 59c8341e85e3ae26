// Radios for an application registered today (no recommendations from the service): every
// radio operation builds its radio from melko's own source, plays it, and the refill tops
// it up. The service is asked for recommendations once; after its 404 never again.
#include <gtest/gtest.h>

#include <set>

#include "base/files.hpp"
#include "commands/radio/radio_fixture.hpp"
#include "commands/radio_internal.hpp"
#include "recommend/source.hpp"
#include "spotify/library.hpp"
#include "spotify/playlists.hpp"

namespace melko::radio_testing {
namespace {

using emulator::Catalogue;
using emulator::Profile;

// The first `n` of `ids` as the radio operations shuffle them with this fixture's random
// source, which draws the low end of every range.
std::vector<std::string> ShuffledFirst(std::vector<std::string> ids, std::size_t n) {
  ScriptedRandom low;
  commands::radio::Shuffle(low, ids);
  ids.resize(std::min(n, ids.size()));
  return ids;
}

class PersonalRadio : public ::testing::Test {
 protected:
  PersonalRadio() : a(Profile::Personal) {}

  // The radio: at least 100 tracks, each once, led by `lead` when given, holding no other
  // seed, playing with `repeat`.
  void ExpectRadio(const std::optional<std::string>& lead, const std::vector<std::string>& seeds,
                   const std::string& repeat) {
    auto text = ReadFile(a.RadioFile());
    ASSERT_TRUE(text.ok());
    const std::string id = nlohmann::json::parse(*text).value("id", "");
    const auto radio = a.emu().Playlist(id);
    ASSERT_TRUE(radio.has_value());
    const auto ids = Ids(radio->uris);
    EXPECT_GE(ids.size(), 100u);
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size()) << "no track twice";
    std::size_t from = 0;
    if (lead) {
      ASSERT_FALSE(ids.empty());
      EXPECT_EQ(ids.front(), *lead);
      from = 1;
    }
    for (const auto& seed : seeds) {
      EXPECT_EQ(std::count(ids.begin() + static_cast<std::ptrdiff_t>(from), ids.end(), seed), 0) << seed;
    }
    const auto player = a.emu().Player();
    EXPECT_EQ(player.context_uri, "spotify:playlist:" + id);
    EXPECT_TRUE(player.is_playing);
    EXPECT_EQ(player.repeat, repeat);
    EXPECT_EQ(Only(a.Sent(), "GET", "/recommendations").size(), asked_service_ ? 0u : 1u)
        << "asked once, and after its 404 no more";
    asked_service_ = true;
  }

  RadioAccount a;
  bool asked_service_ = false;
};

TEST_F(PersonalRadio, FromASong) {
  ASSERT_OK(a.emu().Apply(a.Playing()));
  spotify::SimplifiedTrack song;
  song.id = CatalogueTrackId(10);
  song.name = "Seed Song";
  ASSERT_OK(a.commands().RadioGivenSong(a.ctx(), song, 0));
  ExpectRadio(*song.id, {*song.id}, "context");
  // The first list stays within its budget: 30 requests besides the service's 404.
  const auto sent = a.Sent();
  const auto first_add = std::find_if(sent.begin(), sent.end(), [](const auto& r) {
    return r.method == "POST" && r.path.find("/items") != std::string::npos;
  });
  const auto before = std::count_if(sent.begin(), first_add, [](const auto& r) {
    return r.path.rfind("/v1/search", 0) == 0 || r.path.rfind("/v1/playlists/", 0) == 0 ||
           r.path.rfind("/v1/tracks/", 0) == 0 || r.path.rfind("/v1/artists/", 0) == 0 ||
           r.path.rfind("/v1/albums", 0) == 0 || r.path.rfind("/v1/me/top", 0) == 0;
  });
  EXPECT_LE(before, 30);
}

// The service refuses pages of playlist items over 50 to today's applications: no read of a
// radio asks for more, and none is refused.
TEST_F(PersonalRadio, NoPlaylistReadAsksForMoreThanFifty) {
  ASSERT_OK(a.emu().Apply(a.Playing()));
  spotify::SimplifiedTrack song;
  song.id = CatalogueTrackId(10);
  song.name = "Seed Song";
  ASSERT_OK(a.commands().RadioGivenSong(a.ctx(), song, 0));
  ExpectRadio(CatalogueTrackId(10), {}, "context");
  std::size_t reads = 0;
  std::string read;
  for (const auto& r : a.Sent()) {
    if (r.method != "GET" || r.path.rfind("/v1/playlists/", 0) != 0) continue;
    ++reads;
    read = r.path.substr(std::string("/v1/playlists/").size());
    EXPECT_LE(std::stoi(r.Param("limit").empty() ? "20" : r.Param("limit")), 50) << r.path << "?" << r.raw_query;
    EXPECT_EQ(r.status, 200) << r.path << "?" << r.raw_query;
  }
  EXPECT_GE(reads, 5u) << "the radio was made from playlists";
  // The same service refuses a larger page of one of them.
  ASSERT_NE(read.find("/items"), std::string::npos);
  auto larger = spotify::PlaylistItems(a.commands().Client(), a.ctx(), read.substr(0, read.find('/')),
                                       {.limit = 100, .offset = 0}, "track");
  ASSERT_FALSE(larger.ok());
  EXPECT_EQ(larger.error().http_status(), 400);
  EXPECT_NE(larger.error().message().find("Invalid limit"), std::string::npos) << larger.error().message();
}

TEST_F(PersonalRadio, FromAnArtist) {
  ASSERT_OK(a.emu().Apply(a.Playing()));
  spotify::SimplifiedArtist artist;
  artist.id = Catalogue::Standard().artists().at(3).id;
  artist.name = Catalogue::Standard().artists().at(3).name;
  ASSERT_OK(a.commands().RadioGivenArtist(a.ctx(), artist));
  ExpectRadio(std::nullopt, {}, "context");
}

TEST_F(PersonalRadio, FromAnAlbum) {
  ASSERT_OK(a.emu().Apply(a.Playing()));
  const auto& album = Catalogue::Standard().albums().at(5);
  spotify::SimplifiedAlbum chosen;
  chosen.id = album.id;
  chosen.name = album.name;
  ASSERT_OK(a.commands().RadioFromAlbum(a.ctx(), chosen));
  const auto seeds = ShuffledFirst(album.track_ids, 5);
  ExpectRadio(seeds.front(), seeds, "context");
}

TEST_F(PersonalRadio, FromAPlaylist) {
  emulator::WorldSetup s = a.Playing();
  emulator::PlaylistSetup mine;
  mine.name = "Mine";
  mine.tracks = 40;
  s.playlists = {mine};
  auto made = a.emu().Apply(s);
  ASSERT_TRUE(made.ok());
  auto page = a.commands().Playlists(a.ctx(), 1);
  ASSERT_TRUE(page.ok());
  ASSERT_FALSE(page->items.empty());
  ASSERT_TRUE(page->items[0].has_value());
  const auto playlist = *page->items[0];
  a.ClearLog();
  ASSERT_OK(a.commands().RadioFromPlaylist(a.ctx(), playlist));
  const auto seeds = ShuffledFirst(Ids(a.emu().Playlist(made->playlist_ids[0])->uris), 5);
  ExpectRadio(seeds.front(), seeds, "context");
}

TEST_F(PersonalRadio, FromTheSavedTracks) {
  emulator::WorldSetup s = a.Playing();
  s.saved_tracks = 120;
  ASSERT_OK(a.emu().Apply(s));
  ASSERT_OK(a.commands().RadioFromSavedTracks(a.ctx()));
  const auto saved = a.emu().SavedTrackIds();
  // The random page is the second (offset 50); four seeds from it, then the newest saved track.
  auto seeds = ShuffledFirst({saved.begin() + 50, saved.begin() + 100}, 4);
  seeds.push_back(saved.front());
  ExpectRadio(seeds.front(), seeds, "context");
}

TEST_F(PersonalRadio, TheRefillRemovesWhatWasHeardAndTopsTheRadioUpTowardsFiveHundred) {
  ASSERT_OK(a.emu().Apply(a.Playing()));
  spotify::SimplifiedTrack song;
  song.id = CatalogueTrackId(10);
  song.name = "Seed Song";
  ASSERT_OK(a.commands().RadioGivenSong(a.ctx(), song, 0));
  auto text = ReadFile(a.RadioFile());
  ASSERT_TRUE(text.ok());
  const std::string id = nlohmann::json::parse(*text).value("id", "");
  const auto built = a.emu().Playlist(id)->uris;
  constexpr std::size_t kHeard = 200;
  ASSERT_GT(built.size(), kHeard);

  // Two hundred tracks later, in a new process.
  ASSERT_OK(a.emu().Apply(a.Playing("spotify:playlist:" + id, kHeard)));
  a.StartNewProcess();
  a.ClearLog();
  ASSERT_OK(a.commands().RefillRadio(a.ctx()));
  const auto refilled = a.emu().Playlist(id)->uris;
  EXPECT_EQ(refilled.front(), built[kHeard]) << "the tracks heard are gone";
  for (std::size_t i = 0; i < kHeard; ++i) EXPECT_EQ(std::count(refilled.begin(), refilled.end(), built[i]), 0);
  EXPECT_GE(refilled.size(), built.size() - kHeard + 50) << "topped up towards 500 from " << built.size() - kHeard;
  EXPECT_LE(refilled.size(), 501u);
  EXPECT_EQ(std::set<std::string>(refilled.begin(), refilled.end()).size(), refilled.size()) << "no track twice";
  EXPECT_EQ(a.emu().Player().repeat, "context");
  EXPECT_EQ(Only(a.Sent(), "GET", "/recommendations").size(), 1u) << "one 404 is not a fact yet: asked once more";
}

// The refill in a later process draws on the candidates the radio kept in its store: no
// search, no playlist read, no album read; and a store an older melko wrote (no candidates)
// is refilled as before, keeping what it recorded.
TEST_F(PersonalRadio, TheRefillDrawsOnTheCandidatesTheRadioKept) {
  ASSERT_OK(a.emu().Apply(a.Playing()));
  spotify::SimplifiedTrack song;
  song.id = CatalogueTrackId(10);
  song.name = "Seed Song";
  ASSERT_OK(a.commands().RadioGivenSong(a.ctx(), song, 0));
  auto text = ReadFile(a.RadioFile());
  ASSERT_TRUE(text.ok());
  const std::string id = nlohmann::json::parse(*text).value("id", "");
  const auto built = a.emu().Playlist(id)->uris;
  constexpr std::size_t kHeard = 40;
  ASSERT_GT(built.size(), kHeard);

  ASSERT_OK(a.emu().Apply(a.Playing("spotify:playlist:" + id, kHeard)));
  a.StartNewProcess();
  a.ClearLog();
  ASSERT_OK(a.commands().RefillRadio(a.ctx()));
  const auto refilled = a.emu().Playlist(id)->uris;
  EXPECT_EQ(refilled.front(), built[kHeard]);
  EXPECT_GT(refilled.size(), built.size() - kHeard) << "topped up";
  EXPECT_EQ(std::set<std::string>(refilled.begin(), refilled.end()).size(), refilled.size()) << "no track twice";
  const auto sent = a.Sent();
  EXPECT_LE(sent.size(), 15u) << "requests of the refill";
  EXPECT_TRUE(Only(sent, "GET", "/search").empty()) << "nothing gathered again";
  EXPECT_TRUE(Only(sent, "GET", "/albums").empty());
  std::size_t reads = 0;
  for (const auto& r : sent)
    reads += r.method == "GET" && r.path.rfind("/v1/playlists/", 0) == 0 && r.path.find(id) == std::string::npos;
  EXPECT_EQ(reads, 0u) << "no other playlist read";
}

// The share of `ids` by artists of the seed artist's genres or the genres next to them.
double NearShare(const std::vector<std::string>& ids, const std::string& seed) {
  const Catalogue& cat = Catalogue::Standard();
  std::set<std::string> near;
  for (const auto& g : cat.FindArtist(cat.FindTrack(seed)->artist_ids[0])->genres) {
    near.insert(g);
    for (const auto& n : cat.Neighbours(g)) near.insert(n);
  }
  std::size_t in = 0;
  for (const auto& id : ids) {
    const auto& genres = cat.FindArtist(cat.FindTrack(id)->artist_ids[0])->genres;
    in += std::any_of(genres.begin(), genres.end(), [&](const std::string& g) { return near.count(g) > 0; });
  }
  return ids.empty() ? 0 : static_cast<double>(in) / static_cast<double>(ids.size());
}

// A radio nearly heard through, so that its kept candidates fall short: the refill gathers
// near the radio's seed within a few requests of its own (the albums the radio left for later,
// or further pages of the seed's genre), refused nowhere, and what it adds keeps at least twice
// the seed's genres' share of the catalogue.
TEST_F(PersonalRadio, ARefillBeyondTheKeptCandidatesGathersLittleAndStaysNearTheSeed) {
  ASSERT_OK(a.emu().Apply(a.Playing()));
  spotify::SimplifiedTrack song;
  song.id = CatalogueTrackId(10);
  song.name = "Seed Song";
  ASSERT_OK(a.commands().RadioGivenSong(a.ctx(), song, 0));
  const std::string id = nlohmann::json::parse(ReadFile(a.RadioFile()).value()).value("id", "");
  const auto built = a.emu().Playlist(id)->uris;
  ASSERT_GE(built.size(), 300u);
  const int heard = static_cast<int>(built.size()) - 20;

  ASSERT_OK(a.emu().Apply(a.Playing("spotify:playlist:" + id, heard)));
  a.StartNewProcess();
  a.ClearLog();
  ASSERT_OK(a.commands().RefillRadio(a.ctx()));
  const auto refilled = Ids(a.emu().Playlist(id)->uris);
  ASSERT_GT(refilled.size(), 20u + 50u) << "topped up";
  EXPECT_FALSE(Only(a.Sent(), "GET", "/albums").empty()) << "with albums read for it";
  EXPECT_EQ(std::set<std::string>(refilled.begin(), refilled.end()).size(), refilled.size()) << "no track twice";
  const std::vector<std::string> added(refilled.begin() + 20, refilled.end());
  std::vector<std::string> all;
  for (const auto& t : Catalogue::Standard().tracks()) all.push_back(t.id);
  EXPECT_GE(NearShare(added, *song.id), 2 * NearShare(all, *song.id)) << "the refill stays near the radio's seed";
  std::size_t gathering = 0;
  for (const auto& r : a.Sent()) {
    if (r.path != "/v1/recommendations") {
      EXPECT_LT(r.status, 400) << r.method << " " << r.path << "?" << r.raw_query;
    }
    const bool own = r.path == "/v1/me/player/currently-playing" || r.path == "/v1/me/player/repeat" ||
                     r.path == "/v1/recommendations" || r.path == "/v1/playlists/" + id + "/items";
    if (!own) ++gathering;
  }
  EXPECT_LE(gathering, static_cast<std::size_t>(recommend::kRefillRequests)) << "requests spent on gathering";
  EXPECT_TRUE(Only(a.Sent(), "GET", "/me/top/tracks").empty());
}

}  // namespace
}  // namespace melko::radio_testing
