/*
 * Runs whole programs against a terminal made of pipes and checks which messages reach the model
 * and what gets drawn. In the tests that type keys, the program runs on its own thread: the test
 * writes bytes or a new size, waits until a drawn screen shows the effect, then ends the program
 * and joins the thread. Only after that does it read the model, whose log holds the messages in
 * order of arrival. A mutex guards what both threads use in the terminal, namely its size, screens
 * and counters. Runs that are expected to fail by themselves are called directly on the test's
 * thread.
 */
#include "term/program.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace melko::term {
namespace {

// A terminal made of pipes: the test writes key bytes and size changes, and reads what was drawn.
class FakeTerminal : public Terminal {
 public:
  FakeTerminal() {
    EXPECT_EQ(pipe2(input_, O_CLOEXEC), 0);
    // Non-blocking, because DrainResize reads until the pipe is empty and would otherwise hang on
    // the last read.
    EXPECT_EQ(pipe2(resize_, O_CLOEXEC | O_NONBLOCK), 0);
  }
  ~FakeTerminal() override {
    // Descriptors still at -1, or set back to it by CloseInput, are skipped so that none is closed
    // twice.
    for (int fd : {input_[0], input_[1], resize_[0], resize_[1]})
      if (fd >= 0) close(fd);
  }

  Status Open() override {
    std::lock_guard lock(mu_);
    if (!open_error_.empty()) return Error(open_error_);
    // Counted only after the error check, so opens() tells how many times the terminal was really
    // opened.
    ++opens_;
    return {};
  }
  void Close() override {
    std::lock_guard lock(mu_);
    ++closes_;
  }
  int InputFd() const override { return input_[0]; }
  int ResizeFd() const override { return resize_[0]; }
  void DrainResize() override {
    char buffer[16];
    while (read(resize_[0], buffer, sizeof buffer) > 0) {
    }
  }
  Size GetSize() override {
    std::lock_guard lock(mu_);
    return size_;
  }
  // Called by the running program; it stores the screen as text and wakes a test that waits in
  // WaitForScreen.
  void Draw(const Grid& grid) override {
    std::lock_guard lock(mu_);
    screens_.push_back(grid.PlainText());
    last_size_ = Size{grid.width(), grid.height()};
    changed_.notify_all();
  }

  // What the test does.
  void Type(const std::string& bytes) {
    ASSERT_EQ(write(input_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Closing the only write end makes the program's next read report end of input.
  void CloseInput() {
    close(input_[1]);
    input_[1] = -1;
  }
  void Resize(Size size) {
    {
      // The new size is stored before the byte is written, so a program woken by the byte already
      // finds it in GetSize().
      std::lock_guard lock(mu_);
      size_ = size;
    }
    const char byte = 1;
    ASSERT_EQ(write(resize_[1], &byte, 1), 1);
  }
  // To be called before the program runs, as it sets the message without taking the mutex.
  void FailOpen(std::string message) { open_error_ = std::move(message); }

  // Waits (without a deadline that a slow machine could miss) until a drawn screen satisfies `pred`.
  bool WaitForScreen(const std::function<bool(const std::string&)>& pred) {
    // Gives up after 30 seconds and returns false, so a screen that never comes fails the test
    // instead of hanging it. Only the latest screen is tested, so the condition should be one that
    // stays true once reached. It runs with the mutex held and must not call this object's locking
    // methods, such as draws().
    std::unique_lock lock(mu_);
    return changed_.wait_for(lock, std::chrono::seconds(30),
                             [&] { return !screens_.empty() && pred(screens_.back()); });
  }
  int draws() {
    std::lock_guard lock(mu_);
    return static_cast<int>(screens_.size());
  }
  std::string last_screen() {
    std::lock_guard lock(mu_);
    return screens_.empty() ? "" : screens_.back();
  }
  Size last_size() {
    std::lock_guard lock(mu_);
    return last_size_;
  }
  int opens() {
    std::lock_guard lock(mu_);
    return opens_;
  }
  int closes() {
    std::lock_guard lock(mu_);
    return closes_;
  }

 private:
  int input_[2] = {-1, -1};
  int resize_[2] = {-1, -1};
  std::mutex mu_;
  std::condition_variable changed_;
  Size size_{80, 24};
  Size last_size_;
  std::vector<std::string> screens_;
  std::string open_error_;
  int opens_ = 0;
  int closes_ = 0;
};

struct Note {
  std::string text;
};
struct Noop {};
struct Boom {};

// Records every message; a few keys and notes ask for commands.
class Recorder {
 public:
  Cmd Init() {
    // Runs as a command, so its note comes back through Update like any other message.
    return Cmd([] { return std::optional<Msg>(Note{"from init"}); });
  }

  Cmd Update(const Msg& msg) {
    if (const auto* key = msg.As<KeyMsg>()) {
      log.push_back("key:" + key->name);
      if (key->name == "q") return Quit();
      // Asks for two commands at once: a note and a tick that carries the id 5.
      if (key->name == "b")
        return Batch(Cmd([] { return std::optional<Msg>(Note{"from batch"}); }), Tick(std::chrono::milliseconds(0), 5));
      // The delay lets a test see that the note arrives after the key that asked for it.
      if (key->name == "t") return Tick(std::chrono::milliseconds(30), [](auto) { return Msg(Note{"late"}); });
      return Cmd();
    }
    if (const auto* size = msg.As<WindowSizeMsg>()) {
      log.push_back("size:" + std::to_string(size->width) + "x" + std::to_string(size->height));
      return Cmd();
    }
    if (const auto* note = msg.As<Note>()) {
      log.push_back("note:" + note->text);
      shown += "[" + note->text + "]";  // all notes, since background ones may arrive in any order
      return Cmd();
    }
    if (const auto* tick = msg.As<TickMsg>()) {
      log.push_back("tick:" + std::to_string(tick->id));
      return Cmd();
    }
    if (msg.Is<Noop>()) {
      log.push_back("noop");
      return Cmd();
    }
    if (msg.Is<Boom>()) throw std::runtime_error("boom in update");
    return Cmd();
  }

  // Shows notes and keys only. Sizes, ticks and Noop messages are logged but leave the text as it
  // was, which the redraw test depends on.
  std::string View() const {
    std::string keys;
    for (const auto& entry : log)
      if (entry.rfind("key:", 0) == 0) keys += entry.substr(4) + " ";
    return "shown: " + shown + "\nkeys: " + keys;
  }

  std::vector<std::string> log;
  std::string shown;
};

// Looks for an exact entry, wherever it is in the log, for messages whose order is not fixed.
bool Contains(const std::vector<std::string>& log, const std::string& entry) {
  return std::find(log.begin(), log.end(), entry) != log.end();
}

// Runs the program on its own thread, the way a UI thread would.
struct Running {
  Running(Program& program, FakeTerminal& terminal)
      : thread([this, &program, &terminal] { status = program.Run(terminal); }) {}
  Status Join() {
    thread.join();
    return status;
  }
  // Declared before the thread, because members are set up in this order and the thread writes the
  // status as soon as Run returns. Join() reads it only after the thread has ended.
  Status status;
  std::thread thread;
};

TEST(TermProgram, KeysReachUpdateAndQuitEndsTheProgram) {
  FakeTerminal terminal;
  Program program{Recorder()};
  Running run(program, terminal);
  // ESC [ A is the sequence of the up arrow, so these four bytes are two key presses, "a" and
  // "up".
  terminal.Type("a\x1b[A");
  ASSERT_TRUE(terminal.WaitForScreen([](const std::string& s) { return s.find("keys: a up") != std::string::npos; }));
  terminal.Type("q");
  ASSERT_TRUE(run.Join());
  // Read only after Join(), since the program's thread may change the model until then.
  const Recorder* model = program.model<Recorder>();
  ASSERT_NE(model, nullptr);
  ASSERT_FALSE(model->log.empty());
  EXPECT_EQ(model->log.front(), "size:80x24") << "the first message is the window size";
  EXPECT_EQ(model->log.back(), "key:q");
  EXPECT_EQ(terminal.opens(), 1);
  EXPECT_EQ(terminal.closes(), 1);
  EXPECT_EQ(terminal.last_size(), (Size{80, 24}));
}

TEST(TermProgram, CommandsDeliverTheirMessages) {
  FakeTerminal terminal;
  Program program{Recorder()};
  Running run(program, terminal);
  // Each step waits for its own note on screen before the next key is typed, so the commands are
  // checked one at a time.
  ASSERT_TRUE(terminal.WaitForScreen([](const std::string& s) { return s.find("[from init]") != std::string::npos; }));
  terminal.Type("b");
  ASSERT_TRUE(terminal.WaitForScreen([](const std::string& s) { return s.find("[from batch]") != std::string::npos; }));
  terminal.Type("t");
  ASSERT_TRUE(terminal.WaitForScreen([](const std::string& s) { return s.find("[late]") != std::string::npos; }));
  program.Quit();
  ASSERT_TRUE(run.Join());
  const auto& log = program.model<Recorder>()->log;
  EXPECT_TRUE(Contains(log, "note:from init"));
  EXPECT_TRUE(Contains(log, "tick:5"));
  // The late tick was set after "t" and arrives after it.
  const auto t = std::find(log.begin(), log.end(), "key:t");
  const auto late = std::find(log.begin(), log.end(), "note:late");
  EXPECT_LT(t, late);
}

TEST(TermProgram, SendFromAnotherThread) {
  FakeTerminal terminal;
  Program program{Recorder()};
  // Nothing is running yet, so the message has to be held until Run starts and then delivered.
  program.Send(Note{"before run"});
  Running run(program, terminal);
  std::thread sender([&program] { program.Send(Note{"from a thread"}); });
  sender.join();
  ASSERT_TRUE(
      terminal.WaitForScreen([](const std::string& s) { return s.find("[from a thread]") != std::string::npos; }));
  std::thread quitter([&program] { program.Quit(); });
  quitter.join();
  ASSERT_TRUE(run.Join());
  const auto& log = program.model<Recorder>()->log;
  EXPECT_EQ(log.front(), "size:80x24") << "the size goes ahead of what was sent before Run";
  EXPECT_TRUE(Contains(log, "note:before run"));
}

TEST(TermProgram, ResizeSendsNewSizeAndRedraws) {
  FakeTerminal terminal;
  Program program{Recorder()};
  Running run(program, terminal);
  // Any screen will do: it shows that the program has started with the old size before the new one
  // is set.
  ASSERT_TRUE(terminal.WaitForScreen([](const std::string&) { return true; }));
  terminal.Resize(Size{100, 30});
  // The key gives the test something to wait for, as a new size does not show in the view's text.
  // By the time the key is drawn, the screen must have the new size.
  terminal.Type("x");
  ASSERT_TRUE(terminal.WaitForScreen([](const std::string& s) { return s.find("keys: x") != std::string::npos; }));
  EXPECT_EQ(terminal.last_size(), (Size{100, 30}));
  terminal.Type("q");
  ASSERT_TRUE(run.Join());
  const auto& log = program.model<Recorder>()->log;
  EXPECT_TRUE(Contains(log, "size:100x30"));
}

TEST(TermProgram, LoneEscAndAltPrefix) {
  FakeTerminal terminal;
  // A short timeout keeps the wait for a lone Esc brief.
  Program program{Recorder(), ProgramOptions{std::chrono::milliseconds(20)}};
  Running run(program, terminal);
  // Both bytes are written together, so the Esc is read as the alt prefix of "x" and not as a key
  // of its own.
  terminal.Type("\x1bx");
  ASSERT_TRUE(terminal.WaitForScreen([](const std::string& s) { return s.find("keys: alt+x") != std::string::npos; }));
  terminal.Type("\x1b");
  // Nothing follows the Esc, so the timeout turns it into the Esc key.
  ASSERT_TRUE(
      terminal.WaitForScreen([](const std::string& s) { return s.find("keys: alt+x esc") != std::string::npos; }));
  terminal.Type("q");
  ASSERT_TRUE(run.Join());
}

TEST(TermProgram, RedrawsOnlyWhenTheViewChanges) {
  FakeTerminal terminal;
  Program program{Recorder()};
  Running run(program, terminal);
  // The note from Init must be on screen before the draws are counted, or its redraw would be
  // added to the count below.
  ASSERT_TRUE(terminal.WaitForScreen([](const std::string& s) { return s.find("from init") != std::string::npos; }));
  const int before = terminal.draws();
  for (int i = 0; i < 20; ++i) program.Send(Noop{});
  // Sent after the 20 Noop messages, so once it is on screen they have been handled, and the one
  // additional draw is its own.
  program.Send(Note{"mark"});
  ASSERT_TRUE(terminal.WaitForScreen([](const std::string& s) { return s.find("[mark]") != std::string::npos; }));
  EXPECT_EQ(terminal.draws(), before + 1) << "messages that leave the view alone draw nothing";
  program.Quit();
  ASSERT_TRUE(run.Join());
  const auto& log = program.model<Recorder>()->log;
  EXPECT_EQ(std::count(log.begin(), log.end(), "noop"), 20) << "every message still reaches Update";
}

TEST(TermProgram, ExceptionInUpdateEndsWithAnErrorAndClosesTheTerminal) {
  FakeTerminal terminal;
  Program program{Recorder()};
  // Queued before Run, so the program ends by itself and needs no second thread.
  program.Send(Boom{});
  const Status status = program.Run(terminal);
  ASSERT_FALSE(status);
  EXPECT_NE(status.error().message().find("boom in update"), std::string::npos);
  EXPECT_EQ(terminal.closes(), 1);
}

TEST(TermProgram, OpenFailureIsReturned) {
  FakeTerminal terminal;
  terminal.FailOpen("unknown terminal type \"nonsense\"");
  Program program{Recorder()};
  const Status status = program.Run(terminal);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().message(), "unknown terminal type \"nonsense\"");
  // Close belongs to a successful Open, so a terminal that failed to open must not be closed.
  EXPECT_EQ(terminal.closes(), 0);
  EXPECT_TRUE(program.model<Recorder>()->log.empty()) << "the model never started";
}

TEST(TermProgram, ClosedInputEndsWithAnError) {
  FakeTerminal terminal;
  Program program{Recorder()};
  // With the write end already closed, the program sees end of input as soon as it reads. It must
  // report that as an error and still close the terminal.
  terminal.CloseInput();
  const Status status = program.Run(terminal);
  ASSERT_FALSE(status);
  EXPECT_NE(status.error().message().find("input was closed"), std::string::npos);
  EXPECT_EQ(terminal.closes(), 1);
}

// A model in the value style: Update returns the next model and a command.
struct ValueModel {
  int count = 0;
  Cmd Init() { return Cmd(); }
  std::pair<ValueModel, Cmd> Update(const Msg& msg) const {
    ValueModel next = *this;
    if (const auto* key = msg.As<KeyMsg>()) {
      // Returns before the count goes up, so quitting is not counted as a key press.
      if (key->name == "ctrl+c") return {next, Quit()};
      ++next.count;
    }
    return {next, Cmd()};
  }
  std::string View() const { return "count " + std::to_string(count); }
};

TEST(TermProgram, ValueStyleModels) {
  FakeTerminal terminal;
  Program program{ValueModel()};
  Running run(program, terminal);
  terminal.Type("abc");
  // The drawn text covers the whole screen, so only its first line is compared with the view.
  ASSERT_TRUE(terminal.WaitForScreen([](const std::string& s) { return s.substr(0, s.find('\n')) == "count 3"; }));
  // Byte 3 is what a terminal sends for ctrl+c.
  terminal.Type("\x03");
  ASSERT_TRUE(run.Join());
  EXPECT_EQ(program.model<ValueModel>()->count, 3);
  // Asking for a model of another type gives null, not a wrongly typed pointer.
  EXPECT_EQ(program.model<Recorder>(), nullptr);
}

}  // namespace
}  // namespace melko::term
