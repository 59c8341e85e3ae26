// The follow mode: a line at start and one per change, one request per lifetime however
// many followers run, the last line kept with back-off while Spotify fails, and a quiet end
// when the reader goes away.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "commands/now_state.hpp"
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

// A clock that the follower's waits move on.
class StepClock final : public Clock {
 public:
  WallTime Now() const override {
    std::lock_guard lock(mu_);
    return now_;
  }
  void Advance(std::chrono::milliseconds d) {
    std::lock_guard lock(mu_);
    now_ = now_.Plus(d);
  }

 private:
  mutable std::mutex mu_;
  WallTime now_ = WallTime::FromSystem(std::chrono::system_clock::now());
};

TEST(Follow, KeepsTheLastLineAndBacksOffWhileSpotifyFails) {
  EmulatedAccount account;
  ASSERT_TRUE(account.emu().Apply(Playing(true)).ok());
  auto settings = account.commands().settings();
  auto clock = std::make_shared<StepClock>();
  settings.clock = clock;
  std::ostringstream out;
  commands::Commands commands(account.ctx(), out, account.commands().fatal(), settings);

  // The first ask succeeds; the next five fail.
  std::vector<std::int64_t> waits;
  const commands::FollowHooks hooks{
      .wait =
          [&](std::chrono::milliseconds d) {
            waits.push_back(d.count());
            clock->Advance(d);
            if (waits.size() == 1) {
              emulator::Fault failure = emulator::Fault::ServerError(503);
              account.emu().AddFault("GET", "/v1/me/player", failure, 5);
            }
            return waits.size() < 8;
          },
      .moves_with_progress = false,
  };
  ASSERT_TRUE(commands.Follow(account.ctx(), commands::NowLine, hooks).ok());

  // One line: the song, kept through the failures (which print nothing).
  EXPECT_EQ(out.str(), SongLine(PlayedTrack()) + "\n");
  // Fresh for 5 s, then 5, 10, 20, 40 and 60 s apart while failing, then fine again.
  const std::vector<std::int64_t> want = {5001, 5000, 10000, 20000, 40000, 60000, 5001, 5001};
  EXPECT_EQ(waits, want);
  EXPECT_EQ(account.emu().PendingFaults(), 0);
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
