// Other people's playlists as the catalogue makes them: mostly one genre and its neighbours,
// global hits in many of them, named as people name playlists, found by search through their
// names and descriptions only, and readable by any application.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "emulator/http.hpp"
#include "emulator_client.hpp"

namespace melko::emulator::testing {
namespace {

// Measures the playlists of Catalogue::Standard() directly for genre mix, reach and naming, then
// boots an emulator and checks what search, the playlist items and the top tracks answer. Users()
// narrows the catalogue to playlists whose owner is not "spotify". The search and items tests
// compare HTTP answers with that same catalogue, so they depend on Boot() without options serving
// it. Each HTTP test calls Boot() before its first request.
class EmulatorPublicPlaylists : public EmulatorFixture {
 protected:
  static const Catalogue& Cat() { return Catalogue::Standard(); }
  // The position in genres() serves as a place on a ring in the neighbour test. A genre that is
  // not listed gives genres().size() rather than a failure.
  static std::size_t GenreIndex(const std::string& genre) {
    const auto& g = Cat().genres();
    return static_cast<std::size_t>(std::find(g.begin(), g.end(), genre) - g.begin());
  }
  // A track takes the genres of its first artist; guests do not count. The id must be one the
  // catalogue holds, because both lookups are dereferenced directly.
  static std::set<std::size_t> GenresOf(const std::string& track_id) {
    std::set<std::size_t> out;
    for (const auto& g : Cat().FindArtist(Cat().FindTrack(track_id)->artist_ids[0])->genres) out.insert(GenreIndex(g));
    return out;
  }
  // Returns pointers to the catalogue's own entries, not copies.
  static std::vector<const CataloguePlaylist*> Users() {
    std::vector<const CataloguePlaylist*> out;
    for (const auto& p : Cat().playlists()) {
      if (p.owner_id != "spotify") out.push_back(&p);
    }
    return out;
  }
};

TEST_F(EmulatorPublicPlaylists, EachIsMostlyOneGenreAndItsNeighbours) {
  const std::size_t n = Cat().genres().size();
  double sum = 0;
  for (const auto* p : Users()) {
    // The genre most of its tracks share, and how many are of it or a neighbour.
    std::map<std::size_t, int> count;
    for (const auto& t : p->TrackIds()) {
      // A track whose artist has two genres counts once for each, so the counts can add up to more
      // than the number of tracks.
      for (std::size_t g : GenresOf(t)) ++count[g];
    }
    // The map is ordered by index and max_element keeps the first maximum, so a tie goes to the
    // lowest genre index. The playlist needs at least one track, or there is nothing to
    // dereference.
    const auto main =
        std::max_element(count.begin(), count.end(), [](auto& a, auto& b) { return a.second < b.second; });
    int near = 0;
    for (const auto& t : p->TrackIds()) {
      const auto genres = GenresOf(t);
      // Adding n - 1 modulo n is a step back without going below zero in unsigned arithmetic: with
      // n = 10 and main genre 0 the three candidates are 9, 0 and 1. The break keeps a track from
      // counting twice.
      for (std::size_t d : {n - 1, std::size_t{0}, std::size_t{1}}) {
        if (genres.count((main->first + d) % n) > 0) {
          ++near;
          break;
        }
      }
    }
    const double share = static_cast<double>(near) / static_cast<double>(p->TrackIds().size());
    EXPECT_GE(share, 0.6) << p->name;
    sum += share;
  }
  const double mean = sum / static_cast<double>(Users().size());
  // A single playlist may fall to 0.6 as long as the others pull the mean up to 0.8.
  EXPECT_GE(mean, 0.8);
  EXPECT_LT(mean, 0.97) << "hits and noise from elsewhere";
}

TEST_F(EmulatorPublicPlaylists, TheGlobalHitsAreInManyPlaylists) {
  std::map<std::string, std::set<std::string>> holders;
  for (const auto* p : Users()) {
    const auto ids = p->TrackIds();
    // Holders are kept as a set of playlist ids, so a track repeated within one playlist adds one
    // to its reach.
    for (const auto& t : std::set<std::string>(ids.begin(), ids.end())) holders[t].insert(p->id);
  }
  std::vector<std::pair<std::size_t, std::string>> by_reach;
  // Tracks in no playlist never enter this list, so the median taken below is that of tracks held
  // at least once.
  for (const auto& [t, ps] : holders) by_reach.emplace_back(ps.size(), t);
  // Sorting through reverse iterators puts the widest reach first.
  std::sort(by_reach.rbegin(), by_reach.rend());
  const std::size_t playlists = Users().size();
  for (std::size_t i = 0; i < 20; ++i) {
    // Multiplying avoids the rounding of an integer division: with 300 playlists a hit needs 15 of
    // them, as 15 * 20 = 300.
    EXPECT_GE(by_reach[i].first * 20, playlists) << "a hit is in at least one playlist in twenty";
  }
  // An ordinary track is in a handful.
  EXPECT_LE(by_reach[by_reach.size() / 2].first * 50, playlists);
}

TEST_F(EmulatorPublicPlaylists, NamedAsPeopleNameThem) {
  std::set<std::string> names;
  std::size_t artist_named = 0, genre_named = 0, mood_named = 0;
  for (const auto& p : Cat().playlists()) {
    EXPECT_TRUE(names.insert(p.name).second) << "names are unique: " << p.name;
    EXPECT_FALSE(p.description.empty()) << p.name;
    bool by_artist = false;
    for (const auto& t : p.TrackIds())
      by_artist |= p.name.find(Cat().FindArtist(Cat().FindTrack(t)->artist_ids[0])->name) != std::string::npos;
    // The flag adds at most one per playlist, however many of its tracks are by the artist in the
    // name.
    artist_named += by_artist;
    // This counts pairs of name and genre, so a name that contains two genre names adds two.
    for (const auto& g : Cat().genres()) genre_named += p.name.find(g) != std::string::npos;
    for (const char* mood : {"Late night drive", "Rainy day", "Workout", "Sunday morning"}) {
      mood_named += p.name.rfind(mood, 0) == 0;
    }
  }
  EXPECT_GE(artist_named * 4, Cat().playlists().size()) << "at least a quarter after an artist they hold";
  EXPECT_GT(genre_named, 40u);
  EXPECT_GT(mood_named, 10u);
  EXPECT_NE(std::find_if(Cat().playlists().begin(), Cat().playlists().end(),
                         [](const CataloguePlaylist& p) { return p.name.find(" and friends") != std::string::npos; }),
            Cat().playlists().end());
}

TEST_F(EmulatorPublicPlaylists, SearchMatchesNamesAndDescriptionsNotTheTracksInside) {
  Boot(Profile::Personal);
  // A playlist named after an artist is found by the artist's name.
  const CataloguePlaylist* named = nullptr;
  for (const auto* p : Users()) {
    // There is no break, so the last match is the one searched for.
    if (p->name.find(" and friends") != std::string::npos) named = p;
  }
  ASSERT_NE(named, nullptr);
  const std::string artist = named->name.substr(0, named->name.find(" and friends"));
  bool found = false;
  // Other playlists can match the artist's name too, so up to ten pages of ten are read, stopping
  // at a hit or an empty page.
  for (int offset = 0; offset < 100 && !found; offset += 10) {
    const Answer a = Get("search?type=playlist&limit=10&offset=" + std::to_string(offset) + "&q=" + UrlEncode(artist));
    ASSERT_EQ(a.status, 200) << a.body;
    // A search page may hold null entries, which have to be passed over before the id is read.
    for (const auto& item : a.json["playlists"]["items"]) found |= !item.is_null() && item["id"] == named->id;
    if (a.json["playlists"]["items"].empty()) break;
  }
  EXPECT_TRUE(found) << artist;

  // A track whose name no playlist's name or description holds finds none of the playlists
  // that hold it.
  for (const auto* p : Users()) {
    for (const auto& t : p->TrackIds()) {
      const std::string title = Cat().FindTrack(t)->name;
      // Search wants every word of the query somewhere in a name or description.
      std::vector<std::string> words;
      std::istringstream in(ToLower(title));
      for (std::string w; in >> w;) words.push_back(w);
      // Words are matched as substrings, so "art" counts as said by "Heart". That can skip a
      // usable title, but not pick one whose words are all in one playlist's text.
      const bool said = std::any_of(Cat().playlists().begin(), Cat().playlists().end(), [&](const auto& q) {
        const std::string text = ToLower(q.name + " " + q.description);
        return std::all_of(words.begin(), words.end(),
                           [&](const auto& w) { return text.find(w) != std::string::npos; });
      });
      if (said) continue;
      const Answer a = Get("search?type=playlist&limit=10&q=" + UrlEncode(title));
      ASSERT_EQ(a.status, 200);
      EXPECT_EQ(a.json["playlists"]["total"], 0) << title << " is only inside " << p->name;
      // One such title settles the test; the failure below is reached when every title was
      // skipped.
      return;
    }
  }
  ADD_FAILURE() << "every track title is in some playlist's name";
}

TEST_F(EmulatorPublicPlaylists, AnyApplicationReadsTheItemsOfAUsersPublicPlaylist) {
  for (Profile profile : {Profile::Personal, Profile::Business}) {
    Boot(profile);
    const auto* p = Users().front();
    const Answer a = Get("playlists/" + p->id + "/items?limit=50");
    ASSERT_EQ(a.status, 200) << a.body;
    EXPECT_EQ(a.json["total"], p->TrackIds().size());
    EXPECT_EQ(a.json["items"][0]["item"]["id"], p->TrackIds()[0]);
  }
}

TEST_F(EmulatorPublicPlaylists, TopTracksAreTheSavedOnesInAnOrderOfTheirOwn) {
  Boot(Profile::Personal);
  WorldSetup s;
  s.saved_tracks = 30;
  ASSERT_TRUE(emu().Apply(s).ok());
  const auto saved = emu().SavedTrackIds();
  const Answer a = Get("me/top/tracks?limit=10");
  ASSERT_EQ(a.status, 200) << a.body;
  EXPECT_EQ(a.json["total"], 30);
  ASSERT_EQ(a.json["items"].size(), 10u);
  // The page holds 10 of the 30 saved tracks, and each must be among them.
  for (const auto& t : a.json["items"]) {
    EXPECT_NE(std::find(saved.begin(), saved.end(), t["id"].get<std::string>()), saved.end());
  }
  // A limit of 60 is refused, not cut down to a permitted size.
  EXPECT_EQ(Get("me/top/tracks?limit=60").status, 400);
}

}  // namespace
}  // namespace melko::emulator::testing
