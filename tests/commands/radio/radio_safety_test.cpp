// A new radio never costs the user the old one before it can take its place: a broken or
// unwritable store, a failed request on the way, a playlist deleted elsewhere, and the
// playlists an interrupted run leaves behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <set>

#include "base/files.hpp"
#include "commands/radio/radio_fixture.hpp"

namespace melko::radio_testing {
namespace {

constexpr const char* kDescription = "Automanaged radio playlist";

spotify::SimplifiedTrack SeedSong() {
  spotify::SimplifiedTrack t;
  t.id = CatalogueTrackId(10);
  t.name = "Seed Song";
  return t;
}

// The recorded radio: a playlist of melko's own with three tracks, in the library, named in
// radio.json, its store holding those tracks; playback on it.
struct OldRadio {
  std::string id;
  std::vector<std::string> uris;
};

OldRadio RecordOldRadio(RadioAccount& a) {
  emulator::WorldSetup s = a.Playing();
  emulator::PlaylistSetup p;
  p.name = "Old - autoradio";
  p.description = kDescription;
  p.tracks = 3;
  s.playlists = {p};
  auto made = a.emu().Apply(s);
  EXPECT_TRUE(made.ok());
  OldRadio old{made->playlist_ids.at(0), a.emu().Playlist(made->playlist_ids.at(0))->uris};
  a.RecordRadio(old.id);
  a.RecordInStore(Ids(old.uris));
  return old;
}

bool InLibrary(RadioAccount& a, const std::string& id) {
  const auto ids = a.emu().LibraryPlaylistIds();
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

std::string RecordedId(RadioAccount& a) {
  return nlohmann::json::parse(ReadFile(a.RadioFile()).value()).value("id", "");
}

// melko's radio playlists in the library.
std::vector<std::string> RadiosInLibrary(RadioAccount& a) {
  std::vector<std::string> radios;
  for (const auto& id : a.emu().LibraryPlaylistIds()) {
    if (a.emu().Playlist(id)->description == kDescription) radios.push_back(id);
  }
  return radios;
}

// The old radio is kept: recorded, in the library, its tracks and its store unchanged, and no
// new playlist left behind.
void ExpectOldRadioKept(RadioAccount& a, const OldRadio& old) {
  EXPECT_EQ(RecordedId(a), old.id);
  EXPECT_TRUE(InLibrary(a, old.id));
  EXPECT_EQ(a.emu().Playlist(old.id)->uris, old.uris);
  EXPECT_EQ(a.StoreIds(), Ids(old.uris));
  EXPECT_EQ(RadiosInLibrary(a), std::vector<std::string>{old.id}) << "no new playlist is left behind";
}

// The old radio is untouched: kept, and playback neither paused nor moved to a new playlist.
void ExpectOldRadioInPlace(RadioAccount& a, const OldRadio& old) {
  ExpectOldRadioKept(a, old);
  EXPECT_TRUE(a.emu().Player().is_playing);
  EXPECT_TRUE(Only(a.Sent(), "PUT", "/me/player/pause").empty());
  EXPECT_FALSE(PathExists(a.account().home().MelkoDir() + "/radio.pending"));
}

// The new radio is whole: the only radio in the library, recorded, playing, and its store
// holding exactly its tracks.
void ExpectOneWholeRadio(RadioAccount& a) {
  const auto radios = RadiosInLibrary(a);
  ASSERT_EQ(radios.size(), 1u);
  EXPECT_EQ(RecordedId(a), radios[0]);
  const auto uris = a.emu().Playlist(radios[0])->uris;
  EXPECT_GT(uris.size(), 100u);
  EXPECT_EQ(std::set<std::string>(uris.begin(), uris.end()).size(), uris.size()) << "no track twice";
  const auto store = a.StoreIds();
  ASSERT_TRUE(store.has_value());
  EXPECT_EQ(Uris(*store), uris);
  EXPECT_EQ(a.emu().Player().context_uri, "spotify:playlist:" + radios[0]);
}

TEST(RadioSafety, ACorruptStoreIsRecreatedAndTheNewRadioReplacesTheOld) {
  RadioAccount a;
  const OldRadio old = RecordOldRadio(a);
  a.account().home().dir().Write("config/melko/radio.db", std::string(4096, 'x'));
  ASSERT_OK(a.commands().RadioGivenSong(a.ctx(), SeedSong(), 0));
  EXPECT_FALSE(InLibrary(a, old.id));
  ExpectOneWholeRadio(a);
}

// SQLite treats a database whose header names a newer write format as read-only, whoever
// opens it; the file mode does that only for users other than root.
void MakeReadOnly(const std::string& path) {
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(18);
  f.put(static_cast<char>(3));
  f.close();
  chmod(path.c_str(), 0444);
}

TEST(RadioSafety, AReadOnlyStoreStopsTheRadioBeforeAnythingChanges) {
  RadioAccount a;
  const OldRadio old = RecordOldRadio(a);
  MakeReadOnly(a.StorePath());
  a.ClearLog();
  auto radio = a.commands().RadioGivenSong(a.ctx(), SeedSong(), 0);
  ASSERT_FALSE(radio.ok());
  EXPECT_NE(radio.error().message().find("radio.db"), std::string::npos) << radio.error().message();
  EXPECT_TRUE(Only(a.Sent(), "POST", "/me/playlists").empty()) << "no playlist is created";
  ExpectOldRadioInPlace(a, old);
}

TEST(RadioSafety, AFailedCreateLeavesTheOldRadioAndPlaybackAsTheyWere) {
  RadioAccount a;
  const OldRadio old = RecordOldRadio(a);
  a.ClearLog();
  a.emu().AddFault("POST", "/v1/me/playlists", emulator::Fault::ServerError(500));
  auto radio = a.commands().RadioGivenSong(a.ctx(), SeedSong(), 0);
  ASSERT_FALSE(radio.ok());
  EXPECT_EQ(radio.error().http_status(), 500);
  ExpectOldRadioKept(a, old);
  EXPECT_TRUE(a.emu().Player().is_playing);
  EXPECT_TRUE(Only(a.Sent(), "PUT", "/me/player/pause").empty());
  // A 500 may come after the service acted: the pending record stays for the next run.
  EXPECT_TRUE(PathExists(a.account().home().MelkoDir() + "/radio.pending"));
  ASSERT_OK(a.commands().RadioGivenSong(a.ctx(), SeedSong(), 0));
  EXPECT_EQ(RadiosInLibrary(a).size(), 1u);
  EXPECT_FALSE(PathExists(a.account().home().MelkoDir() + "/radio.pending"));
}

TEST(RadioSafety, AFailedFirstAddTakesTheNewPlaylistAwayAgain) {
  RadioAccount a;
  const OldRadio old = RecordOldRadio(a);
  a.ClearLog();
  a.emu().AddFault("POST", "/v1/playlists/*", emulator::Fault::ServerError(500));
  auto radio = a.commands().RadioGivenSong(a.ctx(), SeedSong(), 0);
  ASSERT_FALSE(radio.ok());
  EXPECT_EQ(radio.error().http_status(), 500);
  ExpectOldRadioKept(a, old);
  EXPECT_FALSE(PathExists(a.account().home().MelkoDir() + "/radio.pending"));
  // The pause went out beside the add (the new radio was about to play); nothing else did.
  EXPECT_TRUE(Only(a.Sent(), "PUT", "/me/player/play").empty());
}

TEST(RadioSafety, ARadioDeletedElsewhereCountsAsRemoved) {
  RadioAccount a;
  ASSERT_OK(a.emu().Apply(a.Playing()));
  a.RecordRadio("gonegonegonegonegone00");
  ASSERT_OK(a.commands().RadioGivenSong(a.ctx(), SeedSong(), 0));
  ExpectOneWholeRadio(a);
  // And clearing a radio that is gone forgets it instead of failing for ever.
  a.RecordRadio("gonegonegonegonegone01");
  ASSERT_OK(a.commands().ClearRadio(a.ctx()));
  EXPECT_FALSE(a.RadioFileExists());
  EXPECT_EQ(a.StoreIds(), std::nullopt);
}

TEST(RadioSafety, AFailedFollowUpAddLeavesNoUnaddedTrackInTheStore) {
  RadioAccount a;
  ASSERT_OK(a.emu().Apply(a.Playing()));
  // The first add passes, the second fails.
  emulator::FaultRule rule{"POST", "/v1/playlists/*", {}};
  emulator::Fault pass;
  pass.pass_through = true;
  rule.faults = {pass, emulator::Fault::ServerError(500)};
  a.emu().AddFaults(rule);
  auto radio = a.commands().RadioGivenSong(a.ctx(), SeedSong(), 0);
  ASSERT_FALSE(radio.ok());
  const std::string id = RecordedId(a);
  const auto store = a.StoreIds();
  ASSERT_TRUE(store.has_value());
  EXPECT_EQ(Uris(*store), a.emu().Playlist(id)->uris) << "the store holds what the playlist holds";
  EXPECT_EQ(RadiosInLibrary(a), std::vector<std::string>{id});
}

TEST(RadioSafety, TheNextRadioRemovesThePlaylistAnInterruptedRunNamedAndNothingElse) {
  RadioAccount a;
  const OldRadio old = RecordOldRadio(a);
  // The playlist an interrupted run of this home created, another radio no file names, and
  // a playlist of the user's own.
  emulator::WorldSetup s;
  emulator::PlaylistSetup orphan;
  orphan.name = "Half made - autoradio";
  orphan.description = kDescription;
  emulator::PlaylistSetup mine;
  mine.name = "My mix - autoradio";
  mine.description = "made by hand";
  s.playlists = {orphan, orphan, mine};
  auto made = a.emu().Apply(s);
  ASSERT_OK(made);
  a.account().home().dir().Write("config/melko/radio.pending",
                                 nlohmann::json{{"name", orphan.name},
                                                {"user", a.emu().options().user_id},
                                                {"started_at", RealClock().Now().unix_seconds},
                                                {"replaces", old.id},
                                                {"id", made->playlist_ids.at(0)}}
                                     .dump());
  // A refill never clears up.
  a.ClearLog();
  ASSERT_OK(a.commands().RefillRadio(a.ctx()));
  EXPECT_TRUE(Only(a.Sent(), "GET", "/me/playlists").empty());
  EXPECT_EQ(RadiosInLibrary(a).size(), 3u);

  ASSERT_OK(a.commands().RadioGivenSong(a.ctx(), SeedSong(), 0));
  EXPECT_FALSE(InLibrary(a, made->playlist_ids.at(0))) << "the playlist the record names goes";
  EXPECT_TRUE(InLibrary(a, made->playlist_ids.at(1))) << "a radio no record names stays";
  EXPECT_TRUE(InLibrary(a, made->playlist_ids.at(2))) << "a playlist melko did not make stays";
  EXPECT_FALSE(InLibrary(a, old.id)) << "the old radio was replaced as usual";
  EXPECT_FALSE(PathExists(a.account().home().MelkoDir() + "/radio.pending"));
}

// A quota cut, or an hour's Retry-After, on every search of melko's own recommendations: no
// radio of a track or two played on repeat, but what Spotify said and when to try again,
// exit 1, and the old radio and its store as they were.
TEST(RadioSafety, AQuotaCutOrALongWaitDuringTheSearchIsReportedAndChangesNothing) {
  struct Case {
    emulator::Fault fault;
    const char* said;
  };
  for (const Case& c : {Case{emulator::Fault::QuotaExceeded(3600), "quota"},
                        Case{emulator::Fault::RateLimited(3600), "too many requests"}}) {
    SCOPED_TRACE(c.said);
    RadioAccount a(emulator::Profile::Personal);
    const OldRadio old = RecordOldRadio(a);
    a.emu().AddFault("GET", "/v1/search", c.fault, 1000);
    a.ClearLog();
    auto radio = a.commands().RadioGivenSong(a.ctx(), SeedSong(), 0);
    ASSERT_FALSE(radio.ok());
    EXPECT_NE(radio.error().message().find(c.said), std::string::npos) << radio.error().message();
    EXPECT_NE(radio.error().message().find("3600"), std::string::npos) << "when to try again";
    EXPECT_TRUE(Only(a.Sent(), "POST", "/me/playlists").empty()) << "no playlist is created";
    ExpectOldRadioInPlace(a, old);

    a.StartNewProcess();
    a.ClearLog();
    const auto run = a.account().RunMelko({"radio"});
    EXPECT_EQ(run.exit_code, 1) << run.err;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("3600"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("found no tracks"), std::string::npos) << run.err;
    EXPECT_TRUE(Only(a.Sent(), "POST", "/me/playlists").empty()) << "no playlist is created";
    ExpectOldRadioKept(a, old);
  }
}

}  // namespace
}  // namespace melko::radio_testing
