// Signing in: the stored token, its refresh, the first login through the browser, and the
// failures that stop melko.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "auth/token.hpp"
#include "base/file_lock.hpp"
#include "config/values.hpp"
#include "spotify/client.hpp"
#include "support/emulated_account.hpp"
#include "support/melko_process.hpp"

namespace melko {
namespace {

using melko::testing::FreePort;

using testing::EmulatedAccount;
using testing::FatalExit;

int CountRequests(const EmulatedAccount& account, const std::string& method, const std::string& path) {
  int n = 0;
  for (const auto& r : account.emu().Requests()) n += r.method == method && r.path == path ? 1 : 0;
  return n;
}

auth::Token ReadTokenFile(const EmulatedAccount& account) {
  auto token = auth::DecodeTokenFile(account.home().dir().Read("config/melko/auth.json"));
  EXPECT_TRUE(token.ok());
  return token.ok() ? *token : auth::Token{};
}

mode_t FileMode(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 0777;
}

TEST(AuthStoredToken, ValidTokenIsUsedAsIs) {
  EmulatedAccount account;
  const auth::Token before = ReadTokenFile(account);
  EXPECT_EQ(account.commands().User().value(), "ada");
  EXPECT_EQ(CountRequests(account, "POST", "/api/token"), 0);
  const auth::Token after = ReadTokenFile(account);
  EXPECT_EQ(after.access_token, before.access_token);
}

TEST(AuthStoredToken, TokenExpiringWithinTenSecondsIsRefreshedBeforeFirstUse) {
  EmulatedAccount account;
  account.WriteToken(std::chrono::seconds(5));
  const auth::Token before = ReadTokenFile(account);
  EXPECT_EQ(account.commands().User().value(), "ada");
  EXPECT_EQ(CountRequests(account, "POST", "/api/token"), 1);
  const auth::Token after = ReadTokenFile(account);
  EXPECT_NE(after.access_token, before.access_token);
  EXPECT_FALSE(after.refresh_token.empty()) << "a refresh answer without a refresh token keeps the old one";
  EXPECT_GT(after.expiry, before.expiry);
  EXPECT_EQ(FileMode(account.home().MelkoDir() + "/auth.json"), 0600u) << "the refresh is stored privately";
}

TEST(AuthStoredToken, ZeroExpiryIsNeverRefreshed) {
  EmulatedAccount account;
  auth::Token token = ReadTokenFile(account);
  token.expiry = WallTime::Zero();
  account.home().dir().Write("config/melko/auth.json", *auth::EncodeTokenFile(token));
  EXPECT_EQ(account.commands().User().value(), "ada");
  EXPECT_EQ(CountRequests(account, "POST", "/api/token"), 0);
  EXPECT_NE(account.home().dir().Read("config/melko/auth.json").find("\"expiry\": \"0001-01-01T00:00:00Z\""),
            std::string::npos);
}

TEST(AuthStoredToken, BrokenFilesAndRefusedRefreshesStopWithStatusTwo) {
  struct Case {
    std::string name;
    std::string file;  // empty: an expired token whose refresh the service refuses
    std::string needle;
  };
  const Case cases[] = {
      {"corrupt", "{not json", "auth.json"},
      {"wrong shape", "[1,2]", "auth.json"},
      {"bad expiry", R"({"access_token":"a","expiry":"tomorrow"})", "expiry"},
      {"refused refresh", "", "six months"},
  };
  for (const auto& c : cases) {
    EmulatedAccount account;
    if (c.file.empty()) {
      account.WriteToken(std::chrono::seconds(-60));
      account.emu().RevokeRefreshTokens();
    } else {
      account.home().dir().Write("config/melko/auth.json", c.file);
    }
    try {
      account.commands().Client();
      ADD_FAILURE() << c.name << ": the login went on";
    } catch (const FatalExit& e) {
      EXPECT_EQ(e.code, 2) << c.name;
      EXPECT_NE(std::string(e.what()).find(c.needle), std::string::npos) << c.name << ": " << e.what();
    }
  }
}

// Once signed in, a failure of `GET me` is a failure of the operation that asked, never the
// end of the process: the interface and `melko mpris` ask from worker threads.
TEST(AuthUser, AFailedWhoAmIIsAnErrorAndTheProcessGoesOn) {
  EmulatedAccount account;
  account.emu().AddFault("GET", "/v1/me", emulator::Fault::ServerError(503));
  auto& commands = account.commands();
  ASSERT_TRUE(commands.SignIn().ok());
  Result<std::string> user = Error("not asked");
  try {
    user = commands.User();
  } catch (const FatalExit& e) {
    FAIL() << "the process ended with status " << e.code << ": " << e.what();
  }
  ASSERT_FALSE(user.ok());
  EXPECT_EQ(user.error().http_status(), 503) << user.error().message();
  EXPECT_EQ(commands.User().value(), "ada") << "asked again once the service answers";
}

// A login failure is the caller's to report when it signs in on its own (the interface does
// before it takes the screen); only Client() without a sign-in ends the process.
TEST(AuthUser, SignInReturnsTheLoginFailure) {
  EmulatedAccount account;
  account.WriteToken(std::chrono::seconds(-60));
  account.emu().RevokeRefreshTokens();
  auto& commands = account.commands();
  Status signed_in = Error("not asked");
  try {
    signed_in = commands.SignIn();
  } catch (const FatalExit& e) {
    FAIL() << "the process ended with status " << e.code << ": " << e.what();
  }
  ASSERT_FALSE(signed_in.ok());
  EXPECT_NE(signed_in.error().message().find("six months"), std::string::npos) << signed_in.error().message();
}

// `refillradio` (often a timer) and `radio` meet a transient 503 on `GET me` while they deal
// with what an interrupted run left: a reported failure at most (status 1), never the login
// status 2.
TEST(AuthEndToEnd, ATransient503OnWhoAmIIsNotALoginFailure) {
  for (const std::string command : {"refillradio", "radio"}) {
    SCOPED_TRACE(command);
    EmulatedAccount account;
    emulator::WorldSetup world;
    world.devices = std::vector<emulator::DeviceSetup>{{.name = "Laptop", .is_active = true}};
    world.saved_tracks = 20;
    world.playlists = {{.name = "Mix", .tracks = 10}};
    world.playback = emulator::PlaybackSetup{.context_uri = "setup:playlist:0", .offset = 2, .is_playing = true};
    ASSERT_TRUE(account.emu().Apply(world).ok());
    account.home().dir().Write("config/melko/radio.pending", R"({"name": "Song - autoradio"})");
    account.emu().AddFault("GET", "/v1/me", emulator::Fault::ServerError(503));
    const auto run = account.RunMelko({command});
    EXPECT_NE(run.exit_code, 2) << run.err;
    if (run.exit_code != 0) {
      EXPECT_EQ(run.exit_code, 1) << run.err;
      EXPECT_NE(run.err.find("Service unavailable"), std::string::npos) << run.err;
    }
  }
}

TEST(AuthConfig, MissingSettingsPrintTheHelpAndStop) {
  EmulatedAccount account;
  account.commands();
  config::ProcessValues().ClientSecret.clear();
  try {
    account.commands().Client();
    ADD_FAILURE() << "no error";
  } catch (const FatalExit& e) {
    EXPECT_EQ(e.code, 2);
    EXPECT_STREQ(e.what(), "\nINVALID CONFIG");
  }
  const std::string out = account.Out();
  EXPECT_EQ(out.rfind("PLEASE WRITE YOUR CONFIG FILE IN " + account.home().MelkoDir() + "/client.yml\n", 0), 0u);
  EXPECT_NE(out.find("GO HERE TO AND MAKE AN APPLICATION: https://"), std::string::npos);
  EXPECT_NE(out.find("http://127.0.0.1:8888/callback"), std::string::npos);
  const std::string sample =
      "\nclient_id: \"idgoesherelikethis\"\nclient_secret: \"secretgoesherelikethis\"\nport: \"8888\"\n\n";
  ASSERT_GE(out.size(), sample.size());
  EXPECT_EQ(out.substr(out.size() - sample.size()), sample);
}

TEST(AuthConcurrency, TwoOperationsAtOnceLogInOnce) {
  EmulatedAccount account;
  account.WriteToken(std::chrono::seconds(-60));  // the login has to refresh, which takes a while
  auto& commands = account.commands();
  std::string users[2];
  std::thread a([&] { users[0] = commands.User().value(); });
  std::thread b([&] { users[1] = commands.User().value(); });
  a.join();
  b.join();
  EXPECT_EQ(users[0], "ada");
  EXPECT_EQ(users[1], "ada");
  EXPECT_EQ(CountRequests(account, "POST", "/api/token"), 1);
  EXPECT_EQ(CountRequests(account, "GET", "/v1/me"), 1);
}

// The browser login end to end: the built melko, the emulator, and a stand-in browser.
class AuthFirstLogin : public ::testing::Test {
 protected:
  AuthFirstLogin() : port_(FreePort()), account_(Options(port_)) {
    std::filesystem::remove(account_.home().MelkoDir() + "/auth.json");
    account_.WriteConfig(port_);
    const std::string bin = account_.home().root() + "/bin";
    std::filesystem::create_directories(bin);
    std::filesystem::create_symlink(MELKO_SOURCE_DIR "/tests/auth/fake-xdg-open", bin + "/xdg-open");
  }

  static emulator::Options Options(int port) {
    emulator::Options o;
    o.redirect_uris = {"http://127.0.0.1:" + std::to_string(port) + "/callback"};
    return o;
  }

  std::map<std::string, std::string> Env(const std::string& mode = "follow") const {
    auto env = account_.MelkoEnv();
    env["PATH"] = account_.home().root() + "/bin:" + env["PATH"];
    env["FAKE_BROWSER_MODE"] = mode;
    env["FAKE_BROWSER_OUT"] = account_.home().root() + "/browser";
    return env;
  }

  testing::ProcessResult Login(const std::string& mode, const std::vector<std::string>& args = {"login"}) {
    std::vector<std::string> argv{MELKO_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    return testing::RunProcess(argv, Env(mode));
  }

  bool BrowserOpened() const { return account_.home().dir().Exists("browser.status"); }

  std::string Browser() const { return account_.home().dir().Read("browser"); }
  std::string BrowserStatus() const { return account_.home().dir().Read("browser.status"); }

  int port_;
  EmulatedAccount account_;
};

TEST_F(AuthFirstLogin, BrowserApprovalCompletesTheLoginAndTheCommandRuns) {
  auto r = Login("follow");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const std::string address_start = account_.emu().AccountsUrl() + "/authorize?client_id=";
  EXPECT_EQ(r.out.rfind(address_start, 0), 0u) << r.out;
  EXPECT_EQ(r.out.find(address_start, 1), std::string::npos) << "the address is printed once";
  EXPECT_NE(r.out.find("&redirect_uri=http%3A%2F%2F127.0.0.1%3A" + std::to_string(port_) + "%2Fcallback"),
            std::string::npos);
  // Only the scopes melko's requests need, and nothing a user would wonder about.
  EXPECT_NE(r.out.find("&response_type=code&scope=playlist-read-private%20playlist-read-collaborative%20"
                       "playlist-modify-private%20playlist-modify-public%20user-follow-read%20user-library-read%20"
                       "user-library-modify%20user-read-currently-playing%20user-read-playback-state%20"
                       "user-modify-playback-state%20user-top-read&"),
            std::string::npos)
      << r.out;
  for (const char* unused : {"ugc-image-upload", "user-follow-modify", "user-read-recently-played", "streaming",
                             "user-read-email", "user-read-private"}) {
    EXPECT_EQ(r.out.find(unused), std::string::npos) << unused;
  }
  EXPECT_NE(r.out.find("\nYou are logged in as: ada\n"), std::string::npos) << r.out;
  EXPECT_EQ(Browser(), "Login Completed!");
  EXPECT_EQ(FileMode(account_.home().MelkoDir() + "/auth.json"), 0600u);

  // The next run reuses the token without a browser.
  auto again = Login("follow", {"devices"});
  EXPECT_EQ(again.exit_code, 0);
  EXPECT_EQ(again.out, "[]\n");
}

// A bar, a timer or a script has nobody to sign in: with no stored login, status and
// nowplaying end with status 1 and say nothing (why, under --verbose), every other command says
// "not signed in: run melko login"; nothing goes to standard output and no browser opens. An
// oversized cache file changes none of that, and a link loop at auth.json is reported, never
// signed in over.
TEST_F(AuthFirstLogin, WithoutATerminalNoCommandStartsALogin) {
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string err;  // "" : nothing on standard error
  };
  const Case cases[] = {
      {{"status"}, 1, ""},
      {{"nowplaying"}, 1, ""},
      {{"status", "--format", "waybar"}, 1, ""},
      {{"--verbose", "status"}, 1, "not signed in: run melko login"},
      {{"next"}, 1, "not signed in: run melko login"},
      {{"devices"}, 1, "not signed in: run melko login"},
      {{"link"}, 1, "not signed in: run melko login"},
      {{"radio"}, 1, "not signed in: run melko login"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    const auto r = Login("follow", c.args);
    EXPECT_EQ(r.exit_code, c.code) << r.err;
    EXPECT_EQ(r.out, "");
    if (c.err.empty()) {
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    EXPECT_FALSE(BrowserOpened());
  }

  // A cache file past the size melko reads is a miss, and a miss still does not sign in.
  account_.home().dir().Write("tmp/melko.cache", std::string(std::size_t{2} << 20, '{'));
  const auto big = Login("follow", {"status"});
  EXPECT_EQ(big.exit_code, 1) << big.err;
  EXPECT_EQ(big.out, "");
  EXPECT_FALSE(BrowserOpened());

  // Something is at auth.json that cannot be read: reported as it is, not signed in over,
  // with or without a terminal.
  std::filesystem::create_symlink("auth.json", account_.home().MelkoDir() + "/auth.json");
  for (const std::string command : {"status", "next"}) {
    const auto loop = Login("follow", {command});
    EXPECT_EQ(loop.exit_code, 2) << command << ": " << loop.err;
    EXPECT_EQ(loop.out, "") << command;
    EXPECT_NE(loop.err.find("auth.json"), std::string::npos) << loop.err;
  }
  const auto at_terminal = testing::RunInTerminal({MELKO_BINARY, "next"}, Env());
  EXPECT_EQ(at_terminal.exit_code, 2) << at_terminal.out;
  EXPECT_EQ(at_terminal.out.find("authorize"), std::string::npos) << at_terminal.out;
  EXPECT_FALSE(BrowserOpened());
}

// Where a person is, the login goes on: `melko login`, or any command, in a terminal.
TEST_F(AuthFirstLogin, AtATerminalLoginAndTheFirstCommandSignIn) {
  const auto login = testing::RunInTerminal({MELKO_BINARY, "login"}, Env());
  EXPECT_EQ(login.exit_code, 0) << login.out;
  EXPECT_NE(login.out.find("/authorize?client_id="), std::string::npos) << login.out;
  EXPECT_NE(login.out.find("You are logged in as: ada"), std::string::npos) << login.out;
  EXPECT_EQ(Browser(), "Login Completed!");
  ASSERT_TRUE(account_.home().dir().Exists("config/melko/auth.json"));

  std::filesystem::remove(account_.home().MelkoDir() + "/auth.json");
  std::filesystem::remove(account_.home().root() + "/browser.status");
  const auto devices = testing::RunInTerminal({MELKO_BINARY, "devices"}, Env());
  EXPECT_EQ(devices.exit_code, 0) << devices.out;
  EXPECT_NE(devices.out.find("You are logged in as: ada"), std::string::npos) << devices.out;
  EXPECT_NE(devices.out.find("[]"), std::string::npos) << devices.out;
  EXPECT_TRUE(BrowserOpened());
}

// A second login while one is under way would find the callback port taken: it says that
// another melko is signing in, waits for it, and ends with that login.
TEST_F(AuthFirstLogin, ASecondLoginWaitsForTheOneUnderWay) {
  std::optional<FileLock> held;
  {
    auto lock = FileLock::Acquire(account_.home().MelkoDir() + "/login.lock", std::chrono::seconds(1));
    ASSERT_TRUE(lock.ok()) << lock.error().message();
    held.emplace(std::move(*lock));
  }
  testing::ProcessResult second;
  std::thread waiter([&] { second = Login("follow"); });
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  account_.WriteToken();  // the first login is done
  held.reset();
  waiter.join();
  EXPECT_EQ(second.exit_code, 0) << second.err;
  EXPECT_NE(second.err.find("Another melko is signing in"), std::string::npos) << second.err;
  EXPECT_NE(second.out.find("You are logged in as: ada"), std::string::npos) << second.out;
  EXPECT_FALSE(BrowserOpened()) << "no second browser";
}

TEST_F(AuthFirstLogin, RefusedOrForgedCallbacksGet403AndStatusOne) {
  struct Case {
    std::string mode;
    bool deny;
    std::string logged;
  };
  for (const Case& c : {Case{"forge-state", false, "spotify: redirect state parameter doesn't match"},
                        Case{"drop-code", false, "spotify: didn't get access code"}}) {
    auto r = Login(c.mode);
    EXPECT_EQ(r.exit_code, 1) << c.mode << ": " << r.err;
    EXPECT_EQ(BrowserStatus(), "403") << c.mode;
    EXPECT_EQ(Browser(), "Couldn't get token\n") << c.mode;
    EXPECT_NE(r.err.find(c.logged), std::string::npos) << r.err;
    EXPECT_FALSE(account_.home().dir().Exists("config/melko/auth.json")) << c.mode;
  }
}

TEST(AuthFirstLoginDenied, AccessDeniedGets403AndStatusOne) {
  const int port = FreePort();
  emulator::Options o;
  o.redirect_uris = {"http://127.0.0.1:" + std::to_string(port) + "/callback"};
  o.deny_consent = true;
  EmulatedAccount account(o);
  std::filesystem::remove(account.home().MelkoDir() + "/auth.json");
  account.WriteConfig(port);
  const std::string bin = account.home().root() + "/bin";
  std::filesystem::create_directories(bin);
  std::filesystem::create_symlink(MELKO_SOURCE_DIR "/tests/auth/fake-xdg-open", bin + "/xdg-open");
  auto env = account.MelkoEnv();
  env["PATH"] = bin + ":" + env["PATH"];
  env["FAKE_BROWSER_OUT"] = account.home().root() + "/browser";
  auto r = testing::RunProcess({MELKO_BINARY, "login"}, env);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("spotify: auth failed - access_denied"), std::string::npos) << r.err;
  EXPECT_EQ(account.home().dir().Read("browser"), "Couldn't get token\n");
  EXPECT_FALSE(account.home().dir().Exists("config/melko/auth.json"));
}

TEST_F(AuthFirstLogin, MissingMelkoFolderStopsWithFailedToSaveAuth) {
  std::filesystem::remove_all(account_.home().MelkoDir());
  auto env = account_.MelkoEnv();
  env["PATH"] = account_.home().root() + "/bin:" + env["PATH"];
  env["CLIENT_ID"] = account_.emu().options().client_id;
  env["CLIENT_SECRET"] = account_.emu().options().client_secret;
  env["PORT"] = std::to_string(port_);
  auto r = testing::RunProcess({MELKO_BINARY, "login"}, env);
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("FAILED TO SAVE AUTH"), std::string::npos) << r.err;
}

TEST(AuthEndToEnd, NoConfigurationPrintsTheHelpAndStatusTwo) {
  testing::MelkoHome home;
  auto r = home.Run({"pause"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.out.rfind("PLEASE WRITE YOUR CONFIG FILE IN " + home.MelkoDir() + "/client.yml\n", 0), 0u) << r.out;
  EXPECT_NE(r.err.find("INVALID CONFIG"), std::string::npos);
}

}  // namespace
}  // namespace melko

namespace melko {
namespace {

using melko::testing::FreePort;

// The stored-token rules once more with the built melko, as a user meets them.
TEST(AuthEndToEnd, StoredTokensWithTheBuiltExecutable) {
  {
    EmulatedAccount account;
    account.WriteToken(std::chrono::seconds(5));
    const auth::Token before = ReadTokenFile(account);
    auto r = account.RunMelko({"devices"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "[]\n");
    const auth::Token after = ReadTokenFile(account);
    EXPECT_NE(after.access_token, before.access_token) << "refreshed before first use and written back";
    EXPECT_EQ(CountRequests(account, "POST", "/api/token"), 1);
  }
  {
    EmulatedAccount account;
    auth::Token token = ReadTokenFile(account);
    token.expiry = WallTime::Zero();
    account.home().dir().Write("config/melko/auth.json", *auth::EncodeTokenFile(token));
    auto r = account.RunMelko({"devices"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(CountRequests(account, "POST", "/api/token"), 0) << "a zero expiry is never refreshed";
  }
  {
    EmulatedAccount account;
    account.home().dir().Write("config/melko/auth.json", "{\"access_token\": ");
    auto r = account.RunMelko({"devices"});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find("auth.json"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace
}  // namespace melko
