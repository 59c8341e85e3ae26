// Worlds from files: a catalogue read from JSON replaces the built-in one, in both profiles,
// in process and in the executable; a malformed file is refused with the place of the fault.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <tuple>

#include "emulator_client.hpp"
#include "support/melko_process.hpp"

namespace melko::emulator::testing {
namespace {

// A small world: three genres in a line (folk - soul - jazz), three artists, two albums,
// two public playlists with every kind of item.
nlohmann::json SmallWorld() {
  // Several members are left out so that defaults show: the third track has no duration, the
  // second playlist no followers, and the first track no artists of its own. Neighbours are named
  // in one direction only, two artists share the name Heart, and "2011" is a date with just a
  // year; the tests below rely on each of these. Ids have to be 22 base-62 characters, or loading
  // fails.
  return nlohmann::json::parse(R"({
    "genres": [{"name": "folk", "neighbours": ["soul"]}, {"name": "soul", "neighbours": ["jazz"]}, {"name": "jazz"}],
    "artists": [
      {"id": "A000000000000000000001", "name": "Heart", "genres": ["soul"], "followers": 812000, "popularity": 77},
      {"id": "A000000000000000000002", "name": "Yes", "genres": ["folk", "soul"], "followers": 40},
      {"id": "A000000000000000000003", "name": "Heart", "genres": ["jazz"]}
    ],
    "albums": [
      {"id": "B000000000000000000001", "name": "Low Hills", "artists": ["A000000000000000000001"],
       "release_date": "1994-05-17", "label": "Tidal Works",
       "tracks": [{"id": "T000000000000000000001", "name": "Open Road", "duration_ms": 181000},
                  {"id": "T000000000000000000002", "name": "Two Of Us",
                   "artists": ["A000000000000000000001", "A000000000000000000002"], "explicit": true}]},
      {"id": "B000000000000000000002", "name": "Single Thing", "artists": ["A000000000000000000003"],
       "album_type": "single", "release_date": "2011",
       "tracks": [{"id": "T000000000000000000003", "name": "Single Thing"}]}
    ],
    "playlists": [
      {"id": "P000000000000000000001", "name": "Heart radio", "description": "Heart with Yes",
       "owner": {"id": "mira", "display_name": "Mira"}, "followers": 31,
       "items": ["spotify:track:T000000000000000000001", null, "spotify:episode:E000000000000000000001",
                 "spotify:local:Some+One:Tape:Home+Song:200", "spotify:track:T000000000000000000002"]},
      {"id": "P000000000000000000002", "name": "Soul Now", "owner": {"id": "spotify"},
       "items": ["spotify:track:T000000000000000000003"]}
    ]})");
}

// Parses a world in memory; "small.json" is just the name that error messages begin with. On
// failure it records the error and returns null, as a function with a return value cannot use
// ASSERT, so a caller has to check the pointer.
std::shared_ptr<const Catalogue> Loaded(const nlohmann::json& world) {
  auto c = Catalogue::FromJson(world, "small.json");
  if (!c) ADD_FAILURE() << c.error().message();
  return c ? std::make_shared<const Catalogue>(std::move(*c)) : nullptr;
}

// Runs each test under both profiles against the small world; business() picks the expectations
// where the two differ.
class WorldFile : public EmulatorFixture, public ::testing::WithParamInterface<Profile> {
 protected:
  void SetUp() override {
    Options o;
    o.catalogue = Loaded(SmallWorld());
    // Stops here if the world did not load, so that Boot() is not given a null catalogue.
    ASSERT_NE(o.catalogue, nullptr);
    Boot(GetParam(), o);
  }
  bool business() const { return GetParam() == Profile::Business; }
};

TEST_P(WorldFile, ServesItsArtistsAlbumsAndTracksInsteadOfTheBuiltInOnes) {
  EXPECT_EQ(emu().catalogue().tracks().size(), 3u);
  // The first built-in artist must be unknown, which shows that a loaded world replaces the
  // standard one and is not merged into it.
  EXPECT_EQ(Get("artists/" + Catalogue::Standard().artists()[0].id).status, 404) << "the built-in world is gone";

  const Answer heart = Get("artists/A000000000000000000001");
  ASSERT_EQ(heart.status, 200) << heart.body;
  EXPECT_EQ(heart.json["name"], "Heart");
  EXPECT_EQ(heart.json["genres"], nlohmann::json::array({"soul"}));
  if (business()) {
    EXPECT_EQ(heart.json["followers"]["total"], 812000);
    EXPECT_EQ(heart.json["popularity"], 77);
  } else {
    // The personal answer leaves the member out altogether; it is not sent as null or zero.
    EXPECT_FALSE(heart.json.contains("followers"));
  }

  const Answer track = Get("tracks/T000000000000000000002");
  ASSERT_EQ(track.status, 200);
  EXPECT_EQ(track.json["name"], "Two Of Us");
  // The world gives no track numbers; this one follows from being second in its album's list.
  EXPECT_EQ(track.json["track_number"], 2);
  EXPECT_EQ(track.json["explicit"], true);
  EXPECT_EQ(track.json["duration_ms"], 200000) << "the default length";
  ASSERT_EQ(track.json["artists"].size(), 2u);
  // The track's own artist list is served in its order, and it overrides the album's single
  // artist.
  EXPECT_EQ(track.json["artists"][1]["name"], "Yes");
  EXPECT_EQ(track.json["album"]["release_date"], "1994-05-17");
  // The precision follows from how much of the date is given: "2011" has a year and nothing more.
  EXPECT_EQ(Get("albums/B000000000000000000002").json["release_date_precision"], "year");

  // Discographies: own albums newest first, then the albums the artist appears on.
  const Answer yes = Get("artists/A000000000000000000002/albums?include_groups=album,single,appears_on,compilation");
  ASSERT_EQ(yes.status, 200) << yes.body;
  // Yes has no album of their own. The one entry is there because they are the second artist of
  // "Two Of Us".
  ASSERT_EQ(yes.json["items"].size(), 1u);
  EXPECT_EQ(yes.json["items"][0]["id"], "B000000000000000000001");

  // Search finds the world's names, both artists called Heart.
  const Answer found = Get("search?q=heart&type=artist");
  ASSERT_EQ(found.status, 200);
  EXPECT_EQ(found.json["artists"]["total"], 2);
  // The filter goes by genre and not by name, so it separates the jazz Heart from the soul one.
  EXPECT_EQ(Get("search?q=genre:jazz&type=artist").json["artists"]["items"][0]["id"], "A000000000000000000003");
}

TEST_P(WorldFile, ServesItsPublicPlaylistsWithNullEpisodeAndLocalItems) {
  const Answer found = Get("search?q=heart%20radio&type=playlist");
  ASSERT_EQ(found.status, 200);
  ASSERT_EQ(found.json["playlists"]["items"].size(), 1u);
  EXPECT_EQ(found.json["playlists"]["items"][0]["id"], "P000000000000000000001");
  EXPECT_EQ(found.json["playlists"]["items"][0]["owner"]["display_name"], "Mira");
  EXPECT_EQ(found.json["playlists"]["items"][0]["description"], "Heart with Yes");

  const Answer items = Get("playlists/P000000000000000000001/items");
  ASSERT_EQ(items.status, 200) << items.body;
  // The total counts every entry, including the null, the episode and the local file.
  EXPECT_EQ(items.json["total"], 5);
  const auto& list = items.json["items"];
  // The size is asserted first because the lines below index up to entry 4.
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list[0]["item"]["id"], "T000000000000000000001");
  // An unavailable track keeps its place as a null item, so the entries after it do not move up.
  EXPECT_TRUE(list[1]["item"].is_null()) << "a track no longer available";
  EXPECT_EQ(list[2]["item"]["type"], "episode");
  EXPECT_EQ(list[2]["item"]["id"], "E000000000000000000001");
  EXPECT_EQ(list[3]["is_local"], true);
  // The title is the third field after "spotify:local:", with plus signs read as spaces.
  EXPECT_EQ(list[3]["item"]["name"], "Home Song");
  EXPECT_EQ(list[4]["item"]["name"], "Two Of Us");

  // Spotify's own playlist: found by a business application, a null entry and 404 otherwise.
  const Answer own = Get("search?q=soul&type=playlist");
  // "Soul Now" is the one match, and both profiles get one entry for it. The personal profile sees
  // a null in its place, so the length of the page alone does not tell them apart.
  ASSERT_EQ(own.json["playlists"]["items"].size(), 1u);
  if (business()) {
    // The file gives this playlist no follower count, so it is served as 0.
    EXPECT_EQ(Get("playlists/P000000000000000000002").json["followers"]["total"], 0);
    EXPECT_EQ(own.json["playlists"]["items"][0]["id"], "P000000000000000000002");
  } else {
    EXPECT_TRUE(own.json["playlists"]["items"][0].is_null());
    EXPECT_EQ(Get("playlists/P000000000000000000002").status, 404);
  }
}

TEST_P(WorldFile, TheGenreNeighbourhoodGoesBothWaysAndDrivesRecommendations) {
  const Catalogue& c = emu().catalogue();
  // Genres keep the order of the file.
  EXPECT_EQ(c.genres(), (std::vector<std::string>{"folk", "soul", "jazz"}));
  EXPECT_EQ(c.Neighbours("soul"), (std::vector<std::string>{"jazz", "folk"})) << "its own first, then those naming it";
  // Jazz lists no neighbours itself; it gets soul because soul names it.
  EXPECT_EQ(c.Neighbours("jazz"), (std::vector<std::string>{"soul"}));
  EXPECT_EQ(c.Neighbours("folk"), (std::vector<std::string>{"soul"}));
  // The same relation, this time as the emulator's own endpoint reports it.
  const Answer genres = api().Get("/_emulator/genres");
  EXPECT_EQ(genres.json["neighbours"]["jazz"], nlohmann::json::array({"soul"}));
  EXPECT_EQ(genres.json["artists"]["A000000000000000000002"], nlohmann::json::array({"folk", "soul"}));
  // A personal application is refused recommendations, so the rest applies to the business profile
  // alone.
  if (!business()) return;
  // folk's pool reaches soul (a neighbour) but not jazz.
  const Answer r = Get("recommendations?seed_genres=folk&limit=10");
  ASSERT_EQ(r.status, 200) << r.body;
  std::vector<std::string> ids;
  for (const auto& t : r.json["tracks"]) ids.push_back(t["id"]);
  // The order of recommendations is not part of the check, so the ids are sorted before comparing.
  // Although the limit is 10, the two tracks by folk or soul artists are all that may come back,
  // each once.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<std::string>{"T000000000000000000001", "T000000000000000000002"}));
}

TEST_P(WorldFile, SeedsAndSetupsDrawOnTheWorldsTracks) {
  // The seed is applied to a world much smaller than the built-in one, so it has to make do with
  // what is there.
  ASSERT_TRUE(emu().ApplySeed("demo").ok());
  const auto player = emu().Player();
  EXPECT_EQ(player.context_uri, "spotify:album:B000000000000000000002")
      << "the last album, the demo's fourth is missing";
  EXPECT_EQ(emu().SavedTrackIds().size(), 3u) << "as many as the world has";
  WorldSetup s;
  // Seven tracks are asked of a world with three. The playlist must still have seven entries, all
  // from the catalogue, so some tracks have to repeat.
  s.playlists = {{.name = "Mine", .tracks = 7}};
  const auto made = emu().Apply(s);
  ASSERT_TRUE(made.ok()) << made.error().message();
  // The ids come back from Apply(), and the first belongs to the only playlist requested.
  const auto mine = emu().Playlist(made->playlist_ids[0]);
  ASSERT_TRUE(mine.has_value());
  EXPECT_EQ(mine->uris.size(), 7u);
  // The prefix "spotify:track:" is 14 characters long, so substr(14) leaves the bare id.
  for (const auto& uri : mine->uris) EXPECT_NE(emu().catalogue().FindTrack(uri.substr(14)), nullptr) << uri;
}

INSTANTIATE_TEST_SUITE_P(Profiles, WorldFile, ::testing::Values(Profile::Personal, Profile::Business),
                         [](const ::testing::TestParamInfo<Profile>& p) { return ProfileName(p.param); });

TEST(WorldFileFormat, TheBuiltInWorldWrittenOutReadsBackTheSame) {
  const Catalogue& standard = Catalogue::Standard();
  // Going through dump() and parse() tests the text form as a file would hold it, not just the
  // JSON object in memory.
  auto again = Catalogue::FromJson(nlohmann::json::parse(standard.ToJson().dump()), "standard.json");
  ASSERT_TRUE(again.ok()) << again.error().message();
  EXPECT_EQ(again->genres(), standard.genres());
  for (const auto& g : standard.genres()) EXPECT_EQ(again->Neighbours(g), standard.Neighbours(g)) << g;
  // Sizes are asserted before each loop because the loops use one index for both lists. That also
  // makes the order of entries part of the check.
  ASSERT_EQ(again->artists().size(), standard.artists().size());
  for (std::size_t i = 0; i < standard.artists().size(); ++i) {
    const auto& a = standard.artists()[i];
    const auto& b = again->artists()[i];
    // Album ids are left out of this comparison because the reloaded artist may have more of them,
    // which the two loops below allow for.
    EXPECT_EQ(std::tie(a.id, a.name, a.genres, a.followers, a.popularity),
              std::tie(b.id, b.name, b.genres, b.followers, b.popularity));
    // The same albums, and those it appears on as a guest, which the generator leaves out.
    for (const auto& album : a.album_ids) {
      EXPECT_NE(std::find(b.album_ids.begin(), b.album_ids.end(), album), b.album_ids.end()) << a.name;
    }
    for (const auto& album : b.album_ids) {
      // Albums known to both were checked above; what is left are the additions made by reading
      // the file.
      if (std::find(a.album_ids.begin(), a.album_ids.end(), album) != a.album_ids.end()) continue;
      const auto& tracks = again->FindAlbum(album)->track_ids;
      // An added album is justified if the artist is a guest on at least one of its tracks. The
      // search starts at begin() + 1 to pass over the main artist, which relies on each track
      // having at least one.
      EXPECT_TRUE(std::any_of(tracks.begin(), tracks.end(),
                              [&](const std::string& t) {
                                const auto& artists = again->FindTrack(t)->artist_ids;
                                return std::find(artists.begin() + 1, artists.end(), a.id) != artists.end();
                              }))
          << a.name << " appears on " << album;
    }
  }
  ASSERT_EQ(again->tracks().size(), standard.tracks().size());
  for (std::size_t i = 0; i < standard.tracks().size(); ++i) {
    const auto& a = standard.tracks()[i];
    const auto& b = again->tracks()[i];
    EXPECT_EQ(std::tie(a.id, a.name, a.album_id, a.artist_ids, a.duration_ms, a.track_number, a.isrc),
              std::tie(b.id, b.name, b.album_id, b.artist_ids, b.duration_ms, b.track_number, b.isrc));
  }
  ASSERT_EQ(again->playlists().size(), standard.playlists().size());
  for (std::size_t i = 0; i < standard.playlists().size(); ++i) {
    const auto& a = standard.playlists()[i];
    const auto& b = again->playlists()[i];
    // The item URIs are compared as a list, so their order within a playlist has to survive as
    // well.
    EXPECT_EQ(std::tie(a.id, a.name, a.description, a.owner_id, a.owner_name, a.followers, a.item_uris),
              std::tie(b.id, b.name, b.description, b.owner_id, b.owner_name, b.followers, b.item_uris));
  }
}

// Each case: a change to the small world and the message it must give.
struct Broken {
  const char* name;
  // Edits a fresh copy of the small world in place.
  std::function<void(nlohmann::json&)> change;
  // The beginning of the expected message; the loader may say more after it, as it does with the
  // permitted range for negative followers.
  const char* message;
};

TEST(WorldFileFormat, AMalformedWorldIsRefusedWithThePlaceOfTheFault) {
  // Positions in the messages count from zero, so artists[1] is the second artist. Some changes
  // cause more than one fault, and the message then fixes which is reported: renaming jazz to
  // "folk" also leaves the third artist with an unknown genre, but the repeated genre must come
  // first. The "id twice" case takes its id from another album, so track ids have to be unique
  // across the whole world.
  const std::vector<Broken> cases = {
      {"no artists", [](auto& w) { w.erase("artists"); }, "small.json: missing member \"artists\""},
      {"not an object", [](auto& w) { w = nlohmann::json::array(); }, "small.json: expected an object, found an array"},
      {"a typo", [](auto& w) { w["artists"][1]["follower"] = 3; },
       "small.json: artists[1]: unknown member \"follower\""},
      {"unknown genre", [](auto& w) { w["artists"][2]["genres"][0] = "polka"; },
       "small.json: artists[2].genres[0]: unknown genre \"polka\""},
      {"unknown neighbour", [](auto& w) { w["genres"][2]["neighbours"] = {"polka"}; },
       "small.json: genres: \"jazz\" has an unknown neighbour \"polka\""},
      {"genre twice", [](auto& w) { w["genres"][2]["name"] = "folk"; },
       "small.json: genres[2].name: genre \"folk\" is listed twice"},
      {"short id", [](auto& w) { w["albums"][0]["id"] = "abc"; },
       "small.json: albums[0].id: \"abc\" is not a 22-character base-62 id"},
      {"id twice", [](auto& w) { w["albums"][1]["tracks"][0]["id"] = "T000000000000000000001"; },
       "small.json: albums[1].tracks[0].id: \"T000000000000000000001\" is used twice"},
      {"unknown artist", [](auto& w) { w["albums"][0]["tracks"][1]["artists"][1] = "A000000000000000000009"; },
       "small.json: albums[0].tracks[1].artists[1]: unknown artist \"A000000000000000000009\""},
      {"no tracks", [](auto& w) { w["albums"][1]["tracks"] = nlohmann::json::array(); },
       "small.json: albums[1].tracks: an album needs at least one track"},
      {"bad date", [](auto& w) { w["albums"][0]["release_date"] = "May 1994"; },
       "small.json: albums[0].release_date: \"May 1994\" is not a date"},
      {"negative followers", [](auto& w) { w["artists"][0]["followers"] = -1; },
       "small.json: artists[0].followers: -1 is outside"},
      {"text for a number", [](auto& w) { w["albums"][0]["tracks"][0]["duration_ms"] = "3:01"; },
       "small.json: albums[0].tracks[0].duration_ms: expected an integer, found a text"},
      {"unknown track", [](auto& w) { w["playlists"][0]["items"][0] = "spotify:track:T000000000000000000009"; },
       "small.json: playlists[0].items[0]: unknown track \"spotify:track:T000000000000000000009\""},
      {"not an item", [](auto& w) { w["playlists"][0]["items"][2] = "spotify:album:B000000000000000000001"; },
       "small.json: playlists[0].items[2]: \"spotify:album:B000000000000000000001\" is not a playlist item"},
      {"no owner", [](auto& w) { w["playlists"][1].erase("owner"); },
       "small.json: playlists[1]: missing member \"owner\""},
      {"empty name", [](auto& w) { w["artists"][0]["name"] = ""; }, "small.json: artists[0].name: must not be empty"},
  };
  for (const auto& c : cases) {
    // A new copy for each case keeps one change from leaking into the next.
    nlohmann::json world = SmallWorld();
    c.change(world);
    const auto loaded = Catalogue::FromJson(world, "small.json");
    // Asserted because the next line reads error(), which needs a failed load.
    ASSERT_FALSE(loaded.ok()) << c.name;
    // rfind() with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(loaded.error().message().rfind(c.message, 0), 0u) << c.name << ": " << loaded.error().message();
  }
  // Shows that the refusals above come from the changes and not from the small world itself.
  ASSERT_TRUE(Catalogue::FromJson(SmallWorld(), "small.json").ok()) << "the unchanged world loads";
}

TEST(WorldFileExecutable, ServesAWorldFileAndRefusesABadOneWithItsNameAndExitStatusOne) {
  melko::testing::TempDir dir;
  dir.Write("small.json", SmallWorld().dump());
  // The text breaks off inside the array, so parsing fails before any member is looked at.
  dir.Write("broken.json", R"({"genres": [], "artists": [)");
  nlohmann::json typo = SmallWorld();
  // The misspelt member is added beside the correct "name", so the unknown member is the only
  // fault.
  typo["albums"][0]["tracks"][0]["nmae"] = "x";
  dir.Write("typo.json", typo.dump());
  const std::string binary = MELKO_EMULATOR_BINARY;

  // A bad world must end the process instead of starting a server, or there would be no exit code
  // to check.
  const auto broken = melko::testing::RunProcess({binary, "--world", dir.path() + "/broken.json"}, {});
  EXPECT_EQ(broken.exit_code, 1);
  // The complaint belongs on standard error; standard output stays empty.
  EXPECT_EQ(broken.out, "");
  EXPECT_NE(broken.err.find("melko-emulator: bad world file: " + dir.path() + "/broken.json: not JSON"),
            std::string::npos)
      << broken.err;
  const auto with_typo = melko::testing::RunProcess({binary, "--world", dir.path() + "/typo.json"}, {});
  EXPECT_EQ(with_typo.exit_code, 1);
  EXPECT_NE(with_typo.err.find(dir.path() + "/typo.json: albums[0].tracks[0]: unknown member \"nmae\""),
            std::string::npos)
      << with_typo.err;
  // This file was not written above, so it covers a path that cannot be opened, as opposed to one
  // with bad content.
  const auto missing = melko::testing::RunProcess({binary, "--world", dir.path() + "/none.json"}, {});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_NE(missing.err.find(dir.path() + "/none.json: cannot be read"), std::string::npos) << missing.err;

  // Written out and served back: the executable reads what it writes.
  const auto written = melko::testing::RunProcess(
      {binary, "--world", dir.path() + "/small.json", "--write-world", dir.path() + "/again.json"}, {});
  // With --write-world the executable writes the file and exits with 0. The assertion comes first
  // because the file is loaded next.
  ASSERT_EQ(written.exit_code, 0) << written.err;
  const auto again = Catalogue::Load(dir.path() + "/again.json");
  ASSERT_TRUE(again.ok()) << again.error().message();
  // Both sides are compared after loading, so a default left out of the small file equals the same
  // value written out in full.
  EXPECT_EQ(again->ToJson(), Loaded(SmallWorld())->ToJson());
  // Without --world the executable writes the built-in world.
  const auto standard = melko::testing::RunProcess({binary, "--write-world", dir.path() + "/standard.json"}, {});
  ASSERT_EQ(standard.exit_code, 0) << standard.err;
  const auto read_back = Catalogue::Load(dir.path() + "/standard.json");
  ASSERT_TRUE(read_back.ok()) << read_back.error().message();
  // Comparing the number of tracks is enough here, as the round trip of the built-in world is
  // checked member by member in the in-process test above.
  EXPECT_EQ(read_back->tracks().size(), Catalogue::Standard().tracks().size());
}

}  // namespace
}  // namespace melko::emulator::testing
