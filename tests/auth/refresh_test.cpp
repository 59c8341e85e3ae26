// The stored login over time: the secret asked for only when a token request needs it, one
// request per command, every refresh saved under the lock, rotated refresh tokens shared by
// processes, a 401 renewed once, and token values checked.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <random>
#include <thread>

#include "auth/token.hpp"
#include "auth/token_file.hpp"
#include "base/files.hpp"
#include "config/values.hpp"
#include "spotify/client.hpp"
#include "support/emulated_account.hpp"

namespace melko {
namespace {

using testing::EmulatedAccount;
using testing::FatalExit;

int CountRequests(const EmulatedAccount& account, const std::string& method, const std::string& path) {
  int n = 0;
  for (const auto& r : account.emu().Requests()) n += r.method == method && r.path == path ? 1 : 0;
  return n;
}

mode_t FileMode(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 0777;
}

std::string TokenPath(const EmulatedAccount& account) { return account.home().MelkoDir() + "/auth.json"; }

auth::Token ReadTokenFile(const EmulatedAccount& account) {
  auto token = auth::TokenFile(TokenPath(account)).Load();
  EXPECT_TRUE(token.ok()) << token.error().message();
  return token.ok() ? *token : auth::Token{};
}

// An account with an active device playing a playlist, so that controls succeed at once.
void StartPlaying(EmulatedAccount& account) {
  emulator::WorldSetup s;
  s.devices = std::vector<emulator::DeviceSetup>{{.name = "Laptop", .is_active = true}};
  s.playlists = {{.name = "Mix", .tracks = 10}};
  s.playback = emulator::PlaybackSetup{.context_uri = "setup:playlist:0", .offset = 2, .is_playing = true};
  ASSERT_TRUE(account.emu().Apply(s).ok());
}

// client.yml whose client_secret_cmd appends a line to `runs` each time it is run.
std::string CountingConfig(const EmulatedAccount& account, const std::string& runs) {
  const auto& o = account.emu().options();
  return "client_id: " + o.client_id + "\nclient_secret_cmd: " MELKO_SOURCE_DIR "/tests/auth/count-secret " + runs +
         " " + o.client_secret + "\nport: 8888\n";
}

int Runs(const std::string& runs) {
  if (!PathExists(runs)) return 0;
  const std::string text = ReadFile(runs).value();
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

TEST(AuthSecret, TheSecretCommandRunsOnlyForATokenRequest) {
  EmulatedAccount account;
  StartPlaying(account);
  const std::string runs = account.home().root() + "/runs";
  account.home().WriteConfig(CountingConfig(account, runs));

  auto miss = account.RunMelko({"status"});
  ASSERT_EQ(miss.exit_code, 0) << miss.err;
  ASSERT_NE(miss.out, "");
  EXPECT_EQ(Runs(runs), 0) << "a valid token needs no secret";
  const auto requests = account.emu().Requests().size();
  auto hit = account.RunMelko({"status"});
  EXPECT_EQ(hit.out, miss.out);
  EXPECT_EQ(account.emu().Requests().size(), requests) << "a cache hit sends nothing";
  EXPECT_EQ(Runs(runs), 0) << "nor does it ask for the secret";

  auto next = account.RunMelko({"next"});
  EXPECT_EQ(next.exit_code, 0) << next.err;
  EXPECT_EQ(Runs(runs), 0) << "a command with a valid token needs no secret";

  account.WriteToken(std::chrono::seconds(-60));
  auto refreshed = account.RunMelko({"next"});
  EXPECT_EQ(refreshed.exit_code, 0) << refreshed.err;
  EXPECT_EQ(Runs(runs), 1) << "a refresh asks for it once";
  EXPECT_EQ(CountRequests(account, "POST", "/api/token"), 1);
}

TEST(AuthSecret, ABrokenSecretCommandMattersOnlyWhenTheSecretIsNeeded) {
  EmulatedAccount account;
  StartPlaying(account);
  const auto& o = account.emu().options();
  account.home().WriteConfig("client_id: " + o.client_id + "\nclient_secret_cmd: false\nport: 8888\n");
  auto valid = account.RunMelko({"pause"});
  EXPECT_EQ(valid.exit_code, 0) << valid.err;

  account.WriteToken(std::chrono::seconds(-60));
  auto expired = account.RunMelko({"play"});
  EXPECT_EQ(expired.exit_code, 2);
  EXPECT_NE(expired.err.find("client_secret_cmd: exit status 1"), std::string::npos) << expired.err;

  // A command that prints nothing gives an empty secret: the configuration help, as before.
  account.home().WriteConfig("client_id: " + o.client_id + "\nclient_secret_cmd: true\nport: 8888\n");
  auto empty = account.RunMelko({"play"});
  EXPECT_EQ(empty.exit_code, 2);
  EXPECT_NE(empty.out.find("PLEASE WRITE YOUR CONFIG FILE IN"), std::string::npos) << empty.out;
  EXPECT_NE(empty.err.find("INVALID CONFIG"), std::string::npos) << empty.err;
}

TEST(AuthRequests, AControlIsExactlyItsOwnRequest) {
  EmulatedAccount account;
  StartPlaying(account);
  struct Case {
    std::string command;
    std::vector<std::string> calls;
  };
  for (const Case& c : {Case{"next", {"POST /me/player/next"}}, Case{"pause", {"PUT /me/player/pause"}}}) {
    account.emu().ClearRequests();
    auto r = account.RunMelko({c.command});
    EXPECT_EQ(r.exit_code, 0) << c.command << ": " << r.err;
    EXPECT_EQ(account.ApiCalls(), c.calls) << c.command;
    EXPECT_EQ(CountRequests(account, "POST", "/api/token"), 0);
  }
}

TEST(AuthStoredToken, AValidTokenLeavesTheFileAlone) {
  EmulatedAccount account;
  struct stat before {};
  ASSERT_EQ(stat(TokenPath(account).c_str(), &before), 0);
  const std::string text = account.home().dir().Read("config/melko/auth.json");
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  auto r = account.RunMelko({"devices"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  struct stat after {};
  ASSERT_EQ(stat(TokenPath(account).c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "not rewritten";
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(account.home().dir().Read("config/melko/auth.json"), text);
}

TEST(AuthRefresh, ARefreshMidRunIsSavedAndARotatedTokenKeepsTheLogin) {
  EmulatedAccount account;
  account.emu().RotateRefreshTokens(true);
  auto& commands = account.commands();
  ASSERT_TRUE(commands.Devices(account.ctx()).ok());
  const auth::Token first = ReadTokenFile(account);
  // The service lets the access token expire early: the next request gets a 401.
  account.emu().AdvanceClock(std::chrono::hours(2));
  account.emu().ClearRequests();
  ASSERT_TRUE(commands.Devices(account.ctx()).ok());
  EXPECT_EQ(account.ApiCalls(), (std::vector<std::string>{"GET /me/player/devices", "GET /me/player/devices"}));
  EXPECT_EQ(CountRequests(account, "POST", "/api/token"), 1);
  const auth::Token saved = ReadTokenFile(account);
  EXPECT_NE(saved.access_token, first.access_token) << "the refresh is saved";
  EXPECT_NE(saved.refresh_token, first.refresh_token) << "with the rotated refresh token";
  EXPECT_EQ(FileMode(TokenPath(account)), 0600u);

  // Another process goes on with what was saved.
  account.emu().AdvanceClock(std::chrono::hours(2));
  auto r = account.RunMelko({"devices"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

TEST(AuthRefresh, ProcessesRefreshingAtOnceAllStayLoggedIn) {
  EmulatedAccount account;
  account.emu().RotateRefreshTokens(true);
  account.WriteToken(std::chrono::seconds(-60));
  constexpr int kProcesses = 5;
  std::vector<testing::ProcessResult> results(kProcesses);
  std::vector<std::thread> threads;
  for (int i = 0; i < kProcesses; ++i) {
    threads.emplace_back([&, i] { results[static_cast<std::size_t>(i)] = account.RunMelko({"devices"}); });
  }
  for (auto& t : threads) t.join();
  for (const auto& r : results) {
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err.find("Delete"), std::string::npos) << r.err;
  }
  EXPECT_EQ(CountRequests(account, "POST", "/api/token"), 1) << "the others take the token the first one stored";
  // The service lets the stored access token expire: the rotated refresh token still works.
  account.emu().AdvanceClock(std::chrono::hours(2));
  auto later = account.RunMelko({"devices"});
  EXPECT_EQ(later.exit_code, 0) << later.err;
}

TEST(AuthRefresh, InvalidGrantRetriesOnceWithTheTokenAnotherProcessStored) {
  EmulatedAccount account;
  account.WriteToken(std::chrono::seconds(-60));
  // The service refuses the first refresh slowly; meanwhile another process (one that does
  // not take the lock) stores a login of its own.
  emulator::Fault refused;
  refused.status = 400;
  refused.body = R"({"error":"invalid_grant","error_description":"Refresh token revoked"})";
  refused.delay = std::chrono::milliseconds(400);
  account.emu().AddFault("POST", "/api/token", refused);
  std::thread other([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    account.WriteToken(std::chrono::seconds(-60));
  });
  auto& commands = account.commands();
  EXPECT_NO_THROW(commands.Client());
  other.join();
  EXPECT_EQ(CountRequests(account, "POST", "/api/token"), 2);
  EXPECT_TRUE(ReadTokenFile(account).Valid(RealClock().Now()));
}

TEST(AuthRefresh, TheAdviceToDeleteTheFileOnlyWhenTheLoginIsGone) {
  struct Case {
    std::string name;
    std::optional<emulator::Fault> fault;  // nullopt: the refresh tokens are revoked
    bool gone;
  };
  const Case cases[] = {
      {"revoked", std::nullopt, true},
      {"server error", emulator::Fault::ServerError(503), false},
      {"dropped", emulator::Fault::Dropped(), false},
  };
  for (const auto& c : cases) {
    EmulatedAccount account;
    account.WriteToken(std::chrono::seconds(-60));
    if (c.fault) {
      account.emu().AddFault("POST", "/api/token", *c.fault, 5);
    } else {
      account.emu().RevokeRefreshTokens();
    }
    auto r = account.RunMelko({"devices"});
    EXPECT_EQ(r.exit_code, 2) << c.name;
    EXPECT_EQ(r.err.find("Delete " + TokenPath(account)) != std::string::npos, c.gone) << c.name << ": " << r.err;
    EXPECT_TRUE(account.home().dir().Exists("config/melko/auth.json")) << c.name;
  }
}

TEST(AuthRefresh, ALoginFoundGoneMidRunStopsWithStatusTwoForEveryCommand) {
  // The file calls the token valid, the service has let it expire, and the refresh is refused:
  // what GET me at start-up used to report.
  for (const std::string command : {"next", "status", "pause"}) {
    EmulatedAccount account;
    StartPlaying(account);
    account.emu().AdvanceClock(std::chrono::hours(2));
    account.emu().RevokeRefreshTokens();
    auto r = account.RunMelko({command});
    EXPECT_EQ(r.exit_code, 2) << command << ": " << r.err;
    EXPECT_NE(r.err.find("Refresh token revoked"), std::string::npos) << command << ": " << r.err;
    EXPECT_NE(r.err.find("Delete " + TokenPath(account)), std::string::npos) << command << ": " << r.err;
    EXPECT_EQ(r.out, "") << command;
  }
}

TEST(AuthRefresh, A401IsRenewedOnceAndNotInALoop) {
  EmulatedAccount account;
  emulator::Fault unauthorised;
  unauthorised.status = 401;
  account.emu().AddFault("GET", "/v1/me/player/devices", unauthorised, 2);
  auto& commands = account.commands();
  auto devices = commands.Devices(account.ctx());
  EXPECT_FALSE(devices.ok());
  EXPECT_EQ(account.ApiCalls(), (std::vector<std::string>{"GET /me/player/devices", "GET /me/player/devices"}));
  EXPECT_EQ(CountRequests(account, "POST", "/api/token"), 1);
}

TEST(AuthRefresh, ASignedOutUserIsNotSignedInAgainByARefresh) {
  EmulatedAccount account;
  auto& commands = account.commands();
  ASSERT_TRUE(commands.Devices(account.ctx()).ok());
  std::filesystem::remove(TokenPath(account));
  account.emu().AdvanceClock(std::chrono::hours(2));
  EXPECT_TRUE(commands.Devices(account.ctx()).ok()) << "the running process goes on";
  EXPECT_FALSE(PathExists(TokenPath(account))) << "but auth.json stays deleted";
}

TEST(AuthTokenValues, ControlCharactersAreRefusedWhereverTheTokenComesFrom) {
  {
    EmulatedAccount account;
    auth::Token token = ReadTokenFile(account);
    token.access_token += "\r\nX-Injected: 1";
    account.home().dir().Write("config/melko/auth.json", *auth::EncodeTokenFile(token));
    auto r = account.RunMelko({"devices"});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find("control character"), std::string::npos) << r.err;
    EXPECT_TRUE(account.ApiRequests().empty());
  }
  {
    EmulatedAccount account;
    account.WriteToken(std::chrono::seconds(-60));
    emulator::Fault answer;
    answer.status = 200;
    answer.body = R"({"access_token":"BQfake\r\nX-Injected: 1","token_type":"Bearer","expires_in":3600})";
    account.emu().AddFault("POST", "/api/token", answer);
    auto r = account.RunMelko({"devices"});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find("control character"), std::string::npos) << r.err;
    for (const auto& req : account.ApiRequests()) EXPECT_EQ(req.headers.count("x-injected"), 0u);
    EXPECT_EQ(ReadTokenFile(account).access_token.find('\r'), std::string::npos);
  }
}

TEST(AuthTokenValues, AnOddLifetimeIsShortNeverEndless) {
  const std::string cases[] = {
      R"("expires_in":"3600")",         R"("expires_in":-5)",   R"("expires_in":0)", R"("expires_in":1e300)",
      R"("expires_in":99999999999999)", R"("expires_in":null)", R"("other":1)",
  };
  for (const auto& member : cases) {
    EmulatedAccount account;
    account.WriteToken(std::chrono::seconds(-60));
    emulator::Fault answer;
    answer.status = 200;
    answer.body = R"({"access_token":"BQfake","token_type":"Bearer",)" + member + "}";
    account.emu().AddFault("POST", "/api/token", answer);
    const WallTime before = RealClock().Now();
    EXPECT_NO_THROW(account.commands().Client()) << member;
    const auth::Token saved = ReadTokenFile(account);
    EXPECT_EQ(saved.access_token, "BQfake") << member;
    EXPECT_FALSE(saved.expiry.IsZero()) << member << ": never expires";
    EXPECT_LT(saved.expiry, before.Plus(std::chrono::seconds(61))) << member;
    EXPECT_GT(saved.expiry, before.Plus(std::chrono::seconds(59))) << member;
  }
}

// Whether this machine lets a test mount a small file system in a mount namespace of its own
// (root, as in CI); the folder's own mount vanishes with the namespace.
bool CanMountPrivately(const std::string& dir) {
  const auto probe = testing::RunProcess({"unshare", "--mount", "--propagation", "private", "sh", "-c",
                                          "mount -t tmpfs -o size=16k tmpfs \"$1\"", "sh", dir},
                                         {{"PATH", "/usr/sbin:/usr/bin:/sbin:/bin"}});
  return probe.exit_code == 0;
}

// A refresh that rotates the refresh token revokes the one melko holds, so it must not be sent
// when the answer cannot be kept: with the melko folder full, or read-only with auth.json.lock
// in it (whether or not the lock file can still be opened for writing), the command fails
// naming the cause, and once the folder can be written again the same login works (one
// refresh in all).
TEST(AuthSave, AFullOrReadOnlyFolderKeepsTheLogin) {
  struct Case {
    std::string name;
    std::string block;    // makes the folder unwritable
    std::string release;  // makes it writable again
    std::string cause;
  };
  const Case cases[] = {
      {"full", "dd if=/dev/zero of=\"$D/filler\" bs=4096 2>/dev/null || true", "rm \"$D/filler\"",
       "No space left on device"},
      {"read-only", ": >\"$D/auth.json.lock\"; mount -o remount,ro \"$D\"", "mount -o remount,rw \"$D\"",
       "Read-only file system"},
      // The lock file itself stays writable (a file of its own mounted over it), so the lock is
      // taken and only the new token has nowhere to go.
      {"read-only with a writable lock file",
       ": >\"$D/auth.json.lock\"; : >\"$R/lock\"; mount -o remount,ro \"$D\"; mount --bind \"$R/lock\" "
       "\"$D/auth.json.lock\"",
       "umount \"$D/auth.json.lock\"; mount -o remount,rw \"$D\"", "Read-only file system"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EmulatedAccount account;
    StartPlaying(account);
    if (!CanMountPrivately(account.home().root())) GTEST_SKIP() << "no private mounts here (needs root)";
    account.WriteToken(std::chrono::seconds(-60));
    account.emu().RotateRefreshTokens(true);
    const std::string root = account.home().root();
    const std::string script =
        "set -e\n"
        "cp -a \"$D\" \"$R/saved\"\n"
        "mount -t tmpfs -o size=64k,mode=0700 tmpfs \"$D\"\n"
        "cp -a \"$R/saved/.\" \"$D/\"\n" +
        c.block +
        "\n"
        "set +e\n"
        "\"$M\" next >\"$R/first.out\" 2>\"$R/first.err\"; echo $? >\"$R/first.rc\"\n" +
        c.release +
        "\n"
        "\"$M\" next >\"$R/second.out\" 2>\"$R/second.err\"; echo $? >\"$R/second.rc\"\n";
    auto env = account.MelkoEnv();
    env["PATH"] = "/usr/sbin:/usr/bin:/sbin:/bin";
    env["D"] = account.home().MelkoDir();
    env["R"] = root;
    env["M"] = MELKO_BINARY;
    const auto run = testing::RunProcess({"unshare", "--mount", "--propagation", "private", "sh", "-c", script}, env);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const auto& dir = account.home().dir();
    EXPECT_NE(dir.Read("first.rc"), "0\n") << "the command cannot have worked";
    EXPECT_NE(dir.Read("first.err").find(c.cause), std::string::npos) << dir.Read("first.err");
    EXPECT_EQ(dir.Read("second.rc"), "0\n") << "the login was lost: " << dir.Read("second.err");
    EXPECT_EQ(CountRequests(account, "POST", "/api/token"), 1) << "no refresh is sent that cannot be kept";
  }
}

TEST(AuthFiles, AStaleTemporaryTokenCopyIsRemovedByTheNextSave) {
  EmulatedAccount account;
  account.WriteToken(std::chrono::seconds(-60));
  account.home().dir().Write("config/melko/auth.json.tmp4242.7", "{\"access_token\": \"leaked\"}");
  auto r = account.RunMelko({"devices"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_FALSE(account.home().dir().Exists("config/melko/auth.json.tmp4242.7"));
  for (const auto& e : std::filesystem::directory_iterator(account.home().MelkoDir())) {
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
  }
}

TEST(AuthFiles, KilledRefreshesLeaveNoTokenCopyAndAWholeFile) {
  EmulatedAccount account;
  std::vector<std::string> env_text;
  for (const auto& [k, v] : account.MelkoEnv()) env_text.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = MELKO_BINARY;
  std::string command = "devices";
  char* argv[] = {program.data(), command.data(), nullptr};
  // Kills land anywhere in a run: measure how long a whole one takes here.
  account.WriteToken(std::chrono::seconds(-60));
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(account.RunMelko({"devices"}).exit_code, 0);
  const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
  std::mt19937 rng(7);
  for (int i = 0; i < 30; ++i) {
    account.WriteToken(std::chrono::seconds(-60));  // every run refreshes and stores
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % static_cast<unsigned>(whole.count() + 1)));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(auth::TokenFile(TokenPath(account)).Load().ok()) << "run " << i;
  }
  EXPECT_GT(CountRequests(account, "POST", "/api/token"), 1) << "some killed runs got as far as a refresh";
  // A kill in the instant between naming the new file and renaming it over the old one can
  // leave a named copy; the next token saved removes every such copy.
  account.WriteToken(std::chrono::seconds(-60));
  ASSERT_EQ(account.RunMelko({"devices"}).exit_code, 0);
  for (const auto& e : std::filesystem::directory_iterator(account.home().MelkoDir())) {
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
  }
}

}  // namespace
}  // namespace melko
