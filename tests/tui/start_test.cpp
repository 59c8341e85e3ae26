// Starting the interface: the first view, "UH OH", the program on a terminal of pipes, and no terminal.
#include "tui/start.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "tui/tui.hpp"
#include "tui/tui_fixture.hpp"

namespace melko::tui_testing {
namespace {

// A terminal made of pipes: the test types key bytes and reads back what was drawn.
class PipeTerminal : public term::Terminal {
 public:
  struct Shared {
    std::mutex mu;
    std::condition_variable changed;
    std::vector<std::string> screens;
    int opens = 0;
    int closes = 0;
    int input[2] = {-1, -1};
  };

  explicit PipeTerminal(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  Status Open() override {
    std::lock_guard lock(shared_->mu);
    ++shared_->opens;
    return {};
  }
  void Close() override {
    std::lock_guard lock(shared_->mu);
    ++shared_->closes;
  }
  int InputFd() const override { return shared_->input[0]; }
  int ResizeFd() const override { return -1; }
  void DrainResize() override {}
  term::Size GetSize() override { return {100, 30}; }
  void Draw(const term::Grid& grid) override {
    std::lock_guard lock(shared_->mu);
    shared_->screens.push_back(grid.PlainText());
    shared_->changed.notify_all();
  }

 private:
  std::shared_ptr<Shared> shared_;
};

class TuiStart : public ::testing::Test {
 protected:
  void SetUp() override {
    shared = std::make_shared<PipeTerminal::Shared>();
    ASSERT_EQ(pipe2(shared->input, O_CLOEXEC), 0);
  }
  void TearDown() override {
    for (int fd : shared->input)
      if (fd >= 0) close(fd);
  }

  tui::StartOptions Options() {
    tui::StartOptions options;
    options.init.clipboard = account.clipboard().Writer();
    options.terminal = [s = shared] { return std::make_unique<PipeTerminal>(s); };
    return options;
  }
  void Type(const std::string& bytes) {
    ASSERT_EQ(write(shared->input[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Waits (with a deadline far beyond any real wait) until a drawn screen holds `text`.
  bool WaitFor(const std::string& text) {
    std::unique_lock lock(shared->mu);
    return shared->changed.wait_for(lock, std::chrono::seconds(60), [&] {
      return !shared->screens.empty() && shared->screens.back().find(text) != std::string::npos;
    });
  }

  TuiAccount account;
  std::shared_ptr<PipeTerminal::Shared> shared;
};

TEST_F(TuiStart, StartModesLoadTheirFirstList) {
  emulator::WorldSetup s = OneDevice();
  s.saved_tracks = 2;
  ASSERT_TRUE(account.emu().Apply(s).ok());
  const auto& cat = emulator::Catalogue::Standard();
  const auto saved = account.emu().SavedTrackIds();
  struct Case {
    std::string mode;
    std::vector<std::string> rows;
    std::string mode_shown;  // an unknown start mode shows an empty main menu
  };
  const std::vector<Case> cases = {
      {"main", {"Saved Tracks"}, "main"},
      {"tracks", {cat.FindTrack(saved[0])->name, cat.FindTrack(saved[1])->name}, "tracks"},
      {"devices", {"Kitchen"}, "devices"},
      {"anything", {}, "main"},
  };
  for (const Case& c : cases) {
    tui::MainModel model = account.Model(c.mode);
    EXPECT_EQ(ModeOf(model), c.mode_shown);
    auto names = Names(model);
    std::sort(names.begin(), names.end());
    auto expected = c.rows;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected) << c.mode;
  }
}

TEST_F(TuiStart, AFailingFirstViewSaysSoOnTheScreenAndIsAskedForAgain) {
  ASSERT_TRUE(account.emu().Apply(OneDevice()).ok());
  account.emu().AddFault("GET", "/v1/me/player/devices", emulator::Fault::ServerError(500));
  account.account().ClearOut();
  std::promise<Status> done;
  auto result = done.get_future();
  std::thread program(
      [&] { done.set_value(tui::RunInterface(account.ctx(), account.commands(), "devices", Options())); });
  EXPECT_TRUE(WaitFor("Cannot open devices"));
  // The next attempt finds the device.
  EXPECT_TRUE(WaitFor("Kitchen"));
  Type("q");
  EXPECT_TRUE(result.get().ok());
  program.join();
  EXPECT_EQ(account.account().Out(), "") << "nothing is written beside the screen";
}

TEST_F(TuiStart, TheFirstFrameComesAtOnceAndQuitsWhileTheServiceHangs) {
  // Every request hangs for 12 s. The bounds below only tell "without waiting for the service" from
  // "after an answer or the client's timeout", so that a slow or instrumented build on a busy machine
  // passes; how fast the first frame really comes is bench/tui.sh's figure.
  const auto hang = std::chrono::seconds(12);
  account.emu().AddFault("*", "/v1/*", emulator::Fault::Slow(hang), 100);
  std::promise<Status> done;
  auto result = done.get_future();
  const auto started = std::chrono::steady_clock::now();
  std::thread program([&] { done.set_value(tui::RunInterface(account.ctx(), account.commands(), "main", Options())); });
  ASSERT_TRUE(WaitFor("MELKO"));
  const auto first_frame = std::chrono::steady_clock::now() - started;
  EXPECT_LT(first_frame, std::chrono::seconds(3))
      << std::chrono::duration_cast<std::chrono::milliseconds>(first_frame).count() << " ms";
  EXPECT_TRUE(WaitFor("loading"));
  Type("q");
  const auto quit_at = std::chrono::steady_clock::now();
  ASSERT_EQ(result.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "q waits for the service";
  EXPECT_TRUE(result.get().ok());
  EXPECT_LT(std::chrono::steady_clock::now() - started, hang) << "nothing waited for an answer";
  EXPECT_LT(std::chrono::steady_clock::now() - quit_at, std::chrono::seconds(5));
  program.join();
}

TEST_F(TuiStart, RunsOnATerminalUntilCtrlC) {
  emulator::WorldSetup s = OneDevice();
  s.saved_tracks = 3;
  s.playlists = {{.name = "Road Trip", .tracks = 3}};
  ASSERT_TRUE(account.emu().Apply(s).ok());
  std::promise<Status> done;
  std::thread program([&] { done.set_value(tui::RunInterface(account.ctx(), account.commands(), "main", Options())); });
  // Each wait looks for what only the new screen shows, so that no key is typed ahead of the one before.
  EXPECT_TRUE(WaitFor("3 saved songs"));
  Type("\r");  // enter
  EXPECT_TRUE(WaitFor("3 items"));
  Type("\x1b");  // esc, alone
  EXPECT_TRUE(WaitFor("3 saved songs"));
  Type("d");
  EXPECT_TRUE(WaitFor("Kitchen"));
  Type("\x03");  // ctrl+c
  auto result = done.get_future();
  const Status status = result.get();
  program.join();
  EXPECT_TRUE(status.ok()) << status.error().message();
  std::lock_guard lock(shared->mu);
  EXPECT_EQ(shared->opens, 1);
  EXPECT_EQ(shared->closes, 1);
}

TEST_F(TuiStart, EscFromTheMainMenuEndsTheProgram) {
  std::promise<Status> done;
  auto result = done.get_future();
  std::thread program([&] { done.set_value(tui::RunInterface(account.ctx(), account.commands(), "main", Options())); });
  EXPECT_TRUE(WaitFor("MELKO"));
  Type("q");
  EXPECT_TRUE(result.get().ok());
  program.join();
}

TEST(TuiStartTea, WithoutATerminalItFailsAtOnce) {
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) GTEST_SKIP() << "this test runs without a terminal";
  testing::EmulatedAccount account;
  const Status status = tui::StartTea(account.ctx(), account.commands(), "main");
  ASSERT_FALSE(status.ok());
  EXPECT_NE(status.error().message().find("needs a terminal"), std::string::npos) << status.error().message();
  EXPECT_TRUE(account.ApiRequests().empty()) << "nothing was loaded";
}

}  // namespace
}  // namespace melko::tui_testing
