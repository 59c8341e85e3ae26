// The catalogue, albums, artists, search and recommendations, and the endpoints each profile
// replaces or removes. Each test names its profile.
#include <gtest/gtest.h>

#include <set>

#include "emulator/http.hpp"
#include "emulator_client.hpp"

namespace melko::emulator::testing {
namespace {

// Picks albums and artists by shape instead of fixed ids. The two pickers read the running
// emulator's catalogue through emu(), so Boot must come first; tests that need no running emulator
// use Catalogue::Standard() directly.
class EmulatorCatalogue : public EmulatorFixture {
 protected:
  // Returns the first match in catalogue order. Throwing when nothing matches ends the test there,
  // and the ten-track minimum is what lets callers index tracks 2 to 4 without checking.
  const CatalogueAlbum& LongPlayer() {
    for (const auto& a : emu().catalogue().albums()) {
      if (a.album_type == "album" && a.track_ids.size() >= 10) return a;
    }
    throw std::out_of_range("album");
  }
  // An artist with more than ten entries in its discography.
  const CatalogueArtist& Prolific() {
    // Starting from artist 0 requires a non-empty catalogue. The strict comparison below keeps the
    // earliest of equally long discographies, so the choice is stable. No minimum is enforced
    // here, so a caller asserts the size it needs.
    const CatalogueArtist* best = &emu().catalogue().artists()[0];
    for (const auto& a : emu().catalogue().artists()) {
      if (a.name != "Various Artists" && a.album_ids.size() > best->album_ids.size()) best = &a;
    }
    return *best;
  }
  // Keeps the answer's order, so comparing two results checks sequence as well as content. A null
  // value iterates as empty and gives an empty list.
  static std::vector<std::string> Ids(const nlohmann::json& tracks) {
    std::vector<std::string> ids;
    for (const auto& t : tracks) ids.push_back(t["id"]);
    return ids;
  }
};

TEST_F(EmulatorCatalogue, CatalogueIsLargeDeterministicAndWellFormed) {
  const Catalogue& c = Catalogue::Standard();
  EXPECT_GE(c.tracks().size(), 3000u);
  EXPECT_GE(c.albums().size(), 300u);
  EXPECT_GE(c.artists().size(), 150u);
  // Ids are collected in a set so that a duplicate would make it smaller than the track list
  // compared below.
  std::set<std::string> ids;
  for (const auto& t : c.tracks()) {
    EXPECT_TRUE(IsBase62Id(t.id)) << t.id;
    ids.insert(t.id);
    // Every album and artist reference must resolve, because a track that points nowhere would
    // break the nested objects in answers.
    ASSERT_NE(c.FindAlbum(t.album_id), nullptr);
    for (const auto& a : t.artist_ids) ASSERT_NE(c.FindArtist(a), nullptr);
  }
  EXPECT_EQ(ids.size(), c.tracks().size());
  // Generating again with these arguments must reproduce Standard(), sampled at track 1234 and
  // album 77. Changing the first argument to 1 must give a different first track id.
  const Catalogue again = Catalogue::Generate(20261220, 180);
  ASSERT_EQ(again.tracks().size(), c.tracks().size());
  EXPECT_EQ(again.tracks()[1234].id, c.tracks()[1234].id);
  EXPECT_EQ(again.albums()[77].name, c.albums()[77].name);
  EXPECT_NE(Catalogue::Generate(1, 180).tracks()[0].id, c.tracks()[0].id);
  EXPECT_FALSE(IsBase62Id("xyz!"));
  // This one has only base62 characters, so it must be rejected for its length, while the one
  // above fails on its "!".
  EXPECT_FALSE(IsBase62Id("0000000000000000000000a"));
}

TEST_F(EmulatorCatalogue, AlbumAndItsTracks) {
  Boot(Profile::Personal);
  const auto& album = LongPlayer();
  const Answer a = Get("albums/" + album.id);
  ASSERT_EQ(a.status, 200);
  EXPECT_EQ(a.json["name"], album.name);
  EXPECT_EQ(a.json["total_tracks"], album.track_ids.size());
  EXPECT_EQ(a.json["tracks"]["items"][0]["id"], album.track_ids[0]);
  EXPECT_EQ(a.json["tracks"]["limit"], 50);
  EXPECT_EQ(a.json["artists"][0]["id"], album.artist_ids[0]);
  EXPECT_TRUE(a.json["external_ids"].contains("upc"));
  EXPECT_FALSE(a.json.contains("label"));

  // Offsets count from zero, so offset=2 with limit=3 gives tracks 2, 3 and 4. The total still
  // reports the whole album, not the page.
  const Answer page = Get("albums/" + album.id + "/tracks?limit=3&offset=2&market=US");
  ASSERT_EQ(page.status, 200);
  EXPECT_EQ(Ids(page.json["items"]),
            (std::vector<std::string>{album.track_ids[2], album.track_ids[3], album.track_ids[4]}));
  EXPECT_EQ(page.json["total"], album.track_ids.size());
  EXPECT_FALSE(page.json["items"][0].contains("album"));  // simplified tracks

  // A malformed id and a well-formed but unknown one are separate errors: "xyz!" fails the base62
  // check, while the id of zeros passes it and gets a 404.
  EXPECT_EQ(Get("albums/xyz!").Message(), "Invalid base62 id");
  EXPECT_EQ(Get("albums/0000000000000000000000").status, 404);
  EXPECT_EQ(Get("albums/0000000000000000000000").Message(), "non existing id");
  EXPECT_EQ(Get("albums/" + album.id + "/tracks?limit=51").Message(), "Invalid limit");
  EXPECT_EQ(Get("albums?ids=" + album.id + ",0000000000000000000000").json["albums"][1], nullptr);
}

TEST_F(EmulatorCatalogue, ArtistMembersFollowTheProfile) {
  const auto& cat = Catalogue::Standard();
  for (Profile profile : {Profile::Personal, Profile::Business}) {
    Boot(profile);
    const Answer a = Get("artists/" + cat.artists()[0].id);
    ASSERT_EQ(a.status, 200);
    EXPECT_EQ(a.json["genres"], cat.artists()[0].genres);
    // Comparing with the profile checks both directions in one line: the member must be present
    // for Business and absent for Personal.
    EXPECT_EQ(a.json.contains("followers"), profile == Profile::Business);
    EXPECT_EQ(a.json.contains("popularity"), profile == Profile::Business);
    EXPECT_EQ(a.json["images"].size(), 3u);
  }
}

TEST_F(EmulatorCatalogue, ArtistAlbumsLimitsAndGroupsFollowTheProfile) {
  Boot(Profile::Personal);
  const auto& artist = Prolific();
  // With more than five albums the default page of 5 cannot hold the whole discography, so total
  // and limit are seen to differ.
  ASSERT_GT(artist.album_ids.size(), 5u);
  const std::string path = "artists/" + artist.id + "/albums";
  // Personal accepts up to 10 here, so 11 tests the edge, and 50 is a value that Business accepts
  // further down.
  EXPECT_EQ(Get(path + "?limit=11").Message(), "Invalid limit");
  EXPECT_EQ(Get(path + "?limit=50").Message(), "Invalid limit");
  const Answer first = Get(path);
  ASSERT_EQ(first.status, 200);
  EXPECT_EQ(first.json["limit"], 5);
  EXPECT_EQ(first.json["total"], artist.album_ids.size());
  EXPECT_FALSE(first.json["items"][0].contains("album_group"));
  EXPECT_EQ(Get(path + "?limit=10").status, 200);

  Boot(Profile::Business);
  const Answer all = Get(path + "?limit=50&market=US");
  ASSERT_EQ(all.status, 200);
  // This equality holds only while the longest discography fits in one page of 50.
  EXPECT_EQ(all.json["items"].size(), artist.album_ids.size());
  // Singles are counted from the unfiltered answer and then used as the expected total of the
  // filtered one, so the test does not depend on a fixed number.
  std::size_t singles = 0;
  for (const auto& album : all.json["items"]) {
    EXPECT_TRUE(album.contains("album_group"));
    singles += album["album_group"] == "single" ? 1 : 0;
  }
  const Answer only = Get(path + "?include_groups=single&limit=50");
  EXPECT_EQ(only.json["total"], singles);
  for (const auto& album : only.json["items"]) EXPECT_EQ(album["album_type"], "single");
  EXPECT_EQ(Get(path + "?include_groups=bootleg").status, 400);
}

TEST_F(EmulatorCatalogue, SearchLimitsFollowTheProfile) {
  Boot(Profile::Personal);
  // With no limit given, the answer shows the profile's default: 5 for Personal with 10 as the
  // highest accepted, against 20 and 50 for Business.
  const Answer personal = Get("search?q=blue&type=track");
  ASSERT_EQ(personal.status, 200);
  EXPECT_EQ(personal.json["tracks"]["limit"], 5);
  EXPECT_EQ(Get("search?q=blue&type=track&limit=10").status, 200);
  const Answer eleven = Get("search?q=blue&type=track&limit=11");
  EXPECT_EQ(eleven.status, 400);
  EXPECT_EQ(eleven.Message(), "Invalid limit");
  EXPECT_EQ(Get("search?q=blue&type=track&limit=50").Message(), "Invalid limit");

  Boot(Profile::Business);
  EXPECT_EQ(Get("search?q=blue&type=track").json["tracks"]["limit"], 20);
  // A full page needs at least 50 tracks that match "blue", so this also relies on the catalogue's
  // size.
  EXPECT_EQ(Get("search?q=blue&type=track&limit=50").json["tracks"]["items"].size(), 50u);
  EXPECT_EQ(Get("search?q=blue&type=track&limit=51").Message(), "Invalid limit");
  EXPECT_EQ(Get("search?q=blue&type=track&offset=1001").status, 400);
}

TEST_F(EmulatorCatalogue, SearchAnswersTheFourKindsFromTheCatalogue) {
  Boot(Profile::Business);
  // Kinds are requested in the singular and answered under plural keys. "shows" was not requested,
  // so it must be missing.
  const Answer a = Get("search?q=blue%20monday&type=album,artist,playlist,track&limit=50");
  ASSERT_EQ(a.status, 200) << a.body;
  for (const char* kind : {"albums", "artists", "playlists", "tracks"}) {
    ASSERT_TRUE(a.json.contains(kind)) << kind;
    EXPECT_TRUE(a.json[kind]["items"].is_array());
  }
  EXPECT_FALSE(a.json.contains("shows"));
  // Without a match the loop below would check nothing and pass.
  ASSERT_GT(a.json["tracks"]["total"].get<int>(), 0);
  for (const auto& t : a.json["tracks"]["items"]) {
    // The words may match in different fields: "blue" in the track's name and "monday" in its
    // album's name is a valid hit. Name, album and artists are therefore joined before looking for
    // each word.
    std::string text = t["name"].get<std::string>() + " " + t["album"]["name"].get<std::string>();
    for (const auto& artist : t["artists"]) text += " " + artist["name"].get<std::string>();
    const std::string lower = melko::emulator::ToLower(text);
    EXPECT_NE(lower.find("blue"), std::string::npos) << text;
    EXPECT_NE(lower.find("monday"), std::string::npos) << text;
  }
  // The link is a normalised form of the request: q becomes query, the default offset is written
  // out, and type is narrowed from the four kinds to the one this page holds.
  EXPECT_EQ(a.json["tracks"]["href"], emu().ApiUrl() + "search?offset=0&limit=50&query=blue%20monday&type=track");

  const std::string artist = Catalogue::Standard().artists()[2].name;
  // The artist filter contains a colon, quotes and possibly spaces, so it has to be encoded to
  // survive as one query value.
  const Answer by_artist = Get("search?q=" + UrlEncode("artist:\"" + artist + "\"") + "&type=track&limit=50");
  ASSERT_GT(by_artist.json["tracks"]["total"].get<int>(), 0) << artist;
  for (const auto& t : by_artist.json["tracks"]["items"]) {
    bool found = false;
    // A track may credit several artists, and one exact name match among them is enough.
    for (const auto& x : t["artists"]) found = found || x["name"] == artist;
    EXPECT_TRUE(found) << t.dump();
  }
  EXPECT_EQ(Get("search?type=track").Message(), "No search query");
  // %20 decodes to a single space, so a blank query must be treated like a missing one.
  EXPECT_EQ(Get("search?q=%20&type=track").Message(), "No search query");
  EXPECT_EQ(Get("search?q=blue").status, 400);
  EXPECT_EQ(Get("search?q=blue&type=songs").status, 400);
}

TEST_F(EmulatorCatalogue, SearchGivesNullEntriesForSpotifysPlaylistsInThePersonalProfile) {
  const auto& cat = Catalogue::Standard();
  const CataloguePlaylist* spotify = nullptr;
  for (const auto& p : cat.playlists()) {
    if (p.owner_id == "spotify" && spotify == nullptr) spotify = &p;
  }
  ASSERT_NE(spotify, nullptr);
  // Searching for the playlist's own name makes it a likely hit within the ten results requested.
  const std::string q = UrlEncode(spotify->name);
  Boot(Profile::Personal);
  const Answer personal = Get("search?q=" + q + "&type=playlist&limit=10");
  bool saw_null = false;
  // One null is enough, since playlists of other owners may match the same name and appear as
  // normal entries.
  for (const auto& item : personal.json["playlists"]["items"]) saw_null = saw_null || item.is_null();
  EXPECT_TRUE(saw_null) << personal.body;
  Boot(Profile::Business);
  const Answer business = Get("search?q=" + q + "&type=playlist&limit=10");
  for (const auto& item : business.json["playlists"]["items"]) {
    EXPECT_FALSE(item.is_null());
  }
}

TEST_F(EmulatorCatalogue, RecommendationsAreGoneForPersonal) {
  Boot(Profile::Personal);
  const std::string seed = Catalogue::Standard().tracks()[0].id;
  const std::string artist = "artists/" + Catalogue::Standard().artists()[0].id;
  // Each path ends in an open parameter so the seed can be appended to all three alike; x is only
  // a placeholder. The body must be empty, unlike the 404 for an unknown path, which carries
  // "Service not found".
  for (const std::string& path :
       std::vector<std::string>{"recommendations?seed_tracks=", "recommendations/available-genre-seeds?x=",
                                artist + "/related-artists?x="}) {
    const Answer a = Get(path + seed);
    EXPECT_EQ(a.status, 404) << path;
    EXPECT_TRUE(a.body.empty()) << path;
  }
}

TEST_F(EmulatorCatalogue, RecommendationsSeedsLimitAndDeterminism) {
  Boot(Profile::Business);
  EXPECT_EQ(Get("recommendations/available-genre-seeds").json["genres"], Catalogue::Standard().genres());
  EXPECT_GT(Get("artists/" + Catalogue::Standard().artists()[0].id + "/related-artists").json["artists"].size(), 0u);
  const auto& tracks = Catalogue::Standard().tracks();
  const auto& artists = Catalogue::Standard().artists();
  const std::string t0 = tracks[10].id, t1 = tracks[900].id, a0 = artists[3].id;
  EXPECT_EQ(Get("recommendations").status, 400);
  EXPECT_EQ(Get("recommendations?limit=10").status, 400);
  // The limit of five seeds applies to all kinds together: three tracks, two artists and one genre
  // make six, although no single kind exceeds five.
  EXPECT_EQ(Get("recommendations?seed_tracks=" + t0 + "," + t1 + "," + tracks[2].id + "&seed_artists=" + a0 + "," +
                artists[4].id + "&seed_genres=jazz")
                .status,
            400);  // six seeds
  EXPECT_EQ(Get("recommendations?seed_tracks=" + t0 + "&limit=0").Message(), "Invalid limit");
  EXPECT_EQ(Get("recommendations?seed_tracks=" + t0 + "&limit=101").Message(), "Invalid limit");
  // An unknown seed fails the whole request instead of being skipped.
  EXPECT_EQ(Get("recommendations?seed_tracks=0000000000000000000000").status, 400);

  const Answer a = Get("recommendations?seed_tracks=" + t0 + "&limit=100");
  ASSERT_EQ(a.status, 200);
  EXPECT_EQ(a.json["tracks"].size(), 100u);
  EXPECT_EQ(Get("recommendations?seed_tracks=" + t0).json["tracks"].size(), 20u);
  ASSERT_EQ(a.json["seeds"].size(), 1u);
  EXPECT_EQ(a.json["seeds"][0]["id"], t0);
  EXPECT_EQ(a.json["seeds"][0]["type"], "track");
  const auto ids = Ids(a.json["tracks"]);
  // The set drops repeats, so a size of 100 proves that the tracks in the answer are distinct.
  EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), 100u);
  for (const auto& id : ids) {
    EXPECT_NE(id, t0);
    EXPECT_NE(Catalogue::Standard().FindTrack(id), nullptr);
  }
  // The same request must give the same tracks in the same order.
  EXPECT_EQ(Ids(Get("recommendations?seed_tracks=" + t0 + "&limit=100").json["tracks"]), ids);

  const auto both = Ids(Get("recommendations?seed_tracks=" + t0 + "," + t1 + "&limit=50").json["tracks"]);
  // Swapping the seeds must not change the answer, not even its order.
  EXPECT_EQ(Ids(Get("recommendations?seed_tracks=" + t1 + "," + t0 + "&limit=50").json["tracks"]), both);
  const auto by_artist = Get("recommendations?seed_artists=" + a0 + "&seed_genres=jazz&limit=30");
  EXPECT_EQ(by_artist.json["seeds"].size(), 2u);
  EXPECT_EQ(by_artist.json["seeds"][1]["href"], nullptr);
}

TEST_F(EmulatorCatalogue, RecommendationsOverlapAndFeedARadioOf500) {
  Boot(Profile::Business);
  // A radio's refill: seeds drawn from earlier answers, tracks not seen yet are kept.
  const std::string first = Catalogue::Standard().tracks()[42].id;
  std::set<std::string> seen = {first};
  std::vector<std::string> order = {first};
  int overlapping_answers = 0;
  // Five answers without repeats would reach 501 tracks, counting the first. Overlap makes it take
  // longer, and the cap of 40 rounds ends the test if the answers stop bringing new tracks.
  for (int round = 0; round < 40 && seen.size() < 500; ++round) {
    // Stepping by 7 spreads the seeds over what was found: round 0 uses index 0, and with 101
    // tracks known round 1 uses index 7. The modulo keeps the index in range while the list is
    // short.
    const std::string seed = order[static_cast<std::size_t>(round * 7) % order.size()];
    const Answer a = Get("recommendations?seed_tracks=" + seed + "&limit=100");
    ASSERT_EQ(a.status, 200);
    bool overlap = false;
    for (const auto& id : Ids(a.json["tracks"])) {
      // insert reports false for a known id. Only new ids go into order, which keeps the sequence
      // of discovery that the sorted set loses.
      if (!seen.insert(id).second) {
        overlap = true;
      } else {
        order.push_back(id);
      }
    }
    // Counts answers that had a repeat, not the repeated tracks.
    overlapping_answers += overlap ? 1 : 0;
  }
  EXPECT_GE(seen.size(), 500u);
  EXPECT_GT(overlapping_answers, 0);  // answers are not disjoint: the seen-track store matters
}

TEST_F(EmulatorCatalogue, ReplacedEndpointsAnswerForbiddenOnlyForPersonal) {
  const auto& cat = Catalogue::Standard();
  const std::string artist = cat.artists()[0].id;
  const std::string track = cat.tracks()[0].id;
  const std::vector<std::string> paths = {"artists/" + artist + "/top-tracks?market=US", "tracks?ids=" + track,
                                          std::string("users/") + kDefaultUserId, "users/mira/playlists"};
  Boot(Profile::Personal);
  for (const auto& p : paths) {
    const Answer a = Get(p);
    EXPECT_EQ(a.status, 403) << p;
    EXPECT_EQ(a.Message(), "Forbidden") << p;
  }
  // Only the batch form of the track lookup is refused; asking for one track by id still works.
  EXPECT_EQ(Get("tracks/" + track).status, 200);
  Boot(Profile::Business);
  // The same paths must succeed here, which shows that the 403 came from the profile and not from
  // a bad path or id.
  for (const auto& p : paths) EXPECT_EQ(Get(p).status, 200) << p;
  EXPECT_LE(Get(paths[0]).json["tracks"].size(), 10u);
}

TEST_F(EmulatorCatalogue, UnknownPathsAndMethods) {
  Boot(Profile::Personal);
  EXPECT_EQ(Get("no/such/thing").status, 404);
  EXPECT_EQ(Get("no/such/thing").Message(), "Service not found");
  // The path exists but not for this method, so the answer is 405 and not the 404 of an unknown
  // path.
  EXPECT_EQ(Delete("me").status, 405);
}

}  // namespace
}  // namespace melko::emulator::testing
