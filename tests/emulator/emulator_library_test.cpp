// Saved tracks and albums, me/library, followed artists: paging arithmetic, limits, state
// changes seen by a later read. Each test names its profile.
#include <gtest/gtest.h>

#include "emulator_client.hpp"

namespace melko::emulator::testing {
namespace {

// Checks the library endpoints over HTTP against the state inside the emulator. A test boots a
// profile, may size the library through Sizes, sends requests, and then compares the answers with
// what emu() reports, so a wrong answer and a wrong state change both show. Boot has to come
// first, since Sizes, Link and the requests work on the running emulator. Personal and business
// tests cover the same legacy endpoints from both sides: refused in the one, working in the other.
class EmulatorLibrary : public EmulatorFixture {
 protected:
  // Counts left out are set to 0, so Sizes(300) also asks for no saved albums and no followed
  // artists. A failed ASSERT in here ends this helper, not the test that called it.
  void Sizes(int tracks, int albums = 0, int artists = 0) {
    WorldSetup s;
    s.saved_tracks = tracks;
    s.saved_albums = albums;
    s.followed_artists = artists;
    ASSERT_TRUE(emu().Apply(s).ok());
  }
  // Builds the link text that paged answers must carry, with offset before limit:
  // Link("me/tracks", 20, 50) ends in "me/tracks?offset=20&limit=50". Links are compared as whole
  // strings, so the parameter order counts.
  std::string Link(const std::string& path, int offset, int limit) {
    return emu().ApiUrl() + path + "?offset=" + std::to_string(offset) + "&limit=" + std::to_string(limit);
  }
  static std::vector<std::string> TrackIds(const Answer& page) {
    std::vector<std::string> ids;
    for (const auto& item : page.json["items"]) ids.push_back(item["track"]["id"]);
    return ids;
  }
};

TEST_F(EmulatorLibrary, SavedTracksPagingArithmetic) {
  Boot(Profile::Personal);
  Sizes(300);
  struct Case {
    std::string query;
    int limit, offset;
    std::size_t items;
    std::optional<int> next, previous;  // offsets of the links, nullopt for null
  };
  // With 300 tracks, next is offset + limit while that is below 300, and previous is offset -
  // limit but not below 0. Offset 250 with limit 50 reaches 300 exactly, so there is no next;
  // offset 280 has 20 items left; offset 30 gives next 80 and previous 0 instead of -20. An offset
  // equal to the total is a valid empty page whose previous is 250.
  const std::vector<Case> cases = {
      {"", 20, 0, 20, 20, std::nullopt},
      {"?limit=50", 50, 0, 50, 50, std::nullopt},
      {"?limit=50&offset=100", 50, 100, 50, 150, 50},
      {"?limit=50&offset=250", 50, 250, 50, std::nullopt, 200},
      {"?limit=50&offset=280", 50, 280, 20, std::nullopt, 230},
      {"?limit=50&offset=30", 50, 30, 50, 80, 0},
      {"?limit=50&offset=300", 50, 300, 0, std::nullopt, 250},
      {"?limit=1&offset=299", 1, 299, 1, std::nullopt, 298},
  };
  for (const auto& c : cases) {
    const Answer a = Get("me/tracks" + c.query);
    ASSERT_EQ(a.status, 200) << c.query;
    EXPECT_EQ(a.json["href"], Link("me/tracks", c.offset, c.limit)) << c.query;
    EXPECT_EQ(a.json["limit"], c.limit) << c.query;
    EXPECT_EQ(a.json["offset"], c.offset) << c.query;
    EXPECT_EQ(a.json["total"], 300) << c.query;
    EXPECT_EQ(a.json["items"].size(), c.items) << c.query;
    // Both arms are made json so that the conditional has a single type, and the optional is
    // dereferenced only when it holds an offset.
    EXPECT_EQ(a.json["next"], c.next ? nlohmann::json(Link("me/tracks", *c.next, c.limit)) : nlohmann::json(nullptr))
        << c.query;
    EXPECT_EQ(a.json["previous"],
              c.previous ? nlohmann::json(Link("me/tracks", *c.previous, c.limit)) : nlohmann::json(nullptr))
        << c.query;
  }
  // Pages join up to the saved list, newest first.
  std::vector<std::string> all;
  for (int offset = 0; offset < 300; offset += 50) {
    const auto ids = TrackIds(Get("me/tracks?limit=50&offset=" + std::to_string(offset)));
    all.insert(all.end(), ids.begin(), ids.end());
  }
  // Equality with the stored list shows that no track is lost, repeated or reordered where two
  // pages meet.
  EXPECT_EQ(all, emu().SavedTrackIds());
}

TEST_F(EmulatorLibrary, LimitAndOffsetOutsideTheRangeAreRefused) {
  Boot(Profile::Personal);
  // Values just outside the range of 1 to 50, then text that is not a whole number. The read with
  // limit=50 at the end of the test shows that the upper bound itself is allowed.
  for (const char* q : {"limit=0", "limit=51", "limit=-1", "limit=ten", "limit=2.5"}) {
    const Answer a = Get(std::string("me/tracks?") + q);
    EXPECT_EQ(a.status, 400) << q;
    EXPECT_EQ(a.Message(), "Invalid limit") << q;
  }
  EXPECT_EQ(Get("me/tracks?offset=-1").Message(), "Invalid offset");
  EXPECT_EQ(Get("me/albums?limit=51").Message(), "Invalid limit");
  EXPECT_EQ(Get("me/playlists?limit=0").Message(), "Invalid limit");
  EXPECT_EQ(Get("me/following?type=artist&limit=51").Message(), "Invalid limit");
  EXPECT_EQ(Get("me/tracks?limit=50").status, 200);
}

TEST_F(EmulatorLibrary, SavedTrackShapeDependsOnTheProfile) {
  for (Profile profile : {Profile::Personal, Profile::Business}) {
    Boot(profile);
    Sizes(3);
    const Answer a = Get("me/tracks");
    ASSERT_EQ(a.status, 200);
    const auto& item = a.json["items"][0];
    const std::string added = item["added_at"];
    // The length of 20 leaves no room for fractional seconds: 10 for the date, 1 for the T, 8 for
    // the time and 1 for the Z.
    EXPECT_EQ(added.size(), 20u) << added;  // 2026-01-01T00:00:00Z
    EXPECT_EQ(added.back(), 'Z');
    const auto& track = item["track"];
    EXPECT_EQ(track["type"], "track");
    EXPECT_EQ(track["uri"], "spotify:track:" + track["id"].get<std::string>());
    EXPECT_TRUE(track["album"].is_object());
    EXPECT_TRUE(track["artists"].is_array());
    EXPECT_TRUE(track["external_ids"].contains("isrc"));
    // Compares presence with the profile, so the member must be there in business and must be
    // absent in personal.
    EXPECT_EQ(track.contains("popularity"), profile == Profile::Business);
    EXPECT_EQ(track.contains("available_markets"), profile == Profile::Business);
  }
}

TEST_F(EmulatorLibrary, MeLibrarySavesAndRemovesWithQueryOrBody) {
  Boot(Profile::Personal);
  Sizes(10);
  // These two must not be among the ten saved tracks, or the total below would not rise to 12.
  const std::string a = TrackUri(emu(), 3000);
  const std::string b = TrackUri(emu(), 3001);
  const Answer saved = Put("me/library?uris=" + a + "," + b);
  EXPECT_EQ(saved.status, 200);
  EXPECT_TRUE(saved.body.empty());
  // "spotify:track:" is 14 characters long, so substr(14) leaves the bare id. The uris of one
  // request land at the front of the list in the order given.
  EXPECT_EQ(TrackIds(Get("me/tracks?limit=2")), (std::vector<std::string>{a.substr(14), b.substr(14)}));
  EXPECT_EQ(Get("me/tracks").json["total"], 12);
  // One boolean per uri, in the order of the request.
  EXPECT_EQ(Get("me/library/contains?uris=" + a + "," + TrackUri(emu(), 5)).json,
            nlohmann::json::parse("[true,false]"));

  EXPECT_EQ(Delete("me/library", {{"uris", {a}}}).status, 200);  // the body form
  EXPECT_EQ(Get("me/library/contains?uris=" + a).json, nlohmann::json::parse("[false]"));
  EXPECT_EQ(Get("me/tracks").json["total"], 11);

  const std::string album = "spotify:album:" + emu().catalogue().albums()[7].id;
  EXPECT_EQ(Put("me/library", {{"uris", {album}}}).status, 200);
  EXPECT_EQ(Get("me/albums").json["items"][0]["album"]["id"], emu().catalogue().albums()[7].id);
}

TEST_F(EmulatorLibrary, MeLibraryLimitsAndMalformedUris) {
  Boot(Profile::Personal);
  std::vector<std::string> uris;
  // 41 uris are one more than the endpoint takes. The request is refused as a whole, so the list
  // stays empty; with one uri dropped, the same request saves 40.
  for (std::size_t i = 0; i < 41; ++i) uris.push_back(TrackUri(emu(), i));
  const Answer too_many = Put("me/library", {{"uris", uris}});
  EXPECT_EQ(too_many.status, 400);
  EXPECT_EQ(too_many.json["error"]["status"], 400);
  EXPECT_TRUE(emu().SavedTrackIds().empty());
  uris.pop_back();
  EXPECT_EQ(Put("me/library", {{"uris", uris}}).status, 200);
  EXPECT_EQ(emu().SavedTrackIds().size(), 40u);

  EXPECT_EQ(Put("me/library").status, 400);                           // no uris at all
  EXPECT_EQ(Put("me/library?uris=spotify:track:short").status, 400);  // not a base-62 id
  // The id is a real one, so it is the kind "concert" that gets refused.
  EXPECT_EQ(Put("me/library?uris=spotify:concert:" + emu().catalogue().tracks()[0].id).status, 400);
  EXPECT_EQ(Put("me/library?uris=not-a-uri").status, 400);
  EXPECT_EQ(Get("me/library/contains").status, 400);
}

TEST_F(EmulatorLibrary, MeLibraryFollowsArtistsAndUnfollowsPlaylists) {
  Boot(Profile::Personal);
  const std::string artist = emu().catalogue().artists()[4].id;
  EXPECT_EQ(Put("me/library?uris=spotify:artist:" + artist).status, 200);
  EXPECT_EQ(emu().FollowedArtistIds(), std::vector<std::string>{artist});
  EXPECT_EQ(Get("me/following?type=artist").json["artists"]["items"][0]["id"], artist);

  const Answer created = Post("me/playlists", {{"name", "Gone soon"}});
  const std::string id = created.json["id"];
  EXPECT_EQ(Get("me/playlists").json["total"], 1);
  const Answer removed = Delete("me/library?uris=spotify:playlist:" + id);
  EXPECT_EQ(removed.status, 200);
  EXPECT_TRUE(removed.body.empty());
  EXPECT_EQ(Get("me/playlists").json["total"], 0);
  EXPECT_EQ(Get("playlists/" + id).status, 200);  // unfollowed, never deleted
  // Removing a playlist from the library clears the flag on the stored playlist, which can still
  // be read by its id.
  EXPECT_FALSE(emu().Playlist(id)->in_library);
}

TEST_F(EmulatorLibrary, LegacySaveEndpointsAreForbiddenInThePersonalProfile) {
  Boot(Profile::Personal);
  const std::string id = emu().catalogue().tracks()[0].id;
  for (const auto& [method, path] :
       std::vector<std::pair<std::string, std::string>>{{"PUT", "me/tracks?ids=" + id},
                                                        {"DELETE", "me/tracks?ids=" + id},
                                                        {"GET", "me/tracks/contains?ids=" + id},
                                                        {"PUT", "me/albums?ids=" + id},
                                                        {"PUT", "me/following?type=artist&ids=" + id}}) {
    const Answer a = Call(method, path, nullptr);
    EXPECT_EQ(a.status, 403) << method << " " << path;
    EXPECT_EQ(a.json, nlohmann::json::parse(R"({"error":{"status":403,"message":"Forbidden"}})")) << a.body;
  }
  // A refusal must also leave the state alone: none of the forbidden calls may have saved the
  // track.
  EXPECT_TRUE(emu().SavedTrackIds().empty());
}

TEST_F(EmulatorLibrary, LegacySaveEndpointsWorkInTheBusinessProfile) {
  Boot(Profile::Business);
  const auto& tracks = emu().catalogue().tracks();
  const Answer put = Put("me/tracks?ids=" + tracks[0].id + "," + tracks[1].id);
  EXPECT_EQ(put.status, 200);
  EXPECT_TRUE(put.body.empty());
  EXPECT_EQ(Put("me/tracks", {{"ids", {tracks[2].id}}}).status, 200);
  // The later request goes in front, while the two ids of the first request keep their own order:
  // 2, then 0 and 1.
  EXPECT_EQ(emu().SavedTrackIds(), (std::vector<std::string>{tracks[2].id, tracks[0].id, tracks[1].id}));
  EXPECT_EQ(Get("me/tracks/contains?ids=" + tracks[0].id + "," + tracks[3].id).json,
            nlohmann::json::parse("[true,false]"));
  // The query wins over the body.
  EXPECT_EQ(Delete("me/tracks?ids=" + tracks[0].id, {{"ids", {tracks[1].id}}}).status, 200);
  // The query named track 0 and the body track 1. Track 0 is gone and track 1 is still there, so
  // the body was ignored.
  EXPECT_EQ(emu().SavedTrackIds(), (std::vector<std::string>{tracks[2].id, tracks[1].id}));

  std::vector<std::string> many;
  // The legacy endpoint is tested at 51 ids, not at the 41 uris that me/library refuses.
  for (std::size_t i = 0; i < 51; ++i) many.push_back(tracks[i].id);
  const Answer too_many = Put("me/tracks", {{"ids", many}});
  EXPECT_EQ(too_many.status, 400);
  EXPECT_EQ(too_many.Message(), "Too many ids requested");
  EXPECT_EQ(Put("me/tracks?ids=xyz!").Message(), "Invalid base62 id");
  // Well formed but naming no track, hence 404, where the malformed id above is an "Invalid base62
  // id".
  EXPECT_EQ(Put("me/tracks?ids=0000000000000000000000").status, 404);
  EXPECT_EQ(emu().SavedTrackIds().size(), 2u);
}

TEST_F(EmulatorLibrary, SavedAlbumsCarryFullAlbumsWithTheirTracks) {
  Boot(Profile::Personal);
  Sizes(0, 24);
  const Answer a = Get("me/albums?limit=10&offset=20");
  ASSERT_EQ(a.status, 200);
  EXPECT_EQ(a.json["total"], 24);
  // Offset 20 of 24 albums leaves 4, although the limit would allow 10.
  ASSERT_EQ(a.json["items"].size(), 4u);
  const auto& album = a.json["items"][0]["album"];
  EXPECT_EQ(album["type"], "album");
  EXPECT_EQ(album["tracks"]["total"], album["total_tracks"]);
  // The embedded track page holds the complete album, not just a first part of it.
  EXPECT_EQ(album["tracks"]["items"].size(), album["total_tracks"].get<std::size_t>());
  EXPECT_FALSE(album.contains("label"));
  EXPECT_FALSE(album.contains("popularity"));
  // The first item of a page that starts at offset 20 is entry 20 of the saved list, counted from
  // 0.
  EXPECT_EQ(album["id"], emu().SavedAlbumIds()[20]);
}

TEST_F(EmulatorLibrary, FollowedArtistsUseCursorPaging) {
  Boot(Profile::Personal);
  Sizes(0, 0, 45);
  const auto followed = emu().FollowedArtistIds();
  ASSERT_EQ(followed.size(), 45u);
  std::vector<std::string> seen;
  std::string target = "me/following?type=artist&limit=20";
  int pages = 0;
  // Follows the server's own next links as a client would. With 45 artists and a limit of 20 the
  // pages hold 20, 20 and 5, so the loop ends on the third one, where next and the cursor are both
  // null.
  while (true) {
    const Answer a = Get(target);
    ASSERT_EQ(a.status, 200) << a.body;
    const auto& page = a.json["artists"];
    EXPECT_EQ(page["total"], 45);
    EXPECT_EQ(page["limit"], 20);
    EXPECT_FALSE(page.contains("offset"));
    EXPECT_FALSE(page.contains("previous"));
    for (const auto& artist : page["items"]) seen.push_back(artist["id"]);
    ++pages;
    if (page["next"].is_null()) {
      EXPECT_TRUE(page["cursors"]["after"].is_null());
      break;
    }
    // The cursor is the id of the last artist on this page; the next page starts after it.
    EXPECT_EQ(page["cursors"]["after"], seen.back());
    EXPECT_EQ(page["next"], emu().ApiUrl() + "me/following?type=artist&limit=20&after=" + seen.back());
    // Get takes a path relative to the API address, so that prefix is cut from the absolute link.
    target = page["next"].get<std::string>().substr(emu().ApiUrl().size());
  }
  EXPECT_EQ(pages, 3);
  EXPECT_EQ(seen, followed);
  EXPECT_EQ(Get("me/following").status, 400);
  EXPECT_EQ(Get("me/following?type=user").status, 400);
}

TEST_F(EmulatorLibrary, LegacyFollowingWorksInTheBusinessProfile) {
  Boot(Profile::Business);
  const std::string artist = emu().catalogue().artists()[9].id;
  // Following answers 204 here, whereas the legacy save of tracks answers 200.
  EXPECT_EQ(Put("me/following?type=artist&ids=" + artist).status, 204);
  EXPECT_EQ(Get("me/following/contains?type=artist&ids=" + artist).json, nlohmann::json::parse("[true]"));
  EXPECT_EQ(Delete("me/following?type=artist", {{"ids", {artist}}}).status, 204);
  EXPECT_TRUE(emu().FollowedArtistIds().empty());
}

}  // namespace
}  // namespace melko::emulator::testing
