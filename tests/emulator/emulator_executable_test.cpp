// The melko-emulator executable: its first line, the admin endpoints, --help, stopping.
// Profiles: personal by default, business where the test passes --profile business.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>

#include "emulator_client.hpp"
#include "support/melko_process.hpp"

// Runs the built emulator binary as a child process and talks to it over HTTP, so the command
// line, standard output, signals and exit status are tested from outside. Process spawns the child
// with its standard output on a pipe, FirstLine reads the address printed there, PortOf cuts out
// the port, and an Http client sends the requests. The address has to be read before the first
// request, because the port is known only from that line; Stop comes last, since it ends and reaps
// the child. Runs that end by themselves, such as --help or a refused option, go through
// RunProcess instead.
extern char** environ;

namespace melko::emulator::testing {
namespace {

// A running melko-emulator; stopped with SIGTERM when the test is done with it.
class Process {
 public:
  explicit Process(const std::vector<std::string>& args) {
    int out[2];
    // O_CLOEXEC keeps both pipe ends out of the spawned program; the copy that adddup2 makes on
    // descriptor 1 does not carry the flag, so the child holds the pipe as its standard output
    // only.
    if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<std::string> argv_text = {MELKO_EMULATOR_BINARY};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    // argv points into the strings of argv_text, so it is filled once that vector is complete;
    // growing argv_text afterwards could move the strings and leave the pointers dangling.
    std::vector<char*> argv;
    for (auto& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent gives up its write end, otherwise read would not see end of file when the child
    // exits and FirstLine would sit out its timeout.
    close(out[1]);
    out_ = out[0];
  }
  ~Process() {
    // Covers a test that left early, for example through a failed ASSERT. After Stop the pid is
    // already reaped and may belong to another process, hence the flag.
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(out_);
  }

  // The first line of standard output, waiting at most 10 s for it.
  std::string FirstLine() {
    std::string line;
    char c;
    // Reads one byte at a time, so nothing after the newline is taken from the pipe. Timeout,
    // error and end of file return what has arrived so far, which may be an empty string.
    while (true) {
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, 10000) <= 0) return line;
      if (read(out_, &c, 1) != 1 || c == '\n') return line;
      line += c;
    }
  }

  // Sends `signal` and returns the exit status (-1 when it did not exit normally).
  int Stop(int signal) {
    kill(pid_, signal);
    int status = 0;
    waitpid(pid_, &status, 0);
    reaped_ = true;
    // A child killed by the signal itself gives -1, so expecting 0 from Stop(SIGTERM) shows that
    // the emulator handles the signal and exits in order.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  bool reaped_ = false;
};

int PortOf(const std::string& base) { return std::atoi(base.substr(base.rfind(':') + 1).c_str()); }

TEST(EmulatorExecutable, PrintsItsAddressServesAdminAndApiAndStopsCleanly) {
  Process emulator({"--seed", "demo"});
  const std::string base = emulator.FirstLine();
  // regex_match has to cover the whole line, so a trailing slash or extra text fails. The check is
  // an ASSERT because the port below depends on it.
  ASSERT_TRUE(std::regex_match(base, std::regex(R"(http://127\.0\.0\.1:[0-9]+)"))) << base;
  Http http(PortOf(base));

  const Answer health = http.Get("/_emulator/health");
  EXPECT_EQ(health.status, 200);
  EXPECT_EQ(health.json["profile"], "personal");
  EXPECT_EQ(health.json["base_url"], base);

  const Answer tokens = http.Send("POST", "/_emulator/tokens", R"({"lifetime_s":600})");
  ASSERT_EQ(tokens.status, 200);
  EXPECT_EQ(tokens.json["expires_in"], 600);
  http.SetToken(tokens.json["access_token"]);
  const Answer playing = http.Get("/v1/me/player");
  EXPECT_EQ(playing.status, 200);  // the demo seed plays an album
  EXPECT_EQ(playing.json["context"]["type"], "album");
  EXPECT_EQ(http.Get("/v1/me/tracks").json["total"], 120);

  // One request sets up a library size and a playlist.
  const Answer setup =
      http.Send("POST", "/_emulator/setup", R"({"saved_tracks":300,"playlists":[{"name":"Big","tracks":120}]})");
  ASSERT_EQ(setup.status, 200) << setup.body;
  const std::string playlist = setup.json["playlist_ids"][0];
  EXPECT_EQ(http.Get("/v1/me/tracks").json["total"], 300);
  EXPECT_EQ(http.Get("/v1/playlists/" + playlist + "/items").json["total"], 120);
  EXPECT_EQ(http.Send("POST", "/_emulator/setup", R"({"playback":{"context_uri":"spotify:album:nope"}})").status, 400);

  // Faults and the log.
  ASSERT_EQ(http.Send("DELETE", "/_emulator/requests").status, 204);
  ASSERT_EQ(http.Send("POST", "/_emulator/faults",
                      R"({"method":"GET","path":"/v1/me/tracks","count":2,"status":429,"retry_after":4})")
                .json["pending"],
            2);
  const Answer limited = http.Get("/v1/me/tracks?limit=2");
  EXPECT_EQ(limited.status, 429);
  EXPECT_EQ(limited.Header("Retry-After"), "4");
  // One of the two scripted faults was spent by the read above; the DELETE drops the other, so the
  // next read gets the real answer.
  EXPECT_EQ(http.Get("/_emulator/faults").json["pending"], 1);
  EXPECT_EQ(http.Send("DELETE", "/_emulator/faults").status, 204);
  EXPECT_EQ(http.Get("/v1/me/tracks?limit=2").status, 200);
  const Answer log = http.Get("/_emulator/requests?path=/v1/");
  // The path filter leaves the two track reads and hides the admin calls made between them.
  ASSERT_EQ(log.json["requests"].size(), 2u) << log.body;
  EXPECT_EQ(log.json["requests"][0]["status"], 429);
  EXPECT_EQ(log.json["requests"][0]["query"]["limit"], "2");
  EXPECT_EQ(log.json["requests"][1]["raw_query"], "limit=2");
  EXPECT_EQ(log.json["requests"][1]["status"], 200);

  // The clock moves playback on; the state is readable.
  const long long before = http.Get("/_emulator/state").json["player"]["progress_ms"];
  ASSERT_EQ(http.Send("POST", "/_emulator/clock", R"({"advance_ms":5000})").status, 200);
  // At least, not exactly, 5000 ms more: time may also pass between the two state reads.
  EXPECT_GE(http.Get("/_emulator/state").json["player"]["progress_ms"].get<long long>(), before + 5000);
  EXPECT_GE(http.Get("/_emulator/connections").json["opened"].get<int>(), 1);
  EXPECT_EQ(http.Get("/_emulator/catalogue").json["tracks"].size(), Catalogue::Standard().tracks().size());
  EXPECT_EQ(http.Send("POST", "/_emulator/seed?name=empty").status, 204);
  EXPECT_EQ(http.Get("/v1/me/player").status, 204);
  EXPECT_EQ(http.Get("/_emulator/nothing").status, 404);

  EXPECT_EQ(emulator.Stop(SIGTERM), 0);
}

TEST(EmulatorExecutable, TakesItsProfileAndCredentialsFromTheCommandLine) {
  Process emulator({"--profile", "business", "--client-id", "abc", "--client-secret", "xyz", "--redirect-uri",
                    "http://127.0.0.1:9000/cb", "--token-lifetime", "60"});
  const std::string base = emulator.FirstLine();
  ASSERT_FALSE(base.empty());
  Http http(PortOf(base));
  EXPECT_EQ(http.Get("/_emulator/health").json["profile"], "business");
  const Answer redirect = http.Get("/authorize?client_id=abc&response_type=code&redirect_uri=" +
                                   std::string("http%3A%2F%2F127.0.0.1%3A9000%2Fcb&state=s"));
  ASSERT_EQ(redirect.status, 302);
  const std::string location = redirect.Header("Location");
  const std::string code =
      location.substr(location.find("code=") + 5, location.find("&state") - location.find("code=") - 5);
  http.SetHeader("Authorization", "Basic " + std::string("YWJjOnh5eg=="));  // abc:xyz
  const Answer token = http.PostForm(
      "/api/token", "grant_type=authorization_code&code=" + code + "&redirect_uri=http%3A%2F%2F127.0.0.1%3A9000%2Fcb");
  ASSERT_EQ(token.status, 200) << token.body;
  EXPECT_EQ(token.json["expires_in"], 60);
  EXPECT_EQ(emulator.Stop(SIGINT), 0);
}

TEST(EmulatorExecutable, HelpDescribesStartingSeedingAndTheLog) {
  const auto r = melko::testing::RunProcess({MELKO_EMULATOR_BINARY, "--help"}, {{"PATH", "/usr/bin:/bin"}});
  EXPECT_EQ(r.exit_code, 0);
  // The default credentials are checked through the constants, so the help text must follow when a
  // default changes.
  for (const char* text :
       {"--port", "--profile", "--seed", "demo", "/_emulator/requests", "/_emulator/setup", "/_emulator/faults",
        "/_emulator/tokens", kDefaultClientId, kDefaultClientSecret, kDefaultRedirectUri, "first line"}) {
    EXPECT_NE(r.out.find(text), std::string::npos) << text;
  }
}

TEST(EmulatorExecutable, PointsItsHrefsAtAProxyInFrontOfIt) {
  Process emulator({"--href-base", "http://127.0.0.1:9/proxy/", "--seed", "demo"});
  const std::string base = emulator.FirstLine();
  Http http(PortOf(base));
  http.SetToken(http.Send("POST", "/_emulator/tokens", "{}").json["access_token"]);
  const Answer page = http.Get("/v1/me/tracks?limit=2");
  ASSERT_EQ(page.status, 200) << page.body;
  // The base is given with a trailing slash, and the link must not double it. Nothing is fetched
  // from the proxy address; the links are just compared as text.
  EXPECT_EQ(page.json["next"], "http://127.0.0.1:9/proxy/me/tracks?offset=2&limit=2");
  EXPECT_EQ(page.json["items"][0]["track"]["href"].get<std::string>().rfind("http://127.0.0.1:9/proxy/tracks/", 0), 0u);
  EXPECT_EQ(emulator.Stop(SIGTERM), 0);
}

TEST(EmulatorExecutable, RefusesABadProfileAndATakenPort) {
  const auto bad = melko::testing::RunProcess({MELKO_EMULATOR_BINARY, "--profile", "enterprise"}, {});
  EXPECT_NE(bad.exit_code, 0);
  Emulator holder;
  ASSERT_TRUE(holder.Start().ok());
  // The in-process emulator above holds the port while the child is told to use the same one.
  const auto taken = melko::testing::RunProcess({MELKO_EMULATOR_BINARY, "--port", std::to_string(holder.Port())}, {});
  EXPECT_EQ(taken.exit_code, 1);
  EXPECT_NE(taken.err.find("in use"), std::string::npos) << taken.err;
}

}  // namespace
}  // namespace melko::emulator::testing
