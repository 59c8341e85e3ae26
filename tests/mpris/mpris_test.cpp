// `melko mpris` on a private session bus, driven by playerctl, against the emulator: each
// control reaches Spotify as the request log shows, and followers see the changes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "emulator/emulator.hpp"
#include "mpris/handover.hpp"
#include "support/emulated_account.hpp"

namespace melko::mpris_test {
namespace {

using testing::EmulatedAccount;
using testing::TempDir;

bool OnPath(const std::string& program) {
  const std::string probe = "command -v " + program + " >/dev/null 2>&1";
  return std::system(probe.c_str()) == 0;
}

// Skips the test when the session bus tools are missing (scripts/install-deps installs them).
#define REQUIRE_BUS_TOOLS()                                                                      \
  do {                                                                                           \
    for (const char* tool : {"dbus-run-session", "playerctl"}) {                                 \
      if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed (see scripts/install-deps)"; \
    }                                                                                            \
  } while (false)

std::string Read(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

emulator::WorldSetup PlayingAlbum() {
  emulator::WorldSetup s;
  emulator::DeviceSetup d;
  d.id = "d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0";
  d.name = "Kitchen";
  d.is_active = true;
  d.volume_percent = 80;
  s.devices = std::vector<emulator::DeviceSetup>{d};
  emulator::PlaybackSetup p;
  p.context_uri = "spotify:album:" + emulator::Catalogue::Standard().albums()[0].id;
  p.is_playing = true;
  s.playback = p;
  return s;
}

// Starts melko mpris on the private bus, waits for its name, then runs `steps`; at the end
// the bridge gets SIGTERM and its exit status goes to $OUT/rc.
const char* const kSession = R"(
set -u
"$MELKO" mpris 2>"$OUT/mpris.err" &
bridge=$!
for _ in $(seq 200); do
  playerctl -l 2>/dev/null | grep -qx melko && break
  sleep 0.05
done
step() { name=$1; shift; "$@" >"$OUT/$name.out" 2>&1; echo "$name $?" >>"$OUT/rc"; sleep 0.4; }
)";
const char* const kStop = R"(
kill -TERM $bridge
wait $bridge
echo "mpris $?" >>"$OUT/rc"
)";

struct Session {
  int exit_code = -1;
  std::map<std::string, std::string> rc;  // step name to exit status
  std::string dir;
};

Session RunSession(EmulatedAccount& account, const TempDir& out, const std::string& steps) {
  auto env = account.MelkoEnv();
  env["MELKO"] = MELKO_BINARY;
  env["OUT"] = out.path();
  const std::string script = std::string(kSession) + steps + kStop;
  const auto run = testing::RunProcess({"dbus-run-session", "--", "bash", "-c", script}, env);
  Session s;
  s.exit_code = run.exit_code;
  s.dir = out.path();
  std::istringstream lines(Read(out.path() + "/rc"));
  std::string name;
  std::string code;
  while (lines >> name >> code) s.rc[name] = code;
  return s;
}

std::vector<std::string> Controls(const EmulatedAccount& account) {
  std::vector<std::string> calls;
  for (const auto& r : account.ApiRequests()) {
    if (r.method == "GET") continue;
    std::string call = r.method + " " + r.path.substr(3);
    if (!r.raw_query.empty()) call += "?" + r.raw_query;
    calls.push_back(call);
  }
  return calls;
}

TEST(MprisBridge, PlayerctlReadsTheTrackAndEveryControlReachesSpotify) {
  REQUIRE_BUS_TOOLS();
  EmulatedAccount account;
  ASSERT_TRUE(account.emu().Apply(PlayingAlbum()).ok());
  const auto& album = emulator::Catalogue::Standard().albums()[0];
  const auto& first = *emulator::Catalogue::Standard().FindTrack(album.track_ids.at(0));
  const auto& second = *emulator::Catalogue::Standard().FindTrack(album.track_ids.at(1));
  const std::string artist = emulator::Catalogue::Standard().FindArtist(first.artist_ids.at(0))->name;
  TempDir out;

  auto s = RunSession(account, out, R"(
playerctl --follow -p melko status >"$OUT/follow.out" 2>/dev/null &
follower=$!
sleep 0.4
step metadata playerctl -p melko metadata
step title playerctl -p melko metadata --format '{{title}}|{{artist}}|{{mpris:trackid}}'
step play-pause playerctl -p melko play-pause
step status-paused playerctl -p melko status
step play playerctl -p melko play
step next playerctl -p melko next
step title-next playerctl -p melko metadata title
step position playerctl -p melko position 30
step volume playerctl -p melko volume 0.5
step volume-read playerctl -p melko volume
step shuffle playerctl -p melko shuffle On
step loop playerctl -p melko loop Playlist
step loop-read playerctl -p melko loop
step seek playerctl -p melko position 10+
kill $follower
)");
  ASSERT_EQ(s.exit_code, 0) << Read(s.dir + "/mpris.err");
  for (const char* step : {"metadata", "title", "play-pause", "status-paused", "play", "next", "title-next", "position",
                           "volume", "volume-read", "mpris"}) {
    EXPECT_EQ(s.rc[step], "0") << step << ": " << Read(s.dir + "/" + step + ".out") << Read(s.dir + "/mpris.err");
  }

  // metadata: the track as the emulator plays it.
  const std::string metadata = Read(s.dir + "/metadata.out");
  EXPECT_NE(metadata.find("xesam:title"), std::string::npos) << metadata;
  EXPECT_NE(metadata.find(first.name), std::string::npos) << metadata;
  EXPECT_NE(metadata.find("mpris:length"), std::string::npos) << metadata;
  EXPECT_NE(metadata.find("xesam:url"), std::string::npos) << metadata;
  EXPECT_EQ(Read(s.dir + "/title.out"), first.name + "|" + artist + "|'/org/melko/track/" + first.id + "'\n");
  EXPECT_EQ(Read(s.dir + "/status-paused.out"), "Paused\n");
  EXPECT_EQ(Read(s.dir + "/title-next.out"), second.name + "\n");
  EXPECT_EQ(Read(s.dir + "/volume-read.out"), "0.500000\n");
  EXPECT_EQ(Read(s.dir + "/loop-read.out"), "Playlist\n");

  // The request log: each control as the shell commands send it, in order.
  const auto calls = Controls(account);
  const std::vector<std::string> want_prefixes = {"PUT /me/player/pause",
                                                  "PUT /me/player/play",
                                                  "POST /me/player/next",
                                                  "PUT /me/player/seek?position_ms=30000",
                                                  "PUT /me/player/volume?volume_percent=50",
                                                  "PUT /me/player/shuffle?state=true",
                                                  "PUT /me/player/repeat?state=context",
                                                  "PUT /me/player/seek?position_ms=4"};
  std::size_t at = 0;
  for (const auto& call : calls) {
    if (at < want_prefixes.size() && call.rfind(want_prefixes[at], 0) == 0) ++at;
  }
  EXPECT_EQ(at, want_prefixes.size()) << ::testing::PrintToString(calls);
  const auto player = account.emu().Player();
  EXPECT_EQ(player.item_uri, "spotify:track:" + second.id);
  EXPECT_GE(player.progress_ms, 40000);  // 30 s, then 10 s on
  EXPECT_EQ(player.volume_percent, 50);
  EXPECT_TRUE(player.shuffle);
  EXPECT_EQ(player.repeat, "context");

  // playerctl --follow status saw the pause and the play again.
  const std::string followed = Read(s.dir + "/follow.out");
  EXPECT_TRUE(std::regex_search(followed, std::regex("Playing\n(.*\n)*Paused\n(.*\n)*Playing\n"))) << followed;

  // Polling: one state request at start, one right after each control, and otherwise at
  // most one per 5 s.
  const auto requests = account.ApiRequests();
  ASSERT_FALSE(requests.empty());
  int state_requests = 0;
  for (const auto& r : requests) state_requests += r.method == "GET" && r.path == "/v1/me/player" ? 1 : 0;
  const auto span = requests.back().time.unix_seconds - requests.front().time.unix_seconds;
  EXPECT_LE(state_requests, 1 + static_cast<int>(want_prefixes.size()) + static_cast<int>(span / 5) + 1);
}

// --notify on a private bus with a stand-in notification service (started first unless
// `with_service` is false): two skips, each waited for until the service has its notice.
const char* const kNotifySession = R"sh(
set -u
if [ "$WITH_SERVICE" = 1 ]; then
  "$STANDIN" "$OUT/notices" >"$OUT/standin.out" 2>&1 &
  standin=$!
  for _ in $(seq 200); do grep -q ready "$OUT/standin.out" 2>/dev/null && break; sleep 0.05; done
fi
"$MELKO" mpris --notify --notify-format '{artist} · {album} & more' 2>"$OUT/mpris.err" &
bridge=$!
# Until the first poll has published the track, playerctl refuses next (CanGoNext is false).
for _ in $(seq 400); do [ "$(playerctl -p melko status 2>/dev/null)" = Playing ] && break; sleep 0.05; done
notices() { cat "$OUT/notices" 2>/dev/null | wc -l; }
title() { playerctl -p melko metadata title 2>/dev/null; }
for n in 1 2; do
  before=$(title)
  playerctl -p melko next >>"$OUT/next.out" 2>&1
  echo "next $?" >>"$OUT/next.out"
  if [ "$WITH_SERVICE" = 1 ]; then
    for _ in $(seq 300); do [ "$(notices)" -ge "$n" ] && break; sleep 0.1; done
  else
    # The new track shows, and the notification it tried has had its time to fail.
    for _ in $(seq 300); do [ "$(title)" != "$before" ] && break; sleep 0.1; done
    for _ in $(seq 50); do grep -q "cannot show a notification" "$OUT/mpris.err" && break; sleep 0.1; done
    sleep 1
  fi
done
playerctl -p melko metadata title >"$OUT/title.out" 2>&1
kill -TERM $bridge
wait $bridge
echo "$?" >"$OUT/rc"
if [ "$WITH_SERVICE" = 1 ]; then kill $standin; fi
)sh";

std::vector<nlohmann::json> Notices(const std::string& path) {
  std::vector<nlohmann::json> out;
  std::istringstream lines(Read(path));
  for (std::string line; std::getline(lines, line);) out.push_back(nlohmann::json::parse(line, nullptr, false));
  return out;
}

// Runs the notification session above in a bus of its own, its files in `out`; `with_service`: with
// the stand-in notification service on the bus.
testing::ProcessResult RunNotifySession(EmulatedAccount& account, const TempDir& out, bool with_service) {
  auto env = account.MelkoEnv();
  env["MELKO"] = MELKO_BINARY;
  env["STANDIN"] = MELKO_NOTIFICATION_STANDIN;
  env["OUT"] = out.path();
  env["WITH_SERVICE"] = with_service ? "1" : "0";
  return testing::RunProcess({"dbus-run-session", "--", "bash", "-c", kNotifySession}, env);
}

TEST(MprisBridge, NotifiesEachTrackChangeWithItsCoverReplacingTheLastNotice) {
  REQUIRE_BUS_TOOLS();
  EmulatedAccount account;
  ASSERT_TRUE(account.emu().Apply(PlayingAlbum()).ok());
  const auto& catalogue = emulator::Catalogue::Standard();
  const auto& album = catalogue.albums()[0];
  const std::string artist = catalogue.FindArtist(catalogue.FindTrack(album.track_ids.at(1))->artist_ids.at(0))->name;
  TempDir out;
  const auto run = RunNotifySession(account, out, true);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(Read(out.path() + "/rc"), "0\n") << Read(out.path() + "/mpris.err");

  // One notice per change (none for what played at start), each replacing the one before.
  const auto notices = Notices(out.path() + "/notices");
  ASSERT_EQ(notices.size(), 2u) << Read(out.path() + "/notices") << Read(out.path() + "/mpris.err")
                                << Read(out.path() + "/next.out");
  for (std::size_t i = 0; i < 2; ++i) {
    const auto& n = notices[i];
    const auto& track = *catalogue.FindTrack(album.track_ids.at(i + 1));
    EXPECT_EQ(n["app"], "melko");
    EXPECT_EQ(n["summary"], track.name);
    // The format's text, with the markup characters of names and template kept as text.
    EXPECT_EQ(n["body"], artist + " · " + album.name + " &amp; more");
    const std::string image = n["hints"].value("image-path", "");
    const std::string covers = "file://" + account.home().root() + "/.cache/melko/covers/";
    ASSERT_EQ(image.rfind(covers, 0), 0u) << n.dump();
    const std::string file = Read(image.substr(std::string("file://").size()));
    EXPECT_GT(file.size(), 100u);
    EXPECT_EQ(file.substr(0, 2), "\xff\xd8");
  }
  EXPECT_EQ(notices[0]["replaces_id"], 0);
  EXPECT_EQ(notices[1]["replaces_id"], 41);  // the id the service gave the first
  // The album's cover was fetched once; the second notice took it from the cache.
  int image_requests = 0;
  for (const auto& r : account.emu().Requests()) image_requests += r.path.rfind("/image/", 0) == 0 ? 1 : 0;
  EXPECT_EQ(image_requests, 1);
}

TEST(MprisBridge, WithoutANotificationServiceItSaysSoOnceAndGoesOn) {
  REQUIRE_BUS_TOOLS();
  EmulatedAccount account;
  ASSERT_TRUE(account.emu().Apply(PlayingAlbum()).ok());
  const auto& album = emulator::Catalogue::Standard().albums()[0];
  TempDir out;
  const auto run = RunNotifySession(account, out, false);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::string err = Read(out.path() + "/mpris.err");
  EXPECT_EQ(Read(out.path() + "/rc"), "0\n") << err;
  const std::string said = "cannot show a notification";
  ASSERT_NE(err.find(said), std::string::npos) << err;
  EXPECT_EQ(err.find(said, err.find(said) + 1), std::string::npos) << "said once: " << err;
  // The bridge went on: both skips reached Spotify and it shows the track.
  EXPECT_EQ(Read(out.path() + "/title.out"),
            emulator::Catalogue::Standard().FindTrack(album.track_ids.at(2))->name + "\n");
}

// Under a 429 with Retry-After 30 the bridge keeps polling every 5 s, but asks Spotify nothing
// within the 30 s, and neither does a bar's `status` meanwhile; its log shows the schedule: held
// back at 5 s with 25 s left.
TEST(MprisBridge, A429WithRetryAfterHoldsBackItsPolls) {
  REQUIRE_BUS_TOOLS();
  EmulatedAccount account;
  ASSERT_TRUE(account.emu().Apply(PlayingAlbum()).ok());
  account.emu().AddFault("GET", "/v1/me/player", emulator::Fault::RateLimited(30), 100);
  TempDir out;
  auto env = account.MelkoEnv();
  env["MELKO"] = MELKO_BINARY;
  env["OUT"] = out.path();
  const auto run = testing::RunProcess({"dbus-run-session", "--", "bash", "-c", R"(
"$MELKO" --verbose mpris 2>"$OUT/mpris.err" &
bridge=$!
sleep 6.5
"$MELKO" status >"$OUT/status.out"
echo "$?" >"$OUT/status.rc"
kill -TERM $bridge
wait $bridge
)"},
                                       env);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::string log = Read(out.path() + "/mpris.err");
  int polls = 0;
  for (const auto& r : account.ApiRequests()) polls += r.method == "GET" && r.path == "/v1/me/player" ? 1 : 0;
  EXPECT_EQ(polls, 1) << log;
  // The bar's `status` asked nothing either: it printed nothing, quietly as on any failure.
  EXPECT_EQ(Read(out.path() + "/status.rc"), "0\n");
  EXPECT_EQ(Read(out.path() + "/status.out"), "");
  EXPECT_NE(log.find("try again in 25 s"), std::string::npos) << log;
}

TEST(MprisBridge, APlayingEpisodeIsTheTrackWithItsShowAsTheArtist) {
  REQUIRE_BUS_TOOLS();
  EmulatedAccount account;
  emulator::WorldSetup world = PlayingAlbum();
  world.playback->context_uri.clear();
  world.playback->uris = {"spotify:episode:512ojhOuo1ktJprKbVcKyQ"};
  ASSERT_TRUE(account.emu().Apply(world).ok());
  TempDir out;
  // The first answer of a busy machine may come after the name is taken: wait for metadata.
  auto s = RunSession(account, out, R"(
for _ in $(seq 100); do playerctl -p melko metadata title >/dev/null 2>&1 && break; sleep 0.1; done
step episode playerctl -p melko metadata --format '{{title}}|{{artist}}|{{mpris:length}}|{{xesam:url}}|{{mpris:trackid}}'
step art playerctl -p melko metadata mpris:artUrl
)");
  ASSERT_EQ(s.exit_code, 0) << Read(s.dir + "/mpris.err");
  EXPECT_EQ(s.rc["episode"], "0") << Read(s.dir + "/episode.out");
  EXPECT_EQ(Read(s.dir + "/episode.out"),
            "Episode 512ojh|A show|1800000000|https://open.spotify.com/episode/512ojhOuo1ktJprKbVcKyQ|"
            "'/org/melko/episode/512ojhOuo1ktJprKbVcKyQ'\n");
  // The emulator serves its images itself.
  EXPECT_EQ(Read(s.dir + "/art.out").rfind(account.emu().BaseUrl() + "/image/", 0), 0u) << Read(s.dir + "/art.out");
}

TEST(MprisBridge, NoSessionBusIsAClearErrorWithStatusOne) {
  EmulatedAccount account;
  auto env = account.MelkoEnv();
  env.erase("DBUS_SESSION_BUS_ADDRESS");
  env["XDG_RUNTIME_DIR"] = account.home().root();  // no bus socket in it
  const auto run = testing::RunProcess({MELKO_BINARY, "mpris"}, env);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find("Error: no session bus"), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(account.ApiRequests().empty());
}

// A melko without its helper (copied away from the build tree) says where it looked.
TEST(MprisBridge, AMissingHelperIsAClearErrorWithStatusOne) {
  const auto candidates = mpris::HelperCandidates();
  if (::access(candidates.back().c_str(), X_OK) == 0) GTEST_SKIP() << "an installed helper is at " << candidates.back();
  EmulatedAccount account;
  const std::string lone = account.home().root() + "/melko";
  std::filesystem::copy_file(MELKO_BINARY, lone);
  std::filesystem::permissions(lone, std::filesystem::perms::owner_all);
  const auto run = testing::RunProcess({lone, "mpris"}, account.MelkoEnv());
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(
      run.err.find("Error: the MPRIS bridge is not installed (looked for " + account.home().root() + "/melko-mpris"),
      std::string::npos)
      << run.err;
  EXPECT_TRUE(account.ApiRequests().empty());
}

TEST(MprisBridge, ASecondBridgeOnTheSameBusSaysTheNameIsTaken) {
  REQUIRE_BUS_TOOLS();
  EmulatedAccount account;
  ASSERT_TRUE(account.emu().Apply(PlayingAlbum()).ok());
  TempDir out;
  auto s = RunSession(account, out, R"(
step second "$MELKO" mpris
)");
  ASSERT_EQ(s.exit_code, 0);
  EXPECT_EQ(s.rc["second"], "1");
  EXPECT_NE(Read(s.dir + "/second.out").find("Error: another player already owns org.mpris.MediaPlayer2.melko"),
            std::string::npos)
      << Read(s.dir + "/second.out");
  EXPECT_EQ(s.rc["mpris"], "0");  // SIGTERM ends the first one cleanly
}

TEST(MprisBridge, TheHelperIsLookedForBesideTheExecutableThenInLibexec) {
  const auto candidates = mpris::HelperCandidates();
  ASSERT_EQ(candidates.size(), 3U);
  EXPECT_EQ(candidates.front().substr(candidates.front().rfind('/')), "/melko-mpris");
  EXPECT_NE(candidates.back().find("/libexec/melko/melko-mpris"), std::string::npos) << candidates.back();
}

}  // namespace
}  // namespace melko::mpris_test

namespace melko::mpris_test {
namespace {

// The bridge's libraries are loaded by `melko mpris` only: a status bar's `melko status`
// (here a cache hit) and `nowplaying --format` start without them, and, where melko links its
// C++ runtime statically, without the shared libstdc++ too.
TEST(MprisBridge, OtherCommandsDoNotLoadTheBusLibraries) {
  EmulatedAccount account;
  ASSERT_TRUE(account.emu().Apply(PlayingAlbum()).ok());
  ASSERT_EQ(account.RunMelko({"status"}).exit_code, 0);
  for (const auto& args : testing::QuickCommands()) {
    const auto run = testing::RunTracingLibraries(args, account.MelkoEnv());
    EXPECT_EQ(run.exit_code, 0) << args.back();
    EXPECT_NE(run.err.find("libc.so"), std::string::npos) << "the loader's trace is there";
    EXPECT_EQ(run.err.find("libsdbus"), std::string::npos) << args.back();
    EXPECT_EQ(run.err.find("libsystemd"), std::string::npos) << args.back();
    EXPECT_EQ(run.err.find("melko-mpris"), std::string::npos) << args.back();
#ifdef MELKO_STATIC_RUNTIME
    EXPECT_EQ(run.err.find("libstdc++"), std::string::npos) << args.back();
#endif
  }
}

}  // namespace
}  // namespace melko::mpris_test
