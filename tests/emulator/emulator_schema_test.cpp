// The emulator's answers against the response schemas of the published OpenAPI description,
// a sample per endpoint group, in both profiles (the personal one may leave out the members the
// description marks deprecated, as the real service does).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "emulator_client.hpp"
#include "openapi_schema.hpp"

namespace melko::emulator::testing {
namespace {

// Sends sample requests to a booted emulator and checks each answer against the schema an OpenAPI
// description gives for the same path, method and status. DescriptionFile() picks the file, with
// the environment variable taking precedence over the path beside the source tree, and
// Description() loads it. Expect() joins the two sides: it makes the call, looks up the schema and
// turns each problem into a test failure. The file's existence has to be checked before
// Description() is first used, which SetUp() and the checker test each do. The checker test feeds
// hand-made JSON to the validator and needs no emulator.
std::string DescriptionFile() {
  if (const char* file = std::getenv("MELKO_OPENAPI_FILE")) return file;
  return std::string(MELKO_SOURCE_DIR) + "/../shared/spotify-openapi.yml";
}

// The function-local static is built on the first call and then shared by all tests in the
// process, so the file is read once.
const OpenApi& Description() {
  static const OpenApi api(DescriptionFile());
  return api;
}

// One request with its expected outcome. The described path is the template under which the schema
// is found, such as /albums/{id}, while the target carries a real id and the query.
struct Sample {
  std::string method;
  std::string described_path;  // as in the description
  std::string target;          // what is sent, below /v1/
  nlohmann::json body;
  // Used twice: as the status the answer must have, and to choose which response of the
  // description applies.
  int status;
};

// Each TEST_P runs once per profile. The parameter decides both how the emulator is booted and how
// strictly Expect() validates.
class EmulatorSchema : public EmulatorFixture, public ::testing::WithParamInterface<Profile> {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(DescriptionFile())) {
      // A skip in SetUp() returns at once and keeps the test body from running, so a checkout
      // without the description reports skipped tests, not failures.
      GTEST_SKIP() << "the service description " << DescriptionFile()
                   << " is not beside this checkout; set MELKO_OPENAPI_FILE to check the answers against it";
    }
    Options o;
    // The samples read a library, a player and playlists, so the world must not be empty;
    // OwnPlaylist(), for one, has to find a playlist there.
    o.seed = "demo";
    Boot(GetParam(), o);
    // Gives the queue answer a queued track to validate.
    ASSERT_EQ(Post("me/player/queue?uri=" + TrackUri(emu(), 77)).status, 204);
  }

  void Expect(const Sample& s) {
    const Answer a = Call(s.method, s.target, s.body);
    // A failed ASSERT leaves this function but not the test that called it, so the remaining
    // samples in the caller's loop are still checked.
    ASSERT_EQ(a.status, s.status) << s.method << " " << s.target << "\n" << a.body;
    // OpenAPI writes its operation keys in lower case, hence "get" for the sample's "GET".
    const YAML::Node schema = Description().ResponseSchema(s.described_path, ToLowerAscii(s.method), s.status);
    // No schema means that the description gives this response no content, as for a 204, and then
    // the body has to be empty.
    if (!schema) {
      EXPECT_TRUE(a.body.empty()) << s.method << " " << s.target << " has no content in the description";
      return;
    }
    ASSERT_FALSE(a.json.is_null()) << s.method << " " << s.target << ": not JSON: " << a.body;
    // The mode is true for the personal profile, which tolerates missing members that are required
    // but deprecated.
    const auto problems = Description().Validate(schema, a.json, SchemaMode{GetParam() == Profile::Personal});
    for (const auto& p : problems) ADD_FAILURE() << s.method << " " << s.target << ": " << p;
  }

  static std::string ToLowerAscii(std::string s) {
    // The cast to unsigned char is needed because tolower() is undefined for negative values other
    // than EOF.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  }

  // Returns the first playlist in the library that the default user owns, or an empty string if
  // there is none. Followed playlists of other owners are passed over.
  std::string OwnPlaylist() {
    for (const auto& id : emu().LibraryPlaylistIds()) {
      if (emu().Playlist(id)->owner_id == kDefaultUserId) return id;
    }
    return "";
  }
};

TEST_P(EmulatorSchema, UserAndPlayerAnswers) {
  // The reads come before the two PUTs, so they are validated against the player as SetUp() left
  // it.
  for (const Sample& s : std::vector<Sample>{
           {"GET", "/me", "me", nullptr, 200},
           {"GET", "/me/player/devices", "me/player/devices", nullptr, 200},
           {"GET", "/me/player", "me/player?additional_types=track,episode", nullptr, 200},
           {"GET", "/me/player/currently-playing", "me/player/currently-playing", nullptr, 200},
           {"GET", "/me/player/queue", "me/player/queue", nullptr, 200},
           {"PUT", "/me/player/play", "me/player/play", nullptr, 204},
           {"PUT", "/me/player/volume", "me/player/volume?volume_percent=30", nullptr, 204},
       }) {
    Expect(s);
  }
}

TEST_P(EmulatorSchema, LibraryAnswers) {
  // The PUT saves this track before the contains request asks about the same one.
  const std::string track = TrackUri(emu(), 3);
  for (const Sample& s : std::vector<Sample>{
           {"GET", "/me/tracks", "me/tracks?limit=5&offset=3", nullptr, 200},
           {"GET", "/me/albums", "me/albums?limit=2", nullptr, 200},
           {"GET", "/me/following", "me/following?type=artist&limit=5", nullptr, 200},
           {"PUT", "/me/library", "me/library?uris=" + track, nullptr, 200},
           {"GET", "/me/library/contains", "me/library/contains?uris=" + track, nullptr, 200},
       }) {
    Expect(s);
  }
}

TEST_P(EmulatorSchema, PlaylistAnswers) {
  const std::string own = OwnPlaylist();
  ASSERT_FALSE(own.empty());
  // The writes go to a new playlist, so the one that is read keeps its items.
  const Answer created = Post("me/playlists", {{"name", "Schema"}, {"public", false}});
  const std::string id = created.json.value("id", "");
  // Order matters here: the POST adds tracks 1 and 2 before the DELETE takes track 1 out again.
  for (const Sample& s : std::vector<Sample>{
           {"GET", "/me/playlists", "me/playlists?limit=10", nullptr, 200},
           {"GET", "/playlists/{playlist_id}", "playlists/" + own, nullptr, 200},
           {"GET", "/playlists/{playlist_id}/items", "playlists/" + own + "/items?limit=5", nullptr, 200},
           {"POST", "/me/playlists", "me/playlists", {{"name", "Another"}}, 201},
           {"POST",
            "/playlists/{playlist_id}/items",
            "playlists/" + id + "/items",
            {{"uris", {TrackUri(emu(), 1), TrackUri(emu(), 2)}}},
            201},
           {"DELETE",
            "/playlists/{playlist_id}/items",
            "playlists/" + id + "/items",
            {{"items", {{{"uri", TrackUri(emu(), 1)}}}}},
            200},
       }) {
    Expect(s);
  }
}

TEST_P(EmulatorSchema, CatalogueAnswers) {
  // Ids are taken from the running emulator's catalogue, so the lookups find something.
  const auto& cat = emu().catalogue();
  const std::string album = cat.albums()[2].id;
  const std::string artist = cat.artists()[5].id;
  for (const Sample& s : std::vector<Sample>{
           {"GET", "/albums/{id}", "albums/" + album, nullptr, 200},
           {"GET", "/albums/{id}/tracks", "albums/" + album + "/tracks?market=US", nullptr, 200},
           {"GET", "/artists/{id}", "artists/" + artist, nullptr, 200},
           {"GET", "/artists/{id}/albums", "artists/" + artist + "/albums?market=US&limit=5", nullptr, 200},
           {"GET", "/tracks/{id}", "tracks/" + cat.tracks()[9].id, nullptr, 200},
           {"GET", "/search", "search?q=blue&type=album,artist,playlist,track&limit=5", nullptr, 200},
       }) {
    Expect(s);
  }
}

TEST_P(EmulatorSchema, ErrorAnswers) {
  // An empty token draws the 401. A fresh one has to be set before the next request, or the pause
  // would be refused for that reason instead.
  api().SetToken("");
  Expect({"GET", "/me", "me", nullptr, 401});
  api().SetToken(emu().IssueTokens().access_token);
  WorldSetup s;
  // With playback cleared, pause has nothing to act on and answers 404.
  s.clear_playback = true;
  ASSERT_TRUE(emu().Apply(s).ok());
  const Answer a = Put("me/player/pause");
  ASSERT_EQ(a.status, 404);
  // This checks the "error" member on its own against a named schema, not the whole answer through
  // its path.
  const YAML::Node error = Description().Schema("ErrorObject");
  EXPECT_TRUE(Description().Validate(error, a.json["error"], {}).empty()) << a.body;
}

TEST_P(EmulatorSchema, FormerEndpointAnswers) {
  const std::string own = OwnPlaylist();
  const auto& cat = emu().catalogue();
  const std::vector<Sample> samples = {
      {"GET", "/recommendations", "recommendations?seed_tracks=" + cat.tracks()[0].id + "&limit=10", nullptr, 200},
      {"GET", "/playlists/{playlist_id}/tracks", "playlists/" + own + "/tracks?limit=5", nullptr, 200},
      {"POST",
       "/users/{user_id}/playlists",
       std::string("users/") + kDefaultUserId + "/playlists",
       {{"name", "Old"}, {"public", false}},
       201},
      {"GET", "/artists/{id}/top-tracks", "artists/" + cat.artists()[0].id + "/top-tracks", nullptr, 200},
  };
  // The statuses in the samples are those for a business application. For a personal one the
  // sample supplies just the request, and the refusal is checked by status alone.
  for (const Sample& s : samples) {
    if (GetParam() == Profile::Business) {
      Expect(s);
      continue;
    }
    // A personal application gets 403 Forbidden, and 404 for the recommendations.
    const Answer a = Call(s.method, s.target, s.body);
    EXPECT_EQ(a.status, s.described_path == "/recommendations" ? 404 : 403) << s.target;
  }
}

// The generator names each instance after its profile; gtest accepts only letters, digits and
// underscores there.
INSTANTIATE_TEST_SUITE_P(EmulatorBothProfiles, EmulatorSchema, ::testing::Values(Profile::Personal, Profile::Business),
                         [](const ::testing::TestParamInfo<Profile>& p) { return ProfileName(p.param); });

// The checker itself: it must catch what a drifting emulator would get wrong.
TEST(EmulatorSchemaChecker, FindsMissingMembersWrongTypesAndBadEnums) {
  // This test has no fixture, so it repeats the check that SetUp() makes for the others.
  if (!std::filesystem::exists(DescriptionFile())) {
    GTEST_SKIP() << "the service description " << DescriptionFile() << " is not beside this checkout";
  }
  const OpenApi& api = Description();
  const YAML::Node paging = api.Schema("PagingObject");
  // The faultless baseline. Each variant below changes one member of a copy, so exactly one
  // problem shows that the fault is found and reported once.
  const nlohmann::json good = {{"href", "h"}, {"items", nlohmann::json::array()},
                               {"limit", 20}, {"next", nullptr},
                               {"offset", 0}, {"previous", nullptr},
                               {"total", 3}};
  EXPECT_TRUE(api.Validate(paging, good, {}).empty());
  nlohmann::json missing = good;
  missing.erase("total");
  EXPECT_EQ(api.Validate(paging, missing, {}).size(), 1u);
  nlohmann::json wrong = good;
  wrong["limit"] = "20";
  EXPECT_EQ(api.Validate(paging, wrong, {}).size(), 1u);
  nlohmann::json null_href = good;
  // The baseline has null in "next" and "previous" without complaint, so this shows that null is
  // accepted per member and not everywhere.
  null_href["href"] = nullptr;
  EXPECT_EQ(api.Validate(paging, null_href, {}).size(), 1u);

  const YAML::Node artist = api.Schema("SimplifiedArtistObject");
  // These two objects also lack most members, so the test asks for at least one problem and not
  // for an exact number.
  EXPECT_FALSE(api.Validate(artist, {{"type", "band"}}, {}).empty());
  EXPECT_FALSE(api.Validate(api.Schema("TrackObject"), {{"id", 5}}, {}).empty());
  // Nested through $ref and allOf: an album's artists must be artist objects.
  const nlohmann::json album = {{"album_type", "album"},
                                {"total_tracks", 1},
                                {"available_markets", {"SE"}},
                                {"external_urls", {{"spotify", "x"}}},
                                {"href", "h"},
                                {"id", "i"},
                                {"images", nlohmann::json::array()},
                                {"name", "n"},
                                {"release_date", "2020"},
                                {"release_date_precision", "year"},
                                {"type", "album"},
                                {"uri", "u"},
                                {"artists", {{{"name", 7}}}}};
  // The one problem expected is the numeric name inside the artist.
  EXPECT_EQ(api.Validate(api.Schema("SimplifiedAlbumObject"), album, {}).size(), 1u);
  // The personal profile may leave out deprecated required members, the business one may not.
  nlohmann::json no_markets = album;
  no_markets.erase("available_markets");
  // Emptying the artists removes the bad name, which leaves the missing markets as the only fault.
  no_markets["artists"] = nlohmann::json::array();
  EXPECT_TRUE(api.Validate(api.Schema("SimplifiedAlbumObject"), no_markets, {true}).empty());
  EXPECT_EQ(api.Validate(api.Schema("SimplifiedAlbumObject"), no_markets, {false}).size(), 1u);
}

}  // namespace
}  // namespace melko::emulator::testing
