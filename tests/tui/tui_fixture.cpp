/*
 * Builds interface models on an emulated account and drives them with messages, with no terminal
 * involved. A model gets its window size first and is then settled: background tasks are waited
 * for and a message makes the model take their results. Key presses and typed text settle the same
 * way, while a bare Send does not, so rows read right after it may be out of date. The account
 * keeps a share of each model's runtime to stop it at the end.
 */
#include "tui/tui_fixture.hpp"

#include "tui/runtime.hpp"

namespace melko::tui_testing {

TuiAccount::TuiAccount(emulator::Profile profile) : account_(emulator::Options{.profile = profile}) {
  // Signed in up front, so that the sign-in's own request never shows in a test's request log.
  account_.commands().Client();
  account_.emu().ClearRequests();
}

// The body runs before the members are destroyed, so the account is still there while the runtimes
// stop.
TuiAccount::~TuiAccount() {
  for (const auto& runtime : runtimes_) runtime->Shutdown();
}

tui::MainModel TuiAccount::Model(const std::string& mode, int width, int height) {
  auto model = tui::InitMain(ctx(), commands(), mode,
                             tui::InitOptions{.clipboard = clipboard_.Writer(), .poll_playback = false});
  EXPECT_TRUE(model.ok()) << (model.ok() ? "" : model.error().message());
  // The expectation above records the failure but does not leave the function, so an empty model
  // is returned instead of reading the missing one.
  if (!model.ok()) return tui::MainModel{};
  runtimes_.push_back(model->runtime);
  Send(*model, term::WindowSizeMsg{width, height});
  // The first rows come from the background, as every later list does.
  Settle(*model);
  return std::move(*model);
}

std::vector<std::string> TuiAccount::Calls() {
  std::vector<std::string> calls;
  // Cutting three characters drops "/v1": path "/v1/me/tracks" with query "limit=50" becomes "GET
  // /me/tracks?limit=50".
  for (const auto& r : account_.ApiRequests())
    calls.push_back(r.method + " " + r.path.substr(3) + (r.raw_query.empty() ? "" : "?" + r.raw_query));
  return calls;
}

emulator::WorldSetup OneDevice() {
  emulator::WorldSetup s;
  emulator::DeviceSetup d;
  d.id = "d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0";
  d.name = "Kitchen";
  d.is_active = true;
  d.volume_percent = 50;
  s.devices = std::vector<emulator::DeviceSetup>{d};
  return s;
}

term::Cmd Send(tui::MainModel& model, const term::Msg& msg) { return model.Update(msg); }

term::Cmd Press(tui::MainModel& model, const std::string& key) {
  term::Cmd cmd = Send(model, term::Key(key));
  Settle(model);
  return cmd;
}

void TypeText(tui::MainModel& model, const std::string& text) {
  // Each byte becomes one key, so the text should be ASCII.
  for (const char c : text) Send(model, term::Key(std::string(1, c)));
  Settle(model);
}

void Settle(tui::MainModel& model) {
  // What a task hands back may start the next one (a further page): a few rounds until all is quiet.
  for (int round = 0; round < 10; ++round) {
    // Waiting comes first, so that the message finds the results ready to take.
    model.runtime->WaitForTasks();
    Send(model, tui::RowsWaiting{});
  }
}

std::string ModeOf(const tui::MainModel& model) { return std::string(tui::ModeName(model.mode)); }

std::vector<std::string> Names(const tui::MainModel& model) {
  std::vector<std::string> names;
  for (const term::Item& item : model.list.Items()) names.push_back(item.Title());
  return names;
}

std::string SelectedName(const tui::MainModel& model) {
  const term::Item* item = model.list.SelectedItem();
  return item == nullptr ? "" : item->Title();
}

std::string Screen(const tui::MainModel& model, int width, int height) {
  return term::Grid::Parse(model.View(), width, height).PlainText();
}

// Batches may be nested, so their children are searched in turn. The command is only inspected,
// never run.
bool IsQuit(const term::Cmd& cmd) {
  if (cmd.kind() == term::Cmd::Kind::kQuit) return true;
  if (cmd.kind() != term::Cmd::Kind::kBatch) return false;
  for (const term::Cmd& child : cmd.children())
    if (IsQuit(child)) return true;
  return false;
}

}  // namespace melko::tui_testing
