/*
 * Builds commands as trees of shared nodes and can play them back on the calling thread. A Make
 * function fills a node and gives it up as const, so copies of a Cmd share a node that no longer
 * changes. A null node is the empty command, and the accessors answer it with empty defaults.
 * RunNow walks a tree depth first and gathers its messages.
 */
#include "term/cmd.hpp"

namespace melko::term {

struct Cmd::Node {
  Kind kind = Kind::kNone;
  Function function;
  TickFunction tick_function;
  Duration delay{};
  std::vector<Cmd> children;
};

Cmd::Cmd(Function fn) {
  // An empty function leaves the node null, so a function command holds something callable and
  // RunNow calls it unchecked.
  if (!fn) return;
  auto node = std::make_shared<Node>();
  node->kind = Kind::kFunction;
  node->function = std::move(fn);
  node_ = std::move(node);
}

Cmd::Kind Cmd::kind() const { return node_ ? node_->kind : Kind::kNone; }

const Cmd::Function& Cmd::function() const {
  // Static because a reference is returned and must outlive the call.
  static const Function kNoFunction;
  return node_ ? node_->function : kNoFunction;
}

const Cmd::TickFunction& Cmd::tick_function() const {
  static const TickFunction kNoFunction;
  return node_ ? node_->tick_function : kNoFunction;
}

Cmd::Duration Cmd::delay() const { return node_ ? node_->delay : Duration{}; }

const std::vector<Cmd>& Cmd::children() const {
  static const std::vector<Cmd> kNoChildren;
  return node_ ? node_->children : kNoChildren;
}

Cmd Cmd::MakeQuit() {
  auto node = std::make_shared<Node>();
  node->kind = Kind::kQuit;
  return Cmd(std::shared_ptr<const Node>(std::move(node)));
}

Cmd Cmd::MakeTick(Duration delay, TickFunction fn) {
  auto node = std::make_shared<Node>();
  node->kind = Kind::kTick;
  // A negative delay counts as zero.
  node->delay = delay < Duration::zero() ? Duration::zero() : delay;
  node->tick_function = std::move(fn);
  return Cmd(std::shared_ptr<const Node>(std::move(node)));
}

Cmd Cmd::MakeBatch(std::vector<Cmd> cmds) {
  // After this filter a batch node holds at least two commands, none of them empty. Batches inside
  // batches stay nested.
  std::vector<Cmd> kept;
  for (auto& c : cmds)
    if (c) kept.push_back(std::move(c));
  if (kept.empty()) return Cmd();
  if (kept.size() == 1) return kept.front();
  auto node = std::make_shared<Node>();
  node->kind = Kind::kBatch;
  node->children = std::move(kept);
  return Cmd(std::shared_ptr<const Node>(std::move(node)));
}

Cmd Quit() { return Cmd::MakeQuit(); }

Cmd Batch(std::vector<Cmd> cmds) { return Cmd::MakeBatch(std::move(cmds)); }

Cmd Tick(Cmd::Duration delay, Cmd::TickFunction fn) { return Cmd::MakeTick(delay, std::move(fn)); }

Cmd Tick(Cmd::Duration delay, int id) {
  return Cmd::MakeTick(delay, [id](std::chrono::system_clock::time_point at) { return Msg(TickMsg{at, id}); });
}

std::vector<Msg> RunNow(const Cmd& cmd, std::chrono::system_clock::time_point now) {
  std::vector<Msg> out;
  switch (cmd.kind()) {
    case Cmd::Kind::kNone:
      break;
    case Cmd::Kind::kFunction:
      if (auto msg = cmd.function()()) out.push_back(std::move(*msg));
      break;
    case Cmd::Kind::kTick:
      // MakeTick accepts an empty function, so it is checked here; such a tick gives no message.
      if (cmd.tick_function())
        out.push_back(
            cmd.tick_function()(now + std::chrono::duration_cast<std::chrono::system_clock::duration>(cmd.delay())));
      break;
    case Cmd::Kind::kBatch:
      // Children share the same `now`, so ticks of 1 s and 2 s report now + 1 s and now + 2 s, not
      // a running sum.
      for (const Cmd& child : cmd.children()) {
        auto msgs = RunNow(child, now);
        for (auto& m : msgs) out.push_back(std::move(m));
      }
      break;
    case Cmd::Kind::kQuit:
      out.push_back(Msg(QuitMsg{}));
      break;
  }
  return out;
}

Cmd SetClipboard(std::string text) {
  // The text is copied into the message, not moved, so the command can run more than once.
  return Cmd([text = std::move(text)]() -> std::optional<Msg> { return Msg(ClipboardMsg{text}); });
}

Cmd Suspend() {
  return Cmd([]() -> std::optional<Msg> { return Msg(SuspendMsg{}); });
}

}  // namespace melko::term
