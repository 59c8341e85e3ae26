// The follow mode: a line at start and one per change, one request per lifetime however
// many followers run, the last line kept with back-off while Spotify fails, a schedule that a
// clock step does not stop, a fresher shared state taken while held back, and a quiet end
// when the reader goes away.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "cache/cache.hpp"
#include "commands/now_state.hpp"
#include "commands/rate_hold.hpp"
#include "commands/status.hpp"
#include "status_fixture.hpp"

namespace melko::status_test {
namespace {

using SteadyClock = std::chrono::steady_clock;

// The built melko running in the background; its output lines are kept with the time each
// arrived.
class Background {
 public:
  Background(const std::vector<std::string>& args, const std::map<std::string, std::string>& env) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    std::vector<std::string> env_lines;
    for (const auto& [k, v] : env) env_lines.push_back(k + "=" + v);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(fds[1], STDOUT_FILENO);
      ::close(fds[0]);
      ::close(fds[1]);
      std::vector<char*> argv{const_cast<char*>(MELKO_BINARY)};
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      std::vector<char*> envp;
      for (auto& e : env_lines) envp.push_back(e.data());
      envp.push_back(nullptr);
      ::execve(MELKO_BINARY, argv.data(), envp.data());
      ::_exit(127);
    }
    ::close(fds[1]);
    reader_ = std::thread([this, fd = fds[0]] {
      std::string pending;
      char buffer[4096];
      for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        pending.append(buffer, static_cast<std::size_t>(n));
        for (auto nl = pending.find('\n'); nl != std::string::npos; nl = pending.find('\n')) {
          std::lock_guard lock(mu_);
          lines_.push_back({pending.substr(0, nl), SteadyClock::now()});
          pending.erase(0, nl + 1);
        }
      }
      ::close(fd);
    });
  }
  ~Background() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
    if (reader_.joinable()) reader_.join();
  }
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;

  struct Line {
    std::string text;
    SteadyClock::time_point at;
  };
  std::vector<Line> Lines() const {
    std::lock_guard lock(mu_);
    return lines_;
  }

 private:
  pid_t pid_ = -1;
  std::thread reader_;
  mutable std::mutex mu_;
  std::vector<Line> lines_;
};

std::vector<std::string> Texts(const std::vector<Background::Line>& lines) {
  std::vector<std::string> texts;
  for (const auto& l : lines) texts.push_back(l.text);
  return texts;
}

std::string SongLine(const emulator::CatalogueTrack& track, bool playing = true) {
  return std::string(playing ? "\u25B6 " : "\u23F8 ") + track.name + " - " + FirstArtistOf(track);
}

TEST(FollowEndToEnd, TwoFollowersPrintEachChangeWithinSixSecondsAndShareOneRequestPerFiveSeconds) {
  EmulatedAccount account;
  ASSERT_TRUE(account.emu().Apply(Playing(true)).ok());
  const auto& album = emulator::Catalogue::Standard().albums()[0];
  const auto& first = *emulator::Catalogue::Standard().FindTrack(album.track_ids.at(0));
  const auto& second = *emulator::Catalogue::Standard().FindTrack(album.track_ids.at(1));

  Background a({"nowplaying", "--follow"}, account.MelkoEnv());
  Background b({"now", "--follow", "--format", "{artist} - {title}"}, account.MelkoEnv());
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  // The start: one line each, the same state.
  EXPECT_EQ(Texts(a.Lines()), std::vector<std::string>{SongLine(first)});
  EXPECT_EQ(Texts(b.Lines()), std::vector<std::string>{FirstArtistOf(first) + " - " + first.name});

  // Another device skips: both see the new track within 6 s.
  ASSERT_TRUE(account.commands().Next(account.ctx(), 1).ok());
  const auto changed = SteadyClock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(6000));
  const auto a_lines = a.Lines();
  const auto b_lines = b.Lines();
  ASSERT_EQ(Texts(a_lines), (std::vector<std::string>{SongLine(first), SongLine(second)}));
  ASSERT_EQ(Texts(b_lines), (std::vector<std::string>{FirstArtistOf(first) + " - " + first.name,
                                                      FirstArtistOf(second) + " - " + second.name}));
  EXPECT_LE(a_lines[1].at - changed, std::chrono::seconds(6));
  EXPECT_LE(b_lines[1].at - changed, std::chrono::seconds(6));

  // Nothing changes: no line, while the state is still asked for now and then.
  std::this_thread::sleep_for(std::chrono::milliseconds(5500));
  EXPECT_EQ(a.Lines().size(), 2u);
  EXPECT_EQ(b.Lines().size(), 2u);

  // Both together asked at most once per 5 s.
  std::vector<WallTime> asked;
  for (const auto& r : account.ApiRequests()) {
    if (r.method == "GET" && r.path == "/v1/me/player") asked.push_back(r.time);
  }
  ASSERT_GE(asked.size(), 3u);  // start, and at least two refreshes in 14 s
  for (std::size_t i = 1; i < asked.size(); ++i) {
    const auto gap = asked[i].ToSystem() - asked[i - 1].ToSystem();
    EXPECT_GE(gap, std::chrono::milliseconds(4900)) << "request " << i;
  }
}

TEST(FollowEndToEnd, AClosedOutputEndsTheFollowerWithStatusZero) {
  EmulatedAccount account;
  ASSERT_TRUE(account.emu().Apply(Playing(true)).ok());
  auto env = account.MelkoEnv();
  env["MELKO"] = MELKO_BINARY;
  for (const char* command : {"\"$MELKO\" nowplaying --follow", "\"$MELKO\" status --follow --format waybar"}) {
    SCOPED_TRACE(command);
    // head leaves after one line; the follower must then stop by itself, well before timeout.
    const std::string script = std::string("timeout 20 ") + command + " | head -n 1 >/dev/null; echo ${PIPESTATUS[0]}";
    const auto started = SteadyClock::now();
    const auto run = testing::RunProcess({"bash", "-c", script}, env);
    EXPECT_EQ(run.out, "0\n") << run.err;
    EXPECT_LT(SteadyClock::now() - started, std::chrono::seconds(10));
  }
}

// The clocks a follower runs on: the wall clock (what the progress and the cache's expiry
// read) and the monotonic one (what its waits are measured on). Each wait moves both; a step
// of the wall clock moves only that one, as a user's `date -s` or an NTP step does.
class StepClock final : public Clock, public commands::MonotonicClock {
 public:
  WallTime Now() const override {
    std::lock_guard lock(mu_);
    return now_;
  }
  void Advance(std::chrono::milliseconds d) {
    std::lock_guard lock(mu_);
    now_ = now_.Plus(d);
    steady_ += d;
  }
  void StepWall(std::chrono::milliseconds d) {
    std::lock_guard lock(mu_);
    now_ = now_.Plus(d);
  }
  SteadyClock::time_point Steady() const override {
    std::lock_guard lock(mu_);
    return steady_;
  }
  // Milliseconds of monotonic time since the start.
  std::int64_t Elapsed() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Steady() - start_).count();
  }

 private:
  mutable std::mutex mu_;
  WallTime now_ = WallTime::FromSystem(std::chrono::system_clock::now());
  const SteadyClock::time_point start_ = SteadyClock::now();
  SteadyClock::time_point steady_ = start_;
};

// One catalogue track playing, without a context.
emulator::WorldSetup PlayingTrackAt(std::size_t index) {
  auto s = Playing(true, false);
  s.playback->uris = {"spotify:track:" + CatalogueTrackAt(index).id};
  return s;
}

// A Commands of its own (another process, as far as the follower knows) on the account's
// home, running on `clock`.
std::unique_ptr<commands::Commands> OnClock(EmulatedAccount& account, std::ostream& out,
                                            const std::shared_ptr<StepClock>& clock) {
  auto settings = account.commands().settings();
  settings.clock = clock;
  return std::make_unique<commands::Commands>(account.ctx(), out, account.commands().fatal(), settings);
}

TEST(Follow, KeepsTheLastLineAndBacksOffWhileSpotifyFails) {
  EmulatedAccount account;
  ASSERT_TRUE(account.emu().Apply(Playing(true)).ok());
  auto clock = std::make_shared<StepClock>();
  std::ostringstream out;
  auto commands = OnClock(account, out, clock);

  // The first ask succeeds; the next five fail. Each request is noted with the moment it went.
  std::vector<std::int64_t> asked_at;
  int seen = 0;
  int waits = 0;
  const commands::FollowHooks hooks{
      .wait =
          [&](std::chrono::milliseconds d) {
            if (const int n = Gets(account, "me/player"); n != seen) {
              seen = n;
              asked_at.push_back(clock->Elapsed());
            }
            clock->Advance(d);
            if (++waits == 1) account.emu().AddFault("GET", "/v1/me/player", emulator::Fault::ServerError(503), 5);
            return clock->Elapsed() < 150000;
          },
      .moves_with_progress = false,
  };
  ASSERT_TRUE(commands->Follow(account.ctx(), commands::NowLine, hooks).ok());

  // One line: the song, kept through the failures (which print nothing).
  EXPECT_EQ(out.str(), SongLine(PlayedTrack()) + "\n");
  // Fresh for 5 s, then asked again 5, 10, 20, 40 and 60 s apart while failing, then fine again.
  const std::vector<std::int64_t> want = {0, 5001, 10001, 20001, 40001, 80001, 140001, 145002};
  EXPECT_EQ(asked_at, want);
  EXPECT_EQ(account.emu().PendingFaults(), 0);
}

// A wall clock stepped back an hour: the follower still asks one lifetime after its last
// answer, by the monotonic clock, and shows the new song at once.
TEST(Follow, AClockSteppedBackDelaysNothing) {
  EmulatedAccount account;
  ASSERT_TRUE(account.emu().Apply(PlayingTrackAt(2)).ok());
  auto clock = std::make_shared<StepClock>();
  std::ostringstream out;
  auto commands = OnClock(account, out, clock);
  std::vector<std::int64_t> waits;
  std::int64_t changed_at = -1;
  const commands::FollowHooks hooks{
      .wait =
          [&](std::chrono::milliseconds d) {
            waits.push_back(d.count());
            if (waits.size() == 1) {
              clock->StepWall(-std::chrono::hours(1));
              EXPECT_TRUE(account.emu().Apply(PlayingTrackAt(3)).ok());  // another song
            }
            if (changed_at < 0 && out.str().find(SongLine(CatalogueTrackAt(3))) != std::string::npos) {
              changed_at = clock->Elapsed();
            }
            clock->Advance(d);
            return clock->Elapsed() < 20000;
          },
      .moves_with_progress = false,
  };
  ASSERT_TRUE(commands->Follow(account.ctx(), commands::NowLine, hooks).ok());
  EXPECT_EQ(out.str(), SongLine(CatalogueTrackAt(2)) + "\n" + SongLine(CatalogueTrackAt(3)) + "\n");
  EXPECT_GE(changed_at, 0) << "the new song was never shown";
  EXPECT_LE(changed_at, 5001);
  for (const auto w : waits) EXPECT_LE(w, 5001);
  // One request per lifetime, as before the step.
  EXPECT_EQ(Gets(account, "me/player"), 4);
}

// Spotify asks this follower to wait a day; `melko mpris` (another melko) puts a fresher state
// in the shared cache meanwhile: the follower shows it within one lifetime, and asks nothing.
TEST(Follow, TakesAFresherStateFromTheSharedCacheWhileHeldBack) {
  EmulatedAccount account;
  ASSERT_TRUE(account.emu().Apply(PlayingTrackAt(2)).ok());
  auto clock = std::make_shared<StepClock>();
  std::ostringstream out;
  auto commands = OnClock(account, out, clock);
  std::vector<std::int64_t> waits;
  std::int64_t put_at = -1;
  std::int64_t shown_at = -1;
  const commands::FollowHooks hooks{
      .wait =
          [&](std::chrono::milliseconds d) {
            waits.push_back(d.count());
            if (waits.size() == 1) {
              account.emu().AddFault("GET", "/v1/me/player", emulator::Fault::RateLimited(86400), 1);
            }
            if (waits.size() == 3) {
              // The other melko's answer, written where every melko reads the shared state.
              EXPECT_TRUE(account.emu().Apply(PlayingTrackAt(3)).ok());
              testing::TempDir elsewhere;
              auto settings = account.commands().settings();
              settings.tmp_dir = elsewhere.path();
              std::ostringstream json;
              commands::Commands other(account.ctx(), json, account.commands().fatal(), settings);
              EXPECT_TRUE(other.Status(account.ctx()).ok());
              (void)cache::DefaultCache(account.home().TmpDir(), {.clock = clock})
                  .Put(commands::kStateKey, json.str().substr(0, json.str().size() - 1), commands::kStatusLifetime);
              put_at = clock->Elapsed();
            }
            if (shown_at < 0 && out.str().find(SongLine(CatalogueTrackAt(3))) != std::string::npos) {
              shown_at = clock->Elapsed();
            }
            clock->Advance(d);
            return clock->Elapsed() < 60000;
          },
      .moves_with_progress = false,
  };
  const int before = Gets(account, "me/player");
  ASSERT_TRUE(commands->Follow(account.ctx(), commands::NowLine, hooks).ok());
  ASSERT_GE(put_at, 0);
  EXPECT_GE(shown_at, put_at) << out.str();
  EXPECT_LE(shown_at - put_at, 1000) << out.str();
  // The follower's own asks: the first answer and the one told to wait a day; the other
  // melko's one request is the third.
  EXPECT_EQ(Gets(account, "me/player") - before, 3);
  for (const auto w : waits) EXPECT_LE(w, 5001);
}

TEST(Follow, NothingPlayingPrintsTheEmptyFormOnce) {
  EmulatedAccount account;  // no device
  std::ostringstream out;
  auto settings = account.commands().settings();
  auto clock = std::make_shared<StepClock>();
  settings.clock = clock;
  commands::Commands commands(account.ctx(), out, account.commands().fatal(), settings);
  int waits = 0;
  const commands::FollowHooks hooks{.wait = [&](std::chrono::milliseconds d) {
    clock->Advance(d);
    return ++waits < 4;
  }};
  ASSERT_TRUE(commands.Follow(account.ctx(), commands::NowLine, hooks).ok());
  EXPECT_EQ(out.str(), "\n");
  EXPECT_EQ(Gets(account, "me/player"), 4);
}

}  // namespace
}  // namespace melko::status_test
