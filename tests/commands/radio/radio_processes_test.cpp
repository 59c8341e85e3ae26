// Radio commands of several melko processes against one account: a refill from a timer
// while a new radio starts, a refill that finds another operation under way, and radios
// killed or interrupted half way.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <random>
#include <set>
#include <thread>

#include "base/files.hpp"
#include "commands/radio/radio_fixture.hpp"

namespace melko::radio_testing {
namespace {

constexpr const char* kDescription = "Automanaged radio playlist";

// Every Web API answer held back a little, so that the runs overlap and a kill lands in the
// middle of one.
void SlowAnswers(RadioAccount& a, int ms) {
  emulator::Fault slow = emulator::Fault::Slow(std::chrono::milliseconds(ms));
  a.emu().AddFault("*", "/v1/*", slow, 1000000);
}

// The built melko started without waiting; its output goes nowhere, or its standard error to
// `err_path`.
pid_t Start(RadioAccount& a, const std::vector<std::string>& args, const std::string& err_path = "/dev/null") {
  std::vector<std::string> strings;
  for (const auto& [k, v] : a.account().MelkoEnv()) strings.push_back(k + "=" + v);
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
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  EXPECT_EQ(rc, 0);
  return pid;
}

int Wait(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// Waits up to `patience` for the process to end; nullopt when it is still running.
std::optional<int> WaitFor(pid_t pid, std::chrono::milliseconds patience) {
  const auto until = std::chrono::steady_clock::now() + patience;
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return status;
    if (std::chrono::steady_clock::now() >= until) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::string RecordedId(RadioAccount& a) {
  auto text = ReadFile(a.RadioFile());
  return text.ok() ? nlohmann::json::parse(*text).value("id", "") : "";
}

std::vector<std::string> RadiosInLibrary(RadioAccount& a) {
  std::vector<std::string> radios;
  for (const auto& id : a.emu().LibraryPlaylistIds()) {
    if (a.emu().Playlist(id)->description == kDescription) radios.push_back(id);
  }
  return radios;
}

// Exactly one radio: in the library, named by radio.json, with no track twice, and a store
// that holds exactly the playlist's tracks.
void ExpectOneConsistentRadio(RadioAccount& a, const std::string& when) {
  const auto radios = RadiosInLibrary(a);
  ASSERT_EQ(radios.size(), 1u) << when;
  EXPECT_EQ(RecordedId(a), radios[0]) << when;
  const auto uris = a.emu().Playlist(radios[0])->uris;
  const std::set<std::string> distinct(uris.begin(), uris.end());
  EXPECT_EQ(distinct.size(), uris.size()) << when << ": a track added twice";
  const auto store = a.StoreIds();
  ASSERT_TRUE(store.has_value()) << when;
  const auto stored = Uris(*store);
  EXPECT_EQ(std::set<std::string>(stored.begin(), stored.end()), distinct) << when;
  EXPECT_EQ(stored.size(), store->size()) << when;
}

// One whole `melko radio`, which must succeed; how long it took in milliseconds.
int TimedRadio(RadioAccount& a) {
  const auto started = std::chrono::steady_clock::now();
  const auto run = a.account().RunMelko({"radio"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  return static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count());
}

TEST(RadioProcesses, ARefillLoopBesideNewRadiosLeavesOneRadioAndAMatchingStore) {
  RadioAccount a;
  emulator::WorldSetup s = a.Playing();
  s.saved_tracks = 30;
  ASSERT_OK(a.emu().Apply(s));
  SlowAnswers(a, 5);
  ASSERT_EQ(a.account().RunMelko({"radio"}).exit_code, 0);

  std::atomic<bool> radios_done{false};
  int refills = 0;
  std::vector<int> refill_codes;
  std::thread refill_loop([&] {
    while (!radios_done.load()) {
      refill_codes.push_back(a.account().RunMelko({"refillradio"}).exit_code);
      ++refills;
    }
  });
  std::vector<int> radio_codes;
  for (int i = 0; i < 3; ++i) radio_codes.push_back(a.account().RunMelko({"radio"}).exit_code);
  radios_done.store(true);
  refill_loop.join();

  for (int code : radio_codes) EXPECT_EQ(code, 0);
  for (int code : refill_codes) EXPECT_EQ(code, 0) << "a refill that meets a radio steps aside";
  EXPECT_GT(refills, 0);
  ExpectOneConsistentRadio(a, "after the runs");
  // Refills top the radio up towards 500 (the first batch of a refill may take one more).
  EXPECT_LE(a.emu().Playlist(RecordedId(a))->uris.size(), 501u);
}

TEST(RadioProcesses, ARefillThatFindsTheLockTakenDoesNothingAndSaysSo) {
  RadioAccount a;
  ASSERT_OK(a.emu().Apply(a.Playing()));
  ASSERT_EQ(a.account().RunMelko({"radio"}).exit_code, 0);
  ASSERT_OK(a.emu().Apply(a.Playing("spotify:playlist:" + RecordedId(a), 10)));
  const auto before = a.emu().Playlist(RecordedId(a))->uris;
  a.ClearLog();

  const int fd = open((a.account().home().MelkoDir() + "/radio.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);  // another melko's radio operation
  const auto refill = a.account().RunMelko({"refillradio"});
  close(fd);

  EXPECT_EQ(refill.exit_code, 0) << refill.err;
  EXPECT_EQ(refill.out, "");
  EXPECT_EQ(refill.err, "refillradio: another radio operation is running; the radio is left as it is\n");
  EXPECT_TRUE(a.Calls().empty()) << "not a single request";
  EXPECT_EQ(a.emu().Playlist(RecordedId(a))->uris, before);
}

TEST(RadioProcesses, RadiosKilledAtRandomMomentsLeaveOneRadioAfterTheNext) {
  RadioAccount a;
  emulator::WorldSetup s = a.Playing();
  s.saved_tracks = 30;
  ASSERT_OK(a.emu().Apply(s));
  SlowAnswers(a, 10);
  // The kills fall anywhere from before the first request to after the last, whatever this
  // build's speed: a whole run is timed first.
  const int whole_ms = TimedRadio(a);
  std::mt19937 moments(20261220);
  std::uniform_int_distribution<int> after_ms(0, whole_ms);
  int cut_short = 0;  // kills that left something to clear up
  for (int i = 0; i < 16; ++i) {
    const int at = after_ms(moments);
    const pid_t pid = Start(a, {"radio"});
    std::this_thread::sleep_for(std::chrono::milliseconds(at));
    kill(pid, SIGKILL);
    Wait(pid);
    if (RadiosInLibrary(a).size() != 1 || PathExists(a.account().home().MelkoDir() + "/radio.pending")) ++cut_short;
  }
  EXPECT_GT(cut_short, 0) << "no kill fell in the middle of a radio";
  const auto next = a.account().RunMelko({"radio"});
  EXPECT_EQ(next.exit_code, 0) << next.err;
  ExpectOneConsistentRadio(a, "after the kills and one more radio");
  EXPECT_FALSE(PathExists(a.account().home().MelkoDir() + "/radio.pending"));
}

TEST(RadioProcesses, CtrlCDuringARadioFinishesOrUndoesTheStepUnderWay) {
  RadioAccount a;
  emulator::WorldSetup s = a.Playing();
  s.saved_tracks = 30;
  ASSERT_OK(a.emu().Apply(s));
  SlowAnswers(a, 10);
  const int whole_ms = TimedRadio(a);
  std::mt19937 moments(1220);
  std::uniform_int_distribution<int> after_ms(0, whole_ms);
  int signalled = 0;
  for (int i = 0; i < 10; ++i) {
    const int at = after_ms(moments);
    const pid_t pid = Start(a, {"radio"});
    std::this_thread::sleep_for(std::chrono::milliseconds(at));
    kill(pid, SIGINT);
    const int status = Wait(pid);
    const std::string when = "interrupted after " + std::to_string(at) + " ms";
    // Either done before the signal came, or ended by it as the shell expects.
    EXPECT_TRUE((WIFEXITED(status) && WEXITSTATUS(status) == 0) || (WIFSIGNALED(status) && WTERMSIG(status) == SIGINT))
        << when << ": status " << status;
    if (WIFSIGNALED(status)) ++signalled;
    // No clean-up is left for the next run: one radio, whole or the old one.
    ExpectOneConsistentRadio(a, when);
    EXPECT_FALSE(PathExists(a.account().home().MelkoDir() + "/radio.pending")) << when;
  }
  EXPECT_GT(signalled, 0) << "no signal fell in the middle of a radio";
}

// SQLite opens the files beside the store itself: a FIFO or a folder in their place would
// hang it, or worse. Each is refused with a message that names it, at once (the bound below only
// tells a refusal from a hang: a loaded machine under a sanitizer takes seconds to start melko).
TEST(RadioProcesses, AStoreFileThatIsNotARegularFileGivesAClearErrorAtOnce) {
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
    RadioAccount a;
    ASSERT_OK(a.emu().Apply(a.Playing()));
    ASSERT_EQ(a.account().RunMelko({"radio"}).exit_code, 0);  // a store in use
    const auto before = a.emu().LibraryPlaylistIds();
    const std::string file = a.StorePath() + suffix;
    (void)unlink(file.c_str());
    ASSERT_EQ(mkfifo(file.c_str(), 0600), 0) << file;
    const std::string err_path = a.account().home().root() + "/err.txt";
    const pid_t pid = Start(a, {"radio"}, err_path);
    auto status = WaitFor(pid, std::chrono::seconds(10));
    if (!status) {
      kill(pid, SIGKILL);
      Wait(pid);
      ADD_FAILURE() << file << ": still running after 10 s";
      continue;
    }
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << file << ": status " << *status;
    const auto read = ReadFile(err_path);
    const std::string err = read.ok() ? *read : "";
    EXPECT_NE(err.find("radio.db" + std::string(suffix) + " is not a regular file"), std::string::npos) << err;
    EXPECT_EQ(a.emu().LibraryPlaylistIds(), before) << file << ": no playlist was made or removed";
  }
}

// The first signal asks the radio to stop at its next safe point; when it is stuck in a step
// that never ends, a second one ends the process at once.
TEST(RadioProcesses, ASecondSignalEndsAStuckRadioAtOnce) {
  RadioAccount a;
  ASSERT_OK(a.emu().Apply(a.Playing()));
  a.emu().AddFault("GET", "/v1/me/player/currently-playing", emulator::Fault::Slow(std::chrono::seconds(6)));
  const pid_t pid = Start(a, {"radio"});
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  kill(pid, SIGTERM);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  kill(pid, SIGTERM);
  auto status = WaitFor(pid, std::chrono::seconds(1));
  if (!status) {
    kill(pid, SIGKILL);
    Wait(pid);
    FAIL() << "still running a second after the second SIGTERM";
  }
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM) << "status " << *status;
}

}  // namespace
}  // namespace melko::radio_testing
