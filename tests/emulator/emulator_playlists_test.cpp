// Playlists: creation, reading, adding and removing items on /items and the former /tracks,
// unfollowing. Each test names its profile.
#include <gtest/gtest.h>

#include <set>

#include "emulator/fields.hpp"
#include "emulator/http.hpp"
#include "emulator_client.hpp"

namespace melko::emulator::testing {
namespace {

// Shared steps for the playlist tests. Create goes through the HTTP API, so it exercises the
// endpoint under test. Owned and OddItems seed the world directly through Apply, which puts
// entries in place without any add request. The tests then compare HTTP answers with the state
// read from emu(). Each test calls Boot with a profile before using these helpers, since they need
// a running emulator.
class EmulatorPlaylists : public EmulatorFixture {
 protected:
  // Makes a private, empty playlist and gives its id. A wrong status is only an EXPECT failure, so
  // the test goes on, with "" as the id when the answer object holds none.
  std::string Create(const std::string& name = "Mix") {
    const Answer a = Post("me/playlists", {{"name", name}, {"public", false}, {"description", "made by melko"}});
    EXPECT_EQ(a.status, 201) << a.body;
    return a.json.value("id", "");
  }
  // Seeds a playlist with the given number of tracks without going through the add endpoint, so
  // sizes above its limit of 100 per request, such as 120 or 130, need no batching. The name
  // carries the count: Owned(30) is called "Owned 30", which the fields test compares exactly.
  std::string Owned(int tracks) {
    WorldSetup s;
    PlaylistSetup p;
    p.name = "Owned " + std::to_string(tracks);
    p.tracks = tracks;
    s.playlists = {p};
    auto r = emu().Apply(s);
    EXPECT_TRUE(r.ok());
    return r->playlist_ids.at(0);
  }
  // A playlist of the user's with an entry of each kind: a catalogue track, a local file, an episode,
  // a track the catalogue does not hold and a second catalogue track ("" when it cannot be made).
  std::string OddItems() {
    WorldSetup s;
    PlaylistSetup p;
    p.name = "Odd items";
    // The order matters, because tests address these entries by index: 1 is the local file, 2 the
    // episode, 3 the missing track. The local URI ends in its length in seconds, so 185 is later
    // read back as 185000 ms. The episode id takes 21 characters of a track id and adds one,
    // keeping the usual 22.
    p.uris = {TrackUri(emu(), 0), "spotify:local:Some+Artist:Some+Album:Home+Demo:185",
              "spotify:episode:" + emu().catalogue().tracks()[1].id.substr(0, 21) + "e",
              "spotify:track:0000000000000000000000", TrackUri(emu(), 2)};
    s.playlists = {p};
    auto r = emu().Apply(s);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message());
    return r.ok() ? r->playlist_ids.at(0) : "";
  }
  // URIs of count consecutive catalogue tracks starting at index from: Uris(3, 2) gives tracks 3
  // and 4. Ranges that do not overlap are used where a test must tell its batches apart.
  std::vector<std::string> Uris(std::size_t from, std::size_t count) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < count; ++i) out.push_back(TrackUri(emu(), from + i));
    return out;
  }
  // A playlist owned by someone else (not Spotify).
  const CataloguePlaylist& OthersPlaylist(bool spotify) {
    for (const auto& p : emu().catalogue().playlists()) {
      if ((p.owner_id == "spotify") == spotify) return p;
    }
    throw std::out_of_range("playlist");
  }
  // Builds the removal body, in which each URI sits in an object of its own: {"items": [{"uri":
  // "..."}]}. Adding takes a plain array under "uris" instead, so the two bodies are not
  // interchangeable. Pass "tracks" as the key for the older form.
  static nlohmann::json ItemsBody(const std::vector<std::string>& uris, const char* key = "items") {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& u : uris) list.push_back({{"uri", u}});
    return {{key, list}};
  }
};

TEST_F(EmulatorPlaylists, CreateAnswers201WithAnEmptyFullPlaylist) {
  Boot(Profile::Personal);
  const Answer a =
      Post("me/playlists", {{"name", "Blue Monday - mix"}, {"public", false}, {"description", "made by melko"}});
  // ASSERT rather than EXPECT, because everything below reads fields of this answer and would mean
  // nothing on an error body.
  ASSERT_EQ(a.status, 201) << a.body;
  const auto& p = a.json;
  EXPECT_EQ(p["name"], "Blue Monday - mix");
  EXPECT_EQ(p["public"], false);
  EXPECT_EQ(p["collaborative"], false);
  EXPECT_EQ(p["description"], "made by melko");
  EXPECT_EQ(p["owner"]["id"], kDefaultUserId);
  EXPECT_EQ(p["owner"]["display_name"], kDefaultUserName);
  EXPECT_EQ(p["followers"]["total"], 0);
  EXPECT_EQ(p["images"], nlohmann::json::array());
  EXPECT_EQ(p["uri"], "spotify:playlist:" + p["id"].get<std::string>());
  EXPECT_EQ(p["id"].get<std::string>().size(), 22u);
  EXPECT_FALSE(p["snapshot_id"].get<std::string>().empty());
  EXPECT_EQ(p["items"]["total"], 0);
  // The page embedded in a full playlist has a size of 100, unlike the /items endpoint, which uses
  // 20 when no limit is given.
  EXPECT_EQ(p["items"]["limit"], 100);
  EXPECT_EQ(p["items"]["items"], nlohmann::json::array());
  EXPECT_TRUE(p["items"]["next"].is_null());
  EXPECT_FALSE(p.contains("tracks")) << "the older name is not sent to a personal application";
  // The listing must agree with the creation answer. There, "items" is checked as a link and a
  // total, and the link has to use the /items path, not the former one.
  const Answer mine = Get("me/playlists");
  EXPECT_EQ(mine.json["total"], 1);
  EXPECT_EQ(mine.json["items"][0]["id"], p["id"]);
  EXPECT_EQ(mine.json["items"][0]["items"]["href"],
            emu().ApiUrl() + "playlists/" + p["id"].get<std::string>() + "/items");
  EXPECT_EQ(mine.json["items"][0]["items"]["total"], 0);
  EXPECT_FALSE(mine.json["items"][0].contains("tracks"));

  // A name is required, and a playlist cannot be public and collaborative at once. Both requests
  // are refused with 400.
  EXPECT_EQ(Post("me/playlists", {{"public", false}}).status, 400);
  EXPECT_EQ(Post("me/playlists", {{"name", "x"}, {"public", true}, {"collaborative", true}}).status, 400);
}

TEST_F(EmulatorPlaylists, FormerCreateIsForbiddenForPersonalAndServedForBusiness) {
  Boot(Profile::Personal);
  const nlohmann::json body = {{"name", "Radio - autoradio"},
                               {"public", false},
                               {"collaborative", false},
                               {"description", "Automanaged radio playlist"}};
  const Answer personal = Post(std::string("users/") + kDefaultUserId + "/playlists", body);
  EXPECT_EQ(personal.status, 403);
  EXPECT_EQ(personal.Message(), "Forbidden");
  // The refusal has to come before any change: a 403 that still created the playlist would fail
  // here.
  EXPECT_TRUE(emu().LibraryPlaylistIds().empty());

  // Booting again starts from a fresh world, so the single library entry expected below can only
  // come from the business request.
  Boot(Profile::Business);
  const Answer business = Post(std::string("users/") + kDefaultUserId + "/playlists", body);
  EXPECT_EQ(business.status, 201);
  EXPECT_EQ(business.json["description"], "Automanaged radio playlist");
  EXPECT_EQ(emu().LibraryPlaylistIds().size(), 1u);
  // Even where the former endpoint is served, the user id in the path must be that of the token's
  // user.
  EXPECT_EQ(Post("users/mira/playlists", body).status, 403);
}

TEST_F(EmulatorPlaylists, AddingAnswers201WithANewSnapshotAndAppends) {
  Boot(Profile::Personal);
  const std::string id = Create();
  // Taken before the first change, so that the new snapshot can be shown to differ from it and to
  // be the one the emulator now stores.
  const std::string before = emu().Playlist(id)->snapshot_id;
  const Answer a = Post("playlists/" + id + "/items", {{"uris", Uris(0, 3)}});
  ASSERT_EQ(a.status, 201) << a.body;
  EXPECT_NE(a.json["snapshot_id"], before);
  EXPECT_EQ(a.json["snapshot_id"], emu().Playlist(id)->snapshot_id);
  // The batch goes in as a block at the zero-based position and keeps its own order: [0, 1, 2]
  // with [3, 4] at position 1 becomes [0, 3, 4, 1, 2].
  EXPECT_EQ(Post("playlists/" + id + "/items", {{"uris", Uris(3, 2)}, {"position", 1}}).status, 201);
  EXPECT_EQ(emu().Playlist(id)->uris,
            (std::vector<std::string>{TrackUri(emu(), 0), TrackUri(emu(), 3), TrackUri(emu(), 4), TrackUri(emu(), 1),
                                      TrackUri(emu(), 2)}));
  // uris in the query win over the body's.
  EXPECT_EQ(api()
                .Send("POST", "/v1/playlists/" + id + "/items?uris=" + TrackUri(emu(), 9),
                      nlohmann::json({{"uris", Uris(20, 2)}}).dump())
                .status,
            201);
  EXPECT_EQ(emu().Playlist(id)->uris.back(), TrackUri(emu(), 9));
  // Five entries plus the one from the query make 6. Had the body's two been used the size would
  // be 7, and merging both sources would give 8.
  EXPECT_EQ(emu().Playlist(id)->uris.size(), 6u);
  // An empty batch is accepted and changes nothing.
  const std::string snapshot = emu().Playlist(id)->snapshot_id;
  // The snapshot was read again just above, after the last real change, so equality here shows
  // that an empty batch does not make a new one.
  const Answer empty = Post("playlists/" + id + "/items", {{"uris", nlohmann::json::array()}});
  EXPECT_EQ(empty.status, 201);
  EXPECT_EQ(empty.json["snapshot_id"], snapshot);
}

TEST_F(EmulatorPlaylists, AddingRefusesMoreThan100AndBadUris) {
  Boot(Profile::Personal);
  const std::string id = Create();
  // One URI over the limit refuses the whole request; the first 100 are not added. The next lines
  // show that exactly 100 still passes.
  EXPECT_EQ(Post("playlists/" + id + "/items", {{"uris", Uris(0, 101)}}).status, 400);
  EXPECT_TRUE(emu().Playlist(id)->uris.empty());
  EXPECT_EQ(Post("playlists/" + id + "/items", {{"uris", Uris(0, 100)}}).status, 201);
  EXPECT_EQ(
      Post("playlists/" + id + "/items", {{"uris", {"spotify:album:" + emu().catalogue().albums()[0].id}}}).status,
      400);
  // This id has the right form but names no track in the catalogue. Unlike OddItems, which can
  // seed such an entry through Apply, the add endpoint refuses it.
  EXPECT_EQ(Post("playlists/" + id + "/items", {{"uris", {"spotify:track:0000000000000000000000"}}}).status, 400);
  // The playlist holds 100 entries at this point, so position 500 lies past its end and is refused
  // rather than moved back to the end.
  EXPECT_EQ(Post("playlists/" + id + "/items", {{"uris", Uris(0, 1)}, {"position", 500}}).status, 400);
  EXPECT_EQ(Post("playlists/" + id + "/items", nlohmann::json::object()).status, 400);
  // Still 100 after four refused requests: none of them left a partial change behind.
  EXPECT_EQ(emu().Playlist(id)->uris.size(), 100u);
}

TEST_F(EmulatorPlaylists, ItemsPageCarriesItemAndTrack) {
  Boot(Profile::Personal);
  const std::string id = Owned(120);
  const Answer a = Get("playlists/" + id + "/items?limit=50&offset=100&additional_types=episode,track");
  ASSERT_EQ(a.status, 200) << a.body;
  EXPECT_EQ(a.json["total"], 120);
  EXPECT_EQ(a.json["limit"], 50);
  EXPECT_EQ(a.json["offset"], 100);
  // Of 120 entries, those from offset 100 on are the last 20. A limit of 50 reaches past the end,
  // so there is no next page.
  EXPECT_TRUE(a.json["next"].is_null());
  ASSERT_EQ(a.json["items"].size(), 20u);
  const auto& item = a.json["items"][0];
  // The same object is sent under two names, "item" and the older "track". Inside it, "track" and
  // "episode" are flags telling which kind it is.
  EXPECT_EQ(item["item"]["id"], item["track"]["id"]);
  EXPECT_EQ(item["item"]["uri"], emu().Playlist(id)->uris[100]);
  EXPECT_EQ(item["is_local"], false);
  EXPECT_EQ(item["added_by"]["id"], kDefaultUserId);
  EXPECT_TRUE(item["added_at"].is_string());
  EXPECT_EQ(item["track"]["track"], true);
  EXPECT_EQ(item["track"]["episode"], false);
  EXPECT_EQ(Get("playlists/" + id + "/items").json["limit"], 20);
  // Today's applications are held to the published bound of 50.
  EXPECT_EQ(Get("playlists/" + id + "/items?limit=50").json["items"].size(), 50u);
  EXPECT_EQ(Get("playlists/" + id + "/items?limit=51").Message(), "Invalid limit");
  EXPECT_EQ(Get("playlists/" + id + "/items?limit=100").Message(), "Invalid limit");
}

TEST_F(EmulatorPlaylists, RemovingAnswers200AndRemovesEveryOccurrence) {
  Boot(Profile::Personal);
  const std::string id = Create();
  auto uris = Uris(0, 4);
  // Repeats the second track at the end, giving [0, 1, 2, 3, 1]. Removal matches by URI, not by
  // position, so naming track 1 once must take out both copies and leave [0, 2, 3].
  uris.push_back(uris[1]);
  ASSERT_EQ(Post("playlists/" + id + "/items", {{"uris", uris}}).status, 201);
  const Answer a = Delete("playlists/" + id + "/items", ItemsBody({uris[1]}));
  EXPECT_EQ(a.status, 200);
  EXPECT_EQ(a.json["snapshot_id"], emu().Playlist(id)->snapshot_id);
  EXPECT_EQ(emu().Playlist(id)->uris, (std::vector<std::string>{uris[0], uris[2], uris[3]}));
  EXPECT_EQ(Delete("playlists/" + id + "/items", ItemsBody({uris[0]}, "tracks")).status, 200);  // the former key
  EXPECT_EQ(Get("playlists/" + id + "/items").json["total"], 2);
  // The 101 URIs include the two tracks still in the playlist, so the size check at the end would
  // notice if an oversized request removed anything before being refused.
  EXPECT_EQ(Delete("playlists/" + id + "/items", ItemsBody(Uris(0, 101))).status, 400);
  EXPECT_EQ(Delete("playlists/" + id + "/items").status, 400);
  EXPECT_EQ(emu().Playlist(id)->uris.size(), 2u);
}

// Works at the per-request limit in both directions: five additions of 100 make 500, then removals
// of 100, 100 and 50 leave 250. The counts hold because the catalogue tracks used are distinct; a
// repeated URI would be removed everywhere at once.
TEST_F(EmulatorPlaylists, ARadioOf500TracksIsBuiltAndTrimmedInGroupsOf100) {
  Boot(Profile::Personal);
  const std::string id = Create("Big - autoradio");
  for (std::size_t batch = 0; batch < 5; ++batch) {
    ASSERT_EQ(Post("playlists/" + id + "/items", {{"uris", Uris(batch * 100, 100)}}).status, 201);
  }
  EXPECT_EQ(Get("playlists/" + id + "/items").json["total"], 500);
  for (std::size_t group = 0; group < 3; ++group) {
    const std::size_t n = group < 2 ? 100 : 50;
    ASSERT_EQ(Delete("playlists/" + id + "/items", ItemsBody(Uris(group * 100, n))).status, 200);
  }
  const auto left = emu().Playlist(id)->uris;
  ASSERT_EQ(left.size(), 250u);
  // Tracks 0 to 249 are gone, so the first one left is track 250. This also shows that the batches
  // were appended in the order sent.
  EXPECT_EQ(left.front(), TrackUri(emu(), 250));
  // With 250 left, offset 200 and limit 50 give exactly the last full page.
  EXPECT_EQ(Get("playlists/" + id + "/items?limit=50&offset=200").json["items"].size(), 50u);
}

TEST_F(EmulatorPlaylists, FormerTracksEndpointsAreForbiddenForPersonal) {
  Boot(Profile::Personal);
  const std::string id = Owned(5);
  // The same refusal is expected for reading, adding and removing. The bodies are well formed, so
  // the 403 is about the endpoint and not about the request.
  for (const auto& [method, body] : std::vector<std::pair<std::string, nlohmann::json>>{
           {"GET", nullptr}, {"POST", {{"uris", Uris(0, 1)}}}, {"DELETE", ItemsBody(Uris(0, 1), "tracks")}}) {
    const Answer a = Call(method, "playlists/" + id + "/tracks", body);
    EXPECT_EQ(a.status, 403) << method;
    EXPECT_EQ(a.Message(), "Forbidden") << method;
  }
  EXPECT_EQ(emu().Playlist(id)->uris.size(), 5u);
  EXPECT_EQ(Delete("playlists/" + id + "/followers").status, 403);
  // Unfollowing through the former endpoint was refused too, so the playlist must still be in the
  // user's library.
  EXPECT_TRUE(emu().Playlist(id)->in_library);
}

TEST_F(EmulatorPlaylists, FormerTracksEndpointsWorkForBusiness) {
  Boot(Profile::Business);
  const std::string id = Owned(60);
  const Answer page = Get("playlists/" + id + "/tracks?limit=50&offset=50&additional_types=episode,track");
  ASSERT_EQ(page.status, 200);
  EXPECT_EQ(page.json["items"].size(), 10u);
  // The link is rebuilt rather than echoed: offset comes before limit although the request had
  // them the other way round, and the comma is escaped as %2C. It keeps the /tracks path that was
  // asked for.
  EXPECT_EQ(page.json["href"],
            emu().ApiUrl() + "playlists/" + id + "/tracks?offset=50&limit=50&additional_types=episode%2Ctrack");
  EXPECT_EQ(Post("playlists/" + id + "/tracks", {{"uris", Uris(4000, 2)}}).status, 201);
  const auto uris = emu().Playlist(id)->uris;
  EXPECT_EQ(uris.size(), 62u);
  // Takes the count from 62 back to 60, which also means each of the two URIs occurs only once in
  // the playlist.
  EXPECT_EQ(Delete("playlists/" + id + "/tracks", ItemsBody({uris[0], uris[1]}, "tracks")).status, 200);
  EXPECT_EQ(emu().Playlist(id)->uris.size(), 60u);

  const Answer unfollow = Delete("playlists/" + id + "/followers");
  EXPECT_EQ(unfollow.status, 200);
  EXPECT_TRUE(unfollow.body.empty());
  // Unfollowing takes the playlist out of the library but does not delete it: it leaves the user's
  // list, yet can still be read by id, as the last line checks.
  EXPECT_FALSE(emu().Playlist(id)->in_library);
  EXPECT_EQ(Get("me/playlists").json["total"], 0);
  EXPECT_EQ(Get("playlists/" + id).status, 200);
}

TEST_F(EmulatorPlaylists, OnlyBusinessApplicationsGetTheOlderTracksNameBesideItems) {
  for (const Profile profile : {Profile::Personal, Profile::Business}) {
    Boot(profile);
    const std::string id = Owned(3);
    const bool business = profile == Profile::Business;
    const Answer full = Get("playlists/" + id);
    ASSERT_EQ(full.status, 200);
    EXPECT_EQ(full.json["items"]["total"], 3);
    // "items" is sent in both profiles, and "tracks" comes in addition for business only. The same
    // rule is checked for the full playlist here and for the listing below, since the two answers
    // have different shapes.
    EXPECT_EQ(full.json.contains("tracks"), business);
    if (business) {
      EXPECT_EQ(full.json["tracks"]["total"], 3);
    }
    const Answer mine = Get("me/playlists");
    ASSERT_EQ(mine.status, 200);
    const auto& listed = mine.json["items"][0];
    EXPECT_EQ(listed["items"]["total"], 3);
    EXPECT_EQ(listed.contains("tracks"), business);
    if (business) {
      EXPECT_EQ(listed["tracks"]["total"], 3);
    }
    // Each entry keeps both names of its item while the service still sends both.
    const Answer items = Get("playlists/" + id + "/items");
    EXPECT_EQ(items.json["items"][0]["item"], items.json["items"][0]["track"]);
  }
}

TEST_F(EmulatorPlaylists, ReadingAPlaylistAndItsErrors) {
  Boot(Profile::Personal);
  const std::string id = Owned(130);
  const Answer own = Get("playlists/" + id);
  ASSERT_EQ(own.status, 200);
  EXPECT_EQ(own.json["items"]["total"], 130);
  // Only the first 100 of the 130 entries are embedded. The next link leads to the /items endpoint
  // at offset 100, not back to the playlist itself.
  EXPECT_EQ(own.json["items"]["items"].size(), 100u);
  EXPECT_EQ(own.json["items"]["next"], emu().ApiUrl() + "playlists/" + id + "/items?offset=100&limit=100");
  EXPECT_FALSE(own.json.contains("tracks"));

  // 22 zeros are a well-formed id that matches nothing, hence "Resource not found". "xyz!"
  // contains a character outside base62, so it fails earlier with a message of its own.
  EXPECT_EQ(Get("playlists/0000000000000000000000").Message(), "Resource not found");
  EXPECT_EQ(Get("playlists/0000000000000000000000").status, 404);
  EXPECT_EQ(Get("playlists/xyz!").Message(), "Invalid base62 id");

  // Someone else's playlist: metadata only for a personal application, but its items can be read.
  const auto& others = OthersPlaylist(false);
  const Answer theirs = Get("playlists/" + others.id);
  EXPECT_EQ(theirs.status, 200);
  EXPECT_FALSE(theirs.json.contains("items"));
  EXPECT_EQ(Get("playlists/" + others.id + "/items").json["total"], static_cast<int>(others.TrackIds().size()));
  // Being able to read the items does not include changing them: adding to a playlist of another
  // owner is refused.
  EXPECT_EQ(Post("playlists/" + others.id + "/items", {{"uris", Uris(0, 1)}}).status, 403);
  // Spotify's own playlists do not exist for it.
  EXPECT_EQ(Get("playlists/" + OthersPlaylist(true).id).status, 404);

  Boot(Profile::Business);
  EXPECT_TRUE(Get("playlists/" + others.id).json.contains("items"));
  EXPECT_EQ(Get("playlists/" + OthersPlaylist(true).id).status, 200);
}

TEST_F(EmulatorPlaylists, MyPlaylistsShowsSpotifysOwnAsNullForPersonal) {
  Boot(Profile::Personal);
  // The order of these three steps fixes the expected list, which shows the latest addition first:
  // the other user's playlist, then Spotify's, then "Mine".
  Create("Mine");
  ASSERT_EQ(Put("me/library?uris=spotify:playlist:" + OthersPlaylist(true).id).status, 200);
  ASSERT_EQ(Put("me/library?uris=spotify:playlist:" + OthersPlaylist(false).id).status, 200);
  const Answer a = Get("me/playlists");
  ASSERT_EQ(a.json["total"], 3);
  EXPECT_EQ(a.json["items"][0]["id"], OthersPlaylist(false).id);
  // The hidden playlist keeps its place as null and still counts in the total of 3. Code that
  // walks this list has to expect null entries.
  EXPECT_TRUE(a.json["items"][1].is_null());
  EXPECT_EQ(a.json["items"][2]["name"], "Mine");
}

TEST_F(EmulatorPlaylists, ReplaceAndReorder) {
  Boot(Profile::Personal);
  const std::string id = Owned(5);
  const auto uris = emu().Playlist(id)->uris;
  // insert_before refers to positions before the move, so 5 means the end of a list of five.
  // Moving the two entries at 0 turns [0, 1, 2, 3, 4] into [2, 3, 4, 0, 1].
  EXPECT_EQ(Put("playlists/" + id + "/items", {{"range_start", 0}, {"insert_before", 5}, {"range_length", 2}}).status,
            200);
  EXPECT_EQ(emu().Playlist(id)->uris, (std::vector<std::string>{uris[2], uris[3], uris[4], uris[0], uris[1]}));
  // Position 9 lies outside the five entries, so the move is refused.
  EXPECT_EQ(Put("playlists/" + id + "/items", {{"range_start", 4}, {"insert_before", 9}}).status, 400);
  // The same endpoint replaces the whole content when the body carries "uris" instead of a range.
  EXPECT_EQ(Put("playlists/" + id + "/items", {{"uris", Uris(10, 2)}}).status, 200);
  EXPECT_EQ(emu().Playlist(id)->uris, Uris(10, 2));
  // An empty list clears the playlist here, whereas an empty list sent by POST changes nothing.
  EXPECT_EQ(Put("playlists/" + id + "/items", {{"uris", nlohmann::json::array()}}).status, 200);
  EXPECT_TRUE(emu().Playlist(id)->uris.empty());
  EXPECT_EQ(Put("playlists/" + id, {{"name", "Renamed"}}).status, 200);
  EXPECT_EQ(emu().Playlist(id)->name, "Renamed");
}

TEST_F(EmulatorPlaylists, LocalFilesEpisodesAndUnavailableTracksAsTheServiceShowsThem) {
  Boot(Profile::Personal);
  const std::string id = OddItems();
  ASSERT_FALSE(id.empty());
  const Answer a = Get("playlists/" + id + "/items?additional_types=episode,track");
  ASSERT_EQ(a.status, 200);
  ASSERT_EQ(a.json["total"], 5);  // unavailable items still count
  const auto& items = a.json["items"];
  EXPECT_EQ(items[1]["is_local"], true);
  EXPECT_TRUE(items[1]["track"]["id"].is_null());
  // Title and length are taken from the local URI itself: "Home+Demo" becomes "Home Demo" and 185
  // seconds become 185000 ms. There is no catalogue id to show, hence the null above.
  EXPECT_EQ(items[1]["track"]["name"], "Home Demo");
  EXPECT_EQ(items[1]["track"]["duration_ms"], 185000);
  EXPECT_EQ(items[2]["track"]["type"], "episode");
  EXPECT_EQ(items[2]["item"]["episode"], true);
  // An entry whose track is not in the catalogue keeps its place, but its content is null under
  // both names.
  EXPECT_TRUE(items[3]["track"].is_null());
  EXPECT_TRUE(items[3]["item"].is_null());

  // Playing the playlist passes over what cannot be played.
  DeviceSetup d;
  // The player needs an active device before it can take the play request. This second Apply only
  // adds one; the playlist made earlier stays usable.
  d.is_active = true;
  WorldSetup play;
  play.devices = std::vector<DeviceSetup>{d};
  ASSERT_TRUE(emu().Apply(play).ok());
  ASSERT_EQ(Put("me/player/play", {{"context_uri", "spotify:playlist:" + id}}).status, 204);
  // A single step from the first entry must land on the fifth, passing over the local file, the
  // episode and the missing track.
  ASSERT_EQ(Post("me/player/next").status, 204);
  EXPECT_EQ(emu().Player().item_uri, TrackUri(emu(), 2));
  // Seeding accepts the odd entries above but not every URI: an album cannot be a playlist entry,
  // so Apply reports an error.
  EXPECT_FALSE(emu()
                   .Apply([] {
                     WorldSetup bad;
                     PlaylistSetup q;
                     q.uris = {"spotify:album:x"};
                     bad.playlists = {q};
                     return bad;
                   }())
                   .ok());
}

TEST_F(EmulatorPlaylists, FieldsNarrowPlaylistReads) {
  Boot(Profile::Personal);
  const std::string id = Owned(30);
  const Answer items =
      Get("playlists/" + id + "/items?limit=2&fields=" + UrlEncode("items(added_at,item(uri,name)),next,total"));
  ASSERT_EQ(items.status, 200) << items.body;
  // The size checks matter as much as the values: exactly items, next and total may remain, then
  // two keys per entry and two inside its item. Any field let through by mistake raises a count.
  EXPECT_EQ(items.json.size(), 3u);
  EXPECT_EQ(items.json["total"], 30);
  ASSERT_EQ(items.json["items"].size(), 2u);
  EXPECT_EQ(items.json["items"][0].size(), 2u);
  EXPECT_EQ(items.json["items"][0]["item"].size(), 2u);
  EXPECT_EQ(items.json["items"][0]["item"]["uri"], emu().Playlist(id)->uris[0]);

  // A dotted path selects a nested field and keeps its parent, so items.total gives {"items":
  // {"total": 30}}. Comparing the whole object proves that nothing else is sent.
  const Answer meta = Get("playlists/" + id + "?fields=name,snapshot_id,items.total");
  ASSERT_EQ(meta.status, 200);
  EXPECT_EQ(meta.json,
            nlohmann::json(
                {{"name", "Owned 30"}, {"snapshot_id", emu().Playlist(id)->snapshot_id}, {"items", {{"total", 30}}}}));
  // A leading ! turns the entire list into exclusions, not just its first name. The owner
  // therefore loses external_urls but keeps its id.
  const Answer without = Get("playlists/" + id + "?fields=!items,tracks,owner.external_urls");
  EXPECT_FALSE(without.json.contains("items"));
  EXPECT_FALSE(without.json.contains("tracks"));
  EXPECT_FALSE(without.json["owner"].contains("external_urls"));
  EXPECT_TRUE(without.json["owner"].contains("id"));
  // The missing closing parenthesis makes the filter malformed, which is refused rather than read
  // as far as it goes.
  EXPECT_EQ(Get("playlists/" + id + "?fields=items(uri").status, 400);
}

// Entries are built only as far as a filter keeps them: whatever the filter, the answer is the whole
// answer narrowed, for every kind of entry and in both profiles.
TEST_F(EmulatorPlaylists, AFilteredPageIsTheWholePageNarrowed) {
  // These cover the different filter forms: nested groups, dotted paths, exclusions, whole
  // branches, and the same key named twice. Some name fields that belong to one kind of entry
  // only, such as show for an episode or album for a track, so absent fields are tested as well.
  const char* filters[] = {
      "items(added_at,is_local,item(type,id,name,uri,duration_ms,is_local,external_urls,artists(id,name,uri),"
      "album(id,name,uri),show(name))),total,limit,offset,next",
      "total,items(item(uri),track(uri))",
      "items(track(album(images,artists(name)),available_markets,popularity,external_ids))",
      "items.item.album.name,next",
      "items(added_by,video_thumbnail,primary_color)",
      "items",
      "total",
      "!items(track,added_by),href",
      "!items(item(album(images),artists(external_urls)))",
      "items(item),items(track(name))",
  };
  for (const Profile profile : {Profile::Personal, Profile::Business}) {
    Boot(profile);
    const std::string id = OddItems();
    ASSERT_FALSE(id.empty());
    const std::string path = "playlists/" + id + "/items?additional_types=episode";
    const Answer whole = Get(path);
    ASSERT_EQ(whole.status, 200) << whole.body;
    for (const char* filter : filters) {
      const Answer narrowed = Get(path + "&fields=" + UrlEncode(filter));
      ASSERT_EQ(narrowed.status, 200) << filter << ": " << narrowed.body;
      // The expected value comes from applying FilterFields to the unfiltered answer. A new kind
      // of entry or field is therefore covered without writing expected JSON by hand, but mistakes
      // in FilterFields itself have to be caught by other tests.
      const auto expected = FilterFields(whole.json, filter);
      ASSERT_TRUE(expected.has_value()) << filter;
      EXPECT_EQ(narrowed.json, *expected) << filter;
    }
  }
}

TEST_F(EmulatorPlaylists, ChangesNeedTheScopeOfThePlaylistsVisibility) {
  Boot(Profile::Personal);
  WorldSetup s;
  s.playlists = {{.name = "Private", .tracks = 2}, {.name = "Public", .tracks = 2, .is_public = true}};
  auto made = emu().Apply(s);
  ASSERT_TRUE(made.ok());
  const std::string priv = made->playlist_ids[0], pub = made->playlist_ids[1];
  // One request, the scopes its token carries and the status it must get. The cases run in order
  // against the same world, so an addition made by one is still there for the next.
  struct Case {
    std::vector<std::string> scopes;
    std::string method, path;
    nlohmann::json body;
    int status;
  };
  const std::vector<std::string> only_private = {"playlist-modify-private"};
  const std::vector<std::string> only_public = {"playlist-modify-public"};
  const nlohmann::json add = {{"uris", {TrackUri(emu(), 9)}}};
  const nlohmann::json remove = ItemsBody({TrackUri(emu(), 9)});
  const Case cases[] = {
      {only_private, "POST", "playlists/" + priv + "/items", add, 201},
      {only_private, "POST", "playlists/" + pub + "/items", add, 403},
      {only_public, "POST", "playlists/" + pub + "/items", add, 201},
      {only_public, "POST", "playlists/" + priv + "/items", add, 403},
      {only_private, "DELETE", "playlists/" + pub + "/items", remove, 403},
      {only_public, "DELETE", "playlists/" + pub + "/items", remove, 200},
      {only_private, "POST", "me/playlists", {{"name", "P"}, {"public", false}}, 201},
      {only_private, "POST", "me/playlists", {{"name", "P"}}, 403},  // public by default
      {only_public, "POST", "me/playlists", {{"name", "P"}, {"public", false}, {"collaborative", true}}, 403},
      {only_public, "POST", "me/playlists", {{"name", "P"}, {"public", true}}, 201},
  };
  for (const auto& c : cases) {
    // Each case gets a client of its own, whose token has only the scopes listed, so that no wider
    // token can hide a missing scope check.
    Http client(emu().Port());
    client.SetToken(emu().IssueTokensWithScopes(c.scopes).access_token);
    const Answer a = client.SendJson(c.method, "/v1/" + c.path, c.body);
    EXPECT_EQ(a.status, c.status) << c.method << " " << c.path << " " << c.body.dump() << ": " << a.body;
    if (c.status == 403) {
      // The text tells this refusal from the plain "Forbidden" that closed endpoints give with the
      // same status.
      EXPECT_EQ(a.Message(), "Insufficient client scope");
    }
  }
}

TEST_F(EmulatorPlaylists, TheUsersListHoldsCollaborativeAndPrivateOnesOnlyWithTheirScopes) {
  Boot(Profile::Personal);
  WorldSetup s;
  // Starts from an empty set of playlists, since both the names and the total are compared
  // exactly.
  s.clear_playlists = true;
  s.playlists = {{.name = "Mine private"},
                 {.name = "Mine public", .is_public = true},
                 {.name = "Shared", .owner_id = "bob", .collaborative = true}};
  ASSERT_TRUE(emu().Apply(s).ok());
  // The public playlist shows up in every case. The private one needs playlist-read-private, and
  // bob's collaborative one needs playlist-read-collaborative.
  const std::pair<std::vector<std::string>, std::set<std::string>> cases[] = {
      {{"playlist-read-private", "playlist-read-collaborative"}, {"Mine private", "Mine public", "Shared"}},
      {{"playlist-read-private"}, {"Mine private", "Mine public"}},
      {{"playlist-read-collaborative"}, {"Mine public", "Shared"}},
  };
  for (const auto& [scopes, names] : cases) {
    Http client(emu().Port());
    client.SetToken(emu().IssueTokensWithScopes(scopes).access_token);
    const Answer a = client.Get("/v1/me/playlists?limit=50");
    ASSERT_EQ(a.status, 200) << a.body;
    std::set<std::string> got;
    for (const auto& p : a.json["items"]) got.insert(p["name"].get<std::string>());
    EXPECT_EQ(got, names) << ::testing::PrintToString(scopes);
    // The total counts only what the token may see. Had hidden playlists been counted, the last
    // two cases would report 3 instead of 2.
    EXPECT_EQ(a.json["total"], names.size());
  }
}

TEST_F(EmulatorPlaylists, AnEpisodeCanBeAddedAndIsServedAsOne) {
  Boot(Profile::Personal);
  const std::string id = Owned(1);
  const std::string episode = "spotify:episode:512ojhOuo1ktJprKbVcKyQ";
  ASSERT_EQ(Post("playlists/" + id + "/items", {{"uris", {episode}}}).status, 201);
  const Answer a = Get("playlists/" + id + "/items?additional_types=episode");
  ASSERT_EQ(a.status, 200) << a.body;
  ASSERT_EQ(a.json["items"].size(), 2u);
  // The seeded track is entry 0, so the episode, added without a position, is entry 1. It must
  // come back under its own URI and type, not in the shape of a track.
  EXPECT_EQ(a.json["items"][1]["item"]["uri"], episode);
  EXPECT_EQ(a.json["items"][1]["item"]["type"], "episode");
}

}  // namespace
}  // namespace melko::emulator::testing
