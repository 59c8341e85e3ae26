// The radio playlist: its file, its creation and its removal against the emulator.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "base/files.hpp"
#include "commands/radio/radio_fixture.hpp"
#include "commands/radio_store.hpp"

namespace melko::radio_testing {
namespace {

using emulator::Profile;

// Asks the emulator's library, not radio.json, so a check shows what really happened to the
// playlist on the service's side.
bool InLibrary(RadioAccount& a, const std::string& id) {
  const auto ids = a.emu().LibraryPlaylistIds();
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// A playlist of the user's own, recorded as the radio.
std::string RecordedRadio(RadioAccount& a, int tracks = 3) {
  emulator::WorldSetup s;
  emulator::PlaylistSetup p;
  p.name = "Old radio - autoradio";
  p.tracks = tracks;
  s.playlists = {p};
  auto made = a.emu().Apply(s);
  // EXPECT and not ASSERT: the fatal macros return without a value, which a function returning a
  // string does not allow.
  EXPECT_TRUE(made.ok());
  a.RecordRadio(made->playlist_ids.at(0));
  // The one stored track is a marker, unrelated to the playlist's own tracks: a test later finds
  // track 7 (table kept), an empty list (table emptied) or nullopt (table gone).
  a.RecordInStore({CatalogueTrackId(7)});
  return made->playlist_ids.at(0);
}

TEST(RadioPlaylist, ClearingWithNoRadioSendsNothing) {
  for (Profile profile : {Profile::Personal, Profile::Business}) {
    RadioAccount a(profile);
    ASSERT_OK(a.commands().ClearRadio(a.ctx()));
    EXPECT_TRUE(a.Calls().empty()) << "no placeholder playlist is made only to be removed";
    EXPECT_TRUE(a.emu().LibraryPlaylistIds().empty());
    EXPECT_FALSE(a.RadioFileExists());
  }
}

TEST(RadioPlaylist, ClearingARecordedRadioUnfollowsItDropsTheTableAndDeletesTheFile) {
  RadioAccount a;
  const std::string id = RecordedRadio(a);
  ASSERT_OK(a.commands().ClearRadio(a.ctx()));
  // Calls(true) keeps the query, which shows that the playlist goes out as a percent-encoded URI.
  // The comparison also fixes the order: unfollow first, then pause.
  EXPECT_EQ(a.Calls(true),
            (std::vector<std::string>{"DELETE /me/library?uris=spotify%3Aplaylist%3A" + id, "PUT /me/player/pause"}));
  EXPECT_FALSE(InLibrary(a, id));
  EXPECT_FALSE(a.RadioFileExists());
  // nullopt stands for a missing table; a table without rows would give an empty vector, as it
  // does after a creation.
  EXPECT_EQ(a.StoreIds(), std::nullopt);
}

TEST(RadioPlaylist, AFailedUnfollowLeavesFileAndTableAsTheyWere) {
  RadioAccount a;
  const std::string id = RecordedRadio(a);
  const std::string before = ReadFile(a.RadioFile()).value();
  a.emu().AddFault("DELETE", "/v1/me/library", emulator::Fault::ServerError(500));
  auto cleared = a.commands().ClearRadio(a.ctx());
  ASSERT_FALSE(cleared.ok());
  EXPECT_EQ(cleared.error().http_status(), 500);
  EXPECT_EQ(a.Calls(), (std::vector<std::string>{"DELETE /me/library"})) << "no pause after a failed unfollow";
  // The unfollow comes before anything local is touched, so a failure there leaves the file byte
  // for byte as it was and the marker track in the table.
  EXPECT_EQ(ReadFile(a.RadioFile()).value(), before);
  EXPECT_EQ(a.StoreIds(), (std::vector<std::string>{CatalogueTrackId(7)}));
  EXPECT_TRUE(InLibrary(a, id));
}

TEST(RadioPlaylist, AFailedPauseDoesNotFailTheClearing) {
  RadioAccount a;
  RecordedRadio(a);
  a.emu().AddFault("PUT", "/v1/me/player/pause", emulator::Fault::ServerError(502));
  ASSERT_OK(a.commands().ClearRadio(a.ctx()));
  EXPECT_FALSE(a.RadioFileExists());
}

TEST(RadioPlaylist, ARecordedRadioIsReturnedWhateverTheNameAndNothingIsSent) {
  RadioAccount a;
  const std::string id = RecordedRadio(a);
  // Both rounds use the same account, so the check of Calls after the loop covers the empty name
  // and the other one together.
  for (const std::string name : {"", "Something else"}) {
    auto radio = a.commands().GetRadioPlaylist(a.ctx(), name);
    ASSERT_OK(radio);
    EXPECT_EQ(radio->playlist.id, id);
    EXPECT_EQ(radio->playlist.uri, "spotify:playlist:" + id);
    // The result carries a store as well as the playlist; finding track 7 through it shows that it
    // is the recorded store and not a new one.
    auto known = commands::Commands::SongExists(*radio->store, CatalogueTrackId(7));
    ASSERT_OK(known);
    EXPECT_TRUE(*known);
  }
  EXPECT_TRUE(a.Calls().empty());
}

TEST(RadioPlaylist, WithoutARadioGettingOneCreatesItNamedAfterItsSeed) {
  RadioAccount a;
  auto radio = a.commands().GetRadioPlaylist(a.ctx(), "Blue Monday");
  ASSERT_OK(radio);
  EXPECT_EQ(a.Calls(), (std::vector<std::string>{"POST /me/playlists"}));
  EXPECT_EQ(a.Sent().at(0).Json()["name"], "Blue Monday - autoradio");
  const auto view = a.emu().Playlist(radio->playlist.id);
  ASSERT_TRUE(view.has_value());
  EXPECT_EQ(view->name, "Blue Monday - autoradio");
  EXPECT_FALSE(view->is_public);
  EXPECT_FALSE(view->collaborative);
  EXPECT_EQ(view->description, "Automanaged radio playlist");
  EXPECT_EQ(a.StoreIds(), std::vector<std::string>{}) << "a fresh, empty table";
}

TEST(RadioPlaylist, TheFileHoldsTheCreatedPlaylistInItsFixedLayout) {
  RadioAccount a;
  auto radio = a.commands().CreateRadioPlaylist(a.ctx(), "Blue Monday");
  ASSERT_OK(radio);
  const std::string text = ReadFile(a.RadioFile()).value();
  ASSERT_FALSE(text.empty());
  EXPECT_NE(text.back(), '\n');
  // rfind with position 0 can only match at the very start, so 0 means that the text begins with
  // this prefix, one-space indent included; otherwise the result is npos.
  EXPECT_EQ(text.rfind("{\n \"collaborative\": false,\n \"description\": \"Automanaged radio playlist\",", 0), 0u)
      << text;
  // ordered_json keeps the keys in file order; plain json would sort them by name and hide a
  // changed layout.
  const auto j = nlohmann::ordered_json::parse(text);
  std::vector<std::string> keys;
  for (const auto& [k, v] : j.items()) keys.push_back(k);
  const std::vector<std::string> layout = {"collaborative", "description", "external_urls", "href",   "id",
                                           "images",        "name",        "owner",         "public", "snapshot_id",
                                           "uri",           "followers",   "tracks"};
  // Guards the iterator arithmetic in the next line, and lets further keys follow the thirteen
  // fixed ones.
  ASSERT_GE(keys.size(), layout.size());
  EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(layout.size())), layout);
  EXPECT_EQ(j["id"], radio->playlist.id);
  EXPECT_EQ(j["name"], "Blue Monday - autoradio");
  struct stat st {};
  ASSERT_EQ(stat(a.RadioFile().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST(RadioPlaylist, CreatingAgainLeavesTheEarlierPlaylistAndEmptiesTheTable) {
  RadioAccount a;
  const std::string old_id = RecordedRadio(a);
  auto radio = a.commands().CreateRadioPlaylist(a.ctx(), "New");
  ASSERT_OK(radio);
  EXPECT_NE(radio->playlist.id, old_id);
  EXPECT_TRUE(InLibrary(a, old_id));
  EXPECT_TRUE(InLibrary(a, radio->playlist.id));
  // The table held the marker track before, so the empty vector shows that creating also clears
  // the used tracks. The earlier playlist stays in the library, and only the record moves to the
  // new id.
  EXPECT_EQ(a.StoreIds(), std::vector<std::string>{});
  EXPECT_EQ(nlohmann::json::parse(ReadFile(a.RadioFile()).value())["id"], radio->playlist.id);
}

TEST(RadioPlaylist, AnUnreadableFileFailsEveryRadioOperationAndIsKept) {
  // Three ways to be unreadable: no content at all, valid JSON with a number as the id, and text
  // that is no JSON.
  for (const std::string content : {"", "{\"id\": 5}", "not json"}) {
    RadioAccount a;
    a.account().home().dir().Write("config/melko/radio.json", content);
    auto radio = a.commands().GetRadioPlaylist(a.ctx(), "x");
    ASSERT_FALSE(radio.ok()) << content;
    EXPECT_NE(radio.error().message().find("radio.json"), std::string::npos) << radio.error().message();
    EXPECT_NE(radio.error().cause(), nullptr) << "the decoding error stays attached";
    EXPECT_FALSE(a.commands().ClearRadio(a.ctx()).ok());
    // Checked after both operations: the file is decoded before the first request, so a bad one
    // stops them with nothing sent.
    EXPECT_TRUE(a.Calls().empty()) << content;
    EXPECT_EQ(ReadFile(a.RadioFile()).value(), content);
  }
}

TEST(RadioPlaylist, WithoutTheMelkoFolderNothingIsCreated) {
  RadioAccount a;
  a.commands();  // signs in from the folder before it goes
  a.commands().Client();
  std::filesystem::rename(a.account().home().MelkoDir(), a.account().home().root() + "/moved");
  auto radio = a.commands().CreateRadioPlaylist(a.ctx(), "Lost");
  ASSERT_FALSE(radio.ok());
  // The lock file cannot be made there, so the operation stops before any request.
  EXPECT_NE(radio.error().message().find("radio.lock"), std::string::npos) << radio.error().message();
  EXPECT_TRUE(a.Calls().empty());
  EXPECT_TRUE(a.emu().LibraryPlaylistIds().empty());
}

TEST(RadioPlaylist, AFailedCreationRecordsNothing) {
  RadioAccount a;
  a.emu().AddFault("POST", "/v1/me/playlists", emulator::Fault::ServerError(503));
  auto radio = a.commands().CreateRadioPlaylist(a.ctx(), "Nope");
  ASSERT_FALSE(radio.ok());
  EXPECT_EQ(radio.error().http_status(), 503);
  // Neither the file nor the table is there beforehand, and a refused playlist leaves it so: no
  // local trace is written ahead of the service's answer.
  EXPECT_FALSE(a.RadioFileExists());
  EXPECT_EQ(a.StoreIds(), std::nullopt);
}

}  // namespace
}  // namespace melko::radio_testing
