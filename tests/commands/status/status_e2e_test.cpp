// status, nowplaying, link and linkcontext end to end: the built melko against the emulator.
#include <sys/stat.h>
#include <unistd.h>

#include <regex>

#include "cache/cache.hpp"
#include "status_fixture.hpp"

namespace melko::status_test {
namespace {

// Lines of the package-level console logger: time to the second, zone, level, message.
const std::regex kConsoleLine(R"((^|\n)\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(Z|[+-]\d\d:\d\d) TRC )");

// Playback is paused between the two runs, so a second request would change the text; equal output
// must come from the stored entry. Each case has its own account and so starts without a cache
// file. The row for now expects the same path and key as nowplaying.
TEST(StatusEndToEnd, TwoRunsWithinFiveSecondsMakeOneRequestAndPrintTheSameText) {
  struct Case {
    const char* command;
    const char* path;
    const char* key;
  };
  const Case cases[] = {
      {"status", "me/player", "state"},
      {"nowplaying", "me/player/currently-playing", "now_playing"},
      {"now", "me/player/currently-playing", "now_playing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    EmulatedAccount account;
    ASSERT_TRUE(account.emu().Apply(Playing(true)).ok());
    const auto first = account.RunMelko({c.command});
    ASSERT_TRUE(account.emu().Apply(Playing(false)).ok());
    const auto second = account.RunMelko({c.command});
    for (const auto* run : {&first, &second}) {
      EXPECT_EQ(run->exit_code, 0);
      EXPECT_EQ(run->err, "");
    }
    EXPECT_EQ(second.out, first.out);
    EXPECT_EQ(Gets(account, c.path), 1);

    // The file: ours, mode 0600, holding exactly what was printed.
    struct stat st {};
    // lstat does not follow links, so a symlink at this path would fail the regular-file check
    // below instead of passing on the strength of its target.
    ASSERT_EQ(lstat(CacheFile(account).c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // The mask 07777 also covers the setuid, setgid and sticky bits, so none of them may be set
    // either.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_uid, geteuid());
    auto entries = cache::DecodeEntries(ReadText(CacheFile(account)));
    ASSERT_TRUE(entries.ok());
    // Checked before at(), which throws on a missing key and would hide the plain failure.
    ASSERT_EQ(entries->count(c.key), 1u);
    // The entry keeps the text without its last newline; the command adds that when it prints, on
    // a miss and on a hit alike.
    EXPECT_EQ(entries->at(c.key).Value + "\n", first.out);
  }
}

// The cache says what the user plays and the locks sit beside it and beside the login: every
// file melko creates there is the user's alone, whatever the umask leaves open.
TEST(StatusEndToEnd, TheCacheAndEveryLockFileAreOwnerOnly) {
  EmulatedAccount account;
  ASSERT_TRUE(account.emu().Apply(Playing(true)).ok());
  // The expiry lies a minute in the past. With a token still valid no refresh would be due, and
  // the lstat of auth.json.lock below would have nothing to find.
  account.WriteToken(std::chrono::seconds(-60));  // a refresh, under auth.json.lock
  for (const auto& args : {std::vector<std::string>{"status", "--format", "waybar"}, {"status"}}) {
    const auto r = account.RunMelko(args);
    EXPECT_EQ(r.exit_code, 0) << r.err;
  }
  const std::string files[] = {CacheFile(account), CacheFile(account) + ".lock",
                               account.home().MelkoDir() + "/auth.json.lock", account.home().MelkoDir() + "/auth.json"};
  for (const auto& path : files) {
    struct stat st {};
    ASSERT_EQ(lstat(path.c_str(), &st), 0) << path;
    EXPECT_EQ(st.st_mode & 07777, 0600u) << path;
  }
}

// Each row gets a fresh account, so no row can be answered from what another one cached. The
// aliases yy and lc must print exactly what link and linkcontext print. Links come without a
// newline, while the nowplaying line ends with one. Playing without a context, or having nothing
// loaded, is no error for the link commands: they print nothing and exit 0.
TEST(StatusEndToEnd, PrintsEachFormOnStandardOutput) {
  const auto& played = PlayedTrack();
  const std::string album_link = "https://open.spotify.com/album/" + emulator::Catalogue::Standard().albums()[0].id;
  struct Case {
    std::vector<std::string> args;
    emulator::WorldSetup world;
    std::string out;  // "<json>": a status JSON of the playing track
  };
  const Case cases[] = {
      {{"status"}, Playing(false), "<json>"},
      {{"nowplaying"}, Playing(true), "\u25B6 " + played.name + " - " + FirstArtistOf(played) + "\n"},
      {{"nowplaying"}, Playing(false), "\u23F8 " + played.name + " - " + FirstArtistOf(played) + "\n"},
      {{"link"}, Playing(), TrackLink(played.id)},
      {{"yy"}, Playing(), TrackLink(played.id)},
      {{"linkcontext"}, Playing(), album_link},
      {{"lc"}, Playing(), album_link},
      {{"linkcontext"}, Playing(true, false), ""},
      {{"link"}, emulator::WorldSetup{.clear_playback = true}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.out);
    EmulatedAccount account;
    ASSERT_TRUE(account.emu().Apply(c.world).ok());
    const auto run = account.RunMelko(c.args);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.err, "");
    // This row is checked in parts rather than against one fixed text: the last newline, valid
    // JSON, the track, the paused state and the opening bytes.
    if (c.out == "<json>") {
      ASSERT_FALSE(run.out.empty());
      EXPECT_EQ(run.out.back(), '\n');
      // With exceptions turned off, a bad text gives a discarded value, so the assertion can show
      // the output instead of the test ending in a throw.
      const auto parsed = nlohmann::json::parse(run.out, nullptr, false);
      ASSERT_FALSE(parsed.is_discarded()) << run.out;
      EXPECT_EQ(parsed["item"]["id"], played.id);
      EXPECT_EQ(parsed["is_playing"], false);
      // Searching backwards from position 0 matches only at the very start. This pins the
      // one-space indent and timestamp as the first member, which the parsed value cannot show
      // because nlohmann::json sorts its keys.
      EXPECT_EQ(run.out.rfind("{\n \"timestamp\": ", 0), 0u) << run.out;
    } else {
      EXPECT_EQ(run.out, c.out);
    }
  }
}

// The same 404 has two outcomes. The cached commands print nothing and still exit 0; the link
// commands print the API message on standard output, not standard error, and exit 1. Neither kind
// may leave a cache file behind.
TEST(StatusEndToEnd, FailuresAreSilentForTheCachedCommandsAndReportedForLinks) {
  struct Case {
    const char* command;
    const char* path;
    int exit_code;
    const char* out;
  };
  const Case cases[] = {
      {"status", "me/player", 0, ""},
      {"nowplaying", "me/player/currently-playing", 0, ""},
      {"link", "me/player", 1, "Player gone\n"},
      {"linkcontext", "me/player", 1, "Player gone\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    EmulatedAccount account;
    ASSERT_TRUE(account.emu().Apply(Playing()).ok());
    FailOnce(account, c.path, 404, "Player gone");
    const auto run = account.RunMelko({c.command});
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(account.home().dir().Exists("tmp/melko.cache"));
  }
}

TEST(StatusEndToEnd, AHitServesTheFileWithoutTouchingTheNetwork) {
  EmulatedAccount account;
  // The test process stores the entry itself, in the folder where the child process will look. Its
  // five seconds start here, so the run has to follow at once.
  const auto stored =
      cache::DefaultCache(account.home().TmpDir()).Put("state", "{\n \"stored\": true\n}", std::chrono::seconds(5));
  ASSERT_TRUE(stored.ok());
  const auto run = account.RunMelko({"status"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, "{\n \"stored\": true\n}\n");
  EXPECT_EQ(run.err, "");
  // The list covers every request the emulator saw, so a token refresh would fail this as well.
  EXPECT_TRUE(account.emu().Requests().empty());
}

TEST(StatusEndToEnd, TraceLinesOfTheCacheAppearOnlyWithVerbose) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> traced;      // on the first run, which stores
    std::vector<std::string> not_traced;  // on the second run, a hit
  };
  // The first fragment expects a failed read because no cache file exists yet on the first run.
  // Each fragment is only the beginning of a longer message.
  const std::vector<std::string> storing = {"TRC cache failed read error=read ",
                                            "TRC saving new cache key key=state val={",
                                            "TRC saving cache tosave={\"state\":{\"e\":\""};
  const Case cases[] = {
      {{"status"}, {}, {}},
      {{"--verbose", "status"}, storing, {"saving"}},
      {{"status", "-v"}, storing, {"saving"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    EmulatedAccount account;
    ASSERT_TRUE(account.emu().Apply(Playing()).ok());
    const auto first = account.RunMelko(c.args);
    const auto second = account.RunMelko(c.args);
    EXPECT_EQ(first.exit_code, 0);
    EXPECT_EQ(second.out, first.out);
    // An empty list marks the run without the flag: standard error must then be wholly empty on
    // the miss and on the hit.
    if (c.traced.empty()) {
      EXPECT_EQ(first.err, "");
      EXPECT_EQ(second.err, "");
      continue;
    }
    EXPECT_TRUE(std::regex_search(first.err, kConsoleLine)) << first.err;
    for (const auto& fragment : c.traced)
      EXPECT_NE(first.err.find(fragment), std::string::npos) << fragment << "\n" << first.err;
    // Both storing messages contain this word, so its absence shows that the second run wrote
    // nothing to the cache.
    for (const auto& fragment : c.not_traced) EXPECT_EQ(second.err.find(fragment), std::string::npos) << second.err;
  }
}

}  // namespace
}  // namespace melko::status_test
