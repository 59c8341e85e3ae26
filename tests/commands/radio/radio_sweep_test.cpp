// The clean-up after a radio that was cut short removes only the playlist that radio made:
// never another home's radio on the same account, a radio the user kept, or a look-alike
// made in another client; an empty or foreign pending record removes nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <thread>

#include "auth/token.hpp"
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

bool InLibrary(RadioAccount& a, const std::string& id) {
  const auto ids = a.emu().LibraryPlaylistIds();
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

std::string RecordedIdIn(const std::string& melko_dir) {
  auto text = ReadFile(melko_dir + "/radio.json");
  return text.ok() ? nlohmann::json::parse(*text).value("id", "") : "";
}

// Playlists of the user's that no melko home records: a radio the user chose to keep (it
// holds tracks) and a look-alike made in another client with melko's name and description.
struct Bystanders {
  std::string kept;
  std::string look_alike;
  std::vector<std::string> kept_uris;
};

Bystanders AddBystanders(RadioAccount& a) {
  emulator::WorldSetup s;
  emulator::PlaylistSetup kept;
  kept.name = "Kept - autoradio";
  kept.description = kDescription;
  kept.tracks = 3;
  emulator::PlaylistSetup look_alike;
  look_alike.name = "Seed Song - autoradio";
  look_alike.description = kDescription;
  look_alike.tracks = 2;
  s.playlists = {kept, look_alike};
  auto made = a.emu().Apply(s);
  EXPECT_TRUE(made.ok());
  return {made->playlist_ids.at(0), made->playlist_ids.at(1), a.emu().Playlist(made->playlist_ids.at(0))->uris};
}

void ExpectBystandersInPlace(RadioAccount& a, const Bystanders& b, const std::string& when) {
  EXPECT_TRUE(InLibrary(a, b.kept)) << when << ": the kept radio was removed";
  EXPECT_TRUE(InLibrary(a, b.look_alike)) << when << ": the look-alike was removed";
  if (InLibrary(a, b.kept)) {
    EXPECT_EQ(a.emu().Playlist(b.kept)->uris, b.kept_uris) << when;
  }
}

// A second melko home (its own configuration folder) signed in to the same account.
struct SecondHome {
  explicit SecondHome(RadioAccount& a) : emu(a.emu()) {
    const auto& o = emu.options();
    home.WriteConfig("client_id: " + o.client_id + "\nclient_secret: " + o.client_secret + "\nport: 8888\n");
    const auto tokens = emu.IssueTokens(std::chrono::seconds(3600));
    auth::Token token{tokens.access_token, "Bearer", tokens.refresh_token,
                      RealClock().Now().Plus(std::chrono::hours(1))};
    home.dir().Write("config/melko/auth.json", *auth::EncodeTokenFile(token));
  }
  std::map<std::string, std::string> Env() const {
    auto env = home.Environment();
    env["MELKO_API_URL"] = emu.ApiUrl();
    env["MELKO_ACCOUNTS_URL"] = emu.AccountsUrl();
    return env;
  }
  testing::ProcessResult Run(const std::vector<std::string>& args) const {
    std::vector<std::string> argv{MELKO_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    return testing::RunProcess(argv, Env());
  }
  // Starts melko without waiting; its output goes nowhere.
  pid_t Start(const std::vector<std::string>& args) const {
    std::vector<std::string> strings;
    for (const auto& [k, v] : Env()) strings.push_back(k + "=" + v);
    std::vector<char*> env;
    for (auto& s : strings) env.push_back(s.data());
    env.push_back(nullptr);
    std::vector<std::string> argv_strings{MELKO_BINARY};
    argv_strings.insert(argv_strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& s : argv_strings) argv.push_back(s.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }

  emulator::Emulator& emu;
  testing::MelkoHome home;
};

std::size_t Created(RadioAccount& a) {
  std::size_t n = 0;
  for (const auto& r : a.emu().Requests()) {
    if (r.method == "POST" && r.path == "/v1/me/playlists" && r.status == 201) ++n;
  }
  return n;
}

TEST(RadioSweep, AKillAfterTheCreateInOneHomeLeavesTheOtherHomesRadioAndTheUsersPlaylists) {
  RadioAccount a;
  ASSERT_OK(a.emu().Apply(a.Playing()));
  const Bystanders b = AddBystanders(a);
  // Home A's radio, playing.
  ASSERT_OK(a.commands().RadioGivenSong(a.ctx(), SeedSong(), 0));
  const std::string radio_a = RecordedIdIn(a.account().home().MelkoDir());
  ASSERT_FALSE(radio_a.empty());
  const auto radio_a_uris = a.emu().Playlist(radio_a)->uris;

  // Home B starts a radio and is killed while its new playlist waits for its first tracks.
  SecondHome home_b(a);
  const auto before = a.emu().LibraryPlaylistIds();
  const std::size_t created_before = Created(a);
  a.emu().AddFault("POST", "/v1/playlists/*", emulator::Fault::Slow(std::chrono::seconds(5)));
  const pid_t pid = home_b.Start({"radio"});
  for (int i = 0; i < 400 && Created(a) == created_before; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  ASSERT_GT(Created(a), created_before) << "home B never created its playlist";
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the answer is read, the first add sent
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  a.emu().ClearFaults();
  std::string orphan;
  for (const auto& id : a.emu().LibraryPlaylistIds()) {
    if (std::find(before.begin(), before.end(), id) == before.end()) orphan = id;
  }
  ASSERT_FALSE(orphan.empty());
  const std::string orphan_name = a.emu().Playlist(orphan)->name;

  // A refill in home B (a timer) clears nothing up.
  const auto refill = home_b.Run({"refillradio"});
  EXPECT_EQ(refill.exit_code, 0) << refill.err;
  EXPECT_TRUE(InLibrary(a, radio_a)) << "home B's refill removed home A's radio";
  ExpectBystandersInPlace(a, b, "after home B's refill");
  EXPECT_TRUE(InLibrary(a, orphan)) << "a refill never clears up";

  // Home B's next radio removes what home B made, and only that, and says so.
  ASSERT_OK(a.emu().Apply(a.Playing()));
  const auto radio = home_b.Run({"radio"});
  EXPECT_EQ(radio.exit_code, 0) << radio.err;
  EXPECT_FALSE(InLibrary(a, orphan));
  EXPECT_NE(radio.err.find(orphan_name), std::string::npos) << radio.err;
  EXPECT_NE(radio.err.find(orphan), std::string::npos) << "the user is told what was removed: " << radio.err;
  ASSERT_TRUE(InLibrary(a, radio_a)) << "home B's radio removed home A's radio";
  EXPECT_EQ(a.emu().Playlist(radio_a)->uris, radio_a_uris);
  EXPECT_EQ(RecordedIdIn(a.account().home().MelkoDir()), radio_a);
  ExpectBystandersInPlace(a, b, "after home B's radio");
  const std::string radio_b = RecordedIdIn(home_b.home.MelkoDir());
  EXPECT_TRUE(InLibrary(a, radio_b));
  EXPECT_FALSE(PathExists(home_b.home.MelkoDir() + "/radio.pending"));
}

// Pending records that do not say what this home made: each removes nothing.
TEST(RadioSweep, AnEmptyOrForeignPendingRecordRemovesNothing) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"an empty file", ""},
      {"an empty object", "{}"},
      {"not JSON", "\x01garbage"},
      {"an old record naming a radio with tracks", R"({"name": "Kept - autoradio"})"},
      {"a record of another account", "FOREIGN"},
  };
  for (const auto& [what, content] : cases) {
    RadioAccount a;
    ASSERT_OK(a.emu().Apply(a.Playing()));
    const Bystanders b = AddBystanders(a);
    std::string text = content;
    if (text == "FOREIGN") {
      text = nlohmann::json{{"name", "Kept - autoradio"},
                            {"id", b.kept},
                            {"user", "someone-else"},
                            {"started_at", RealClock().Now().unix_seconds}}
                 .dump();
    }
    a.account().home().dir().Write("config/melko/radio.pending", text);
    auto radio = a.commands().RadioGivenSong(a.ctx(), SeedSong(), 0);
    ASSERT_TRUE(radio.ok()) << what << ": " << radio.error().message();
    ExpectBystandersInPlace(a, b, what);
    EXPECT_TRUE(Only(a.Sent(), "DELETE", "/me/library").empty()) << what << ": something was removed";
    EXPECT_TRUE(InLibrary(a, RecordedIdIn(a.account().home().MelkoDir()))) << what;
  }
}

TEST(RadioSweep, A502OnTheCreateThenANewRadioLeavesTheUsersPlaylists) {
  RadioAccount a;
  ASSERT_OK(a.emu().Apply(a.Playing()));
  const Bystanders b = AddBystanders(a);
  a.emu().AddFault("POST", "/v1/me/playlists", emulator::Fault::ServerError(502));
  auto failed = a.commands().RadioGivenSong(a.ctx(), SeedSong(), 0);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().http_status(), 502);
  ASSERT_OK(a.commands().RadioGivenSong(a.ctx(), SeedSong(), 0));
  ExpectBystandersInPlace(a, b, "after the second radio");
  EXPECT_TRUE(Only(a.Sent(), "DELETE", "/me/library").empty()) << "nothing was removed";
  EXPECT_FALSE(PathExists(a.account().home().MelkoDir() + "/radio.pending"));
}

// A 502 that came after the service made the playlist: the next radio finds it by its exact
// name, empty and new, and removes it; the same playlist long after is left alone.
TEST(RadioSweep, APlaylistMadeBeforeALostAnswerIsRemovedOnlyWhileNewAndEmpty) {
  for (const bool long_after : {false, true}) {
    RadioAccount a;
    ASSERT_OK(a.emu().Apply(a.Playing()));
    const Bystanders b = AddBystanders(a);
    a.emu().AddFault("POST", "/v1/me/playlists", emulator::Fault::ServerError(502));
    ASSERT_FALSE(a.commands().RadioGivenSong(a.ctx(), SeedSong(), 0).ok());
    emulator::WorldSetup s;
    emulator::PlaylistSetup made;
    made.name = "Seed Song - autoradio";
    made.description = kDescription;
    s.playlists = {made};
    auto acted = a.emu().Apply(s);
    ASSERT_OK(acted);
    const std::string lost = acted->playlist_ids.at(0);
    if (long_after) a.clock().MoveWhen([] { return true; }, std::chrono::hours(2));
    ASSERT_OK(a.commands().RadioGivenSong(a.ctx(), SeedSong(), 0));
    EXPECT_EQ(InLibrary(a, lost), long_after) << (long_after ? "two hours later" : "at once");
    ExpectBystandersInPlace(a, b, long_after ? "two hours later" : "at once");
  }
}

// A kill after the new radio was recorded but before the old one left the library: the next
// radio removes the old one, which the pending record names.
TEST(RadioSweep, ARadioReplacedBeforeAKillIsRemovedByTheNextRun) {
  RadioAccount a;
  ASSERT_OK(a.emu().Apply(a.Playing()));
  const Bystanders b = AddBystanders(a);
  ASSERT_OK(a.commands().RadioGivenSong(a.ctx(), SeedSong(), 0));
  const std::string first = RecordedIdIn(a.account().home().MelkoDir());
  // The removal of the old radio fails: the new one plays, the old one is still there.
  a.emu().AddFault("DELETE", "/v1/me/library", emulator::Fault::ServerError(503), 3);
  auto second = a.commands().RadioGivenSong(a.ctx(), SeedSong(), 0);
  EXPECT_FALSE(second.ok());
  a.emu().ClearFaults();
  const std::string now = RecordedIdIn(a.account().home().MelkoDir());
  ASSERT_NE(now, first);
  ASSERT_TRUE(InLibrary(a, first));
  ASSERT_OK(a.commands().RadioGivenSong(a.ctx(), SeedSong(), 0));
  EXPECT_FALSE(InLibrary(a, first));
  EXPECT_FALSE(InLibrary(a, now));
  ExpectBystandersInPlace(a, b, "after the third radio");
}

}  // namespace
}  // namespace melko::radio_testing
