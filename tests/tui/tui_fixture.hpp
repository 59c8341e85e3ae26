// Shared by the interface's tests: a signed-in account on the emulator, a model built for it without a
// terminal, and helpers that drive the model with messages and read back what it shows.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/emulated_account.hpp"
#include "term/term.hpp"
#include "tui/main_item.hpp"
#include "tui/model.hpp"

namespace melko::tui_testing {

// What the test clipboard was given.
class FakeClipboard {
 public:
  tui::ClipboardWriter Writer() {
    return [this](const std::string& text) -> Status {
      std::lock_guard lock(mu_);
      texts_.push_back(text);
      return fail_ ? Status(Error("no clipboard")) : Status();
    };
  }
  std::vector<std::string> Texts() const {
    std::lock_guard lock(mu_);
    return texts_;
  }
  void Fail() { fail_ = true; }

 private:
  mutable std::mutex mu_;
  std::vector<std::string> texts_;
  bool fail_ = false;
};

// An emulated account and the models built on it. The runtime of every model is shut down before the
// account goes, so no task outlives the Commands object.
class TuiAccount {
 public:
  explicit TuiAccount(emulator::Profile profile = emulator::Profile::Business);
  ~TuiAccount();

  emulator::Emulator& emu() { return account_.emu(); }
  testing::EmulatedAccount& account() { return account_; }
  commands::Commands& commands() { return account_.commands(); }
  gctx::Context& ctx() { return account_.ctx(); }
  FakeClipboard& clipboard() { return clipboard_; }

  // InitMain for `mode` with the poller off (its requests would mix into the request log) and the fake
  // clipboard; fails the test when InitMain fails. The model has had a 100 x 30 window-size message.
  tui::MainModel Model(const std::string& mode = "main", int width = 100, int height = 30);

  // "METHOD /path?query" of each Web API request since the last ClearRequests, without "/v1".
  std::vector<std::string> Calls();
  void ClearRequests() { emu().ClearRequests(); }

 private:
  testing::EmulatedAccount account_;
  FakeClipboard clipboard_;
  std::vector<std::shared_ptr<tui::Runtime>> runtimes_;
};

// A one-device world: one active device with volume 50.
emulator::WorldSetup OneDevice();

// Hands `msg` to the model and keeps the next model; returns the command.
term::Cmd Send(tui::MainModel& model, const term::Msg& msg);
// Sends the key of that name ("enter", "ctrl+c", "a", " "), then lets what it started finish (Settle).
term::Cmd Press(tui::MainModel& model, const std::string& key);
// Sends each character of `text` as a key.
void TypeText(tui::MainModel& model, const std::string& text);
// Waits for the model's background tasks, then sends a message so that what they handed back is taken;
// a few rounds, since that may start further tasks.
void Settle(tui::MainModel& model);
// The model's mode by name.
std::string ModeOf(const tui::MainModel& model);

// The rows' names, in order.
std::vector<std::string> Names(const tui::MainModel& model);
// The selected row's name, or "" when there is none.
std::string SelectedName(const tui::MainModel& model);
// The screen as plain text at 100 x 30.
std::string Screen(const tui::MainModel& model, int width = 100, int height = 30);

// True when `cmd` is, or contains, the quit command.
bool IsQuit(const term::Cmd& cmd);

}  // namespace melko::tui_testing
