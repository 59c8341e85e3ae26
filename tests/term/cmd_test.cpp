/*
 * Checks how commands are combined and run, and how messages carry their kind and content.
 * Commands go through RunNow, which returns the resulting messages, and Describe joins those into
 * one string so that content and order are compared together. The message tests read values back
 * through Is and As and check how Key derives alt and text from a name.
 */
#include "term/cmd.hpp"

#include <gtest/gtest.h>

#include <string>

namespace melko::term {
namespace {

struct Custom {
  std::string text;
};

// As gives null for a kind the message does not hold, so each message adds the text of its own
// kind, such as "tick7" for a tick with id 7.
std::string Describe(const std::vector<Msg>& msgs) {
  std::string out;
  for (const Msg& m : msgs) {
    if (!out.empty()) out += ",";
    if (const auto* c = m.As<Custom>()) out += c->text;
    if (const auto* t = m.As<TickMsg>()) out += "tick" + std::to_string(t->id);
    if (m.Is<QuitMsg>()) out += "quit";
  }
  return out;
}

TEST(TermCmd, EmptyCommands) {
  EXPECT_FALSE(Cmd());
  EXPECT_FALSE(Cmd(Cmd::Function()));
  EXPECT_FALSE(Batch());
  EXPECT_FALSE(Batch(Cmd(), Cmd()));
  EXPECT_TRUE(RunNow(Cmd()).empty());
}

TEST(TermCmd, BatchKeepsOrderAndFlattensSingles) {
  const Cmd a([] { return std::optional<Msg>(Custom{"a"}); });
  const Cmd none([] { return std::optional<Msg>(); });
  const Cmd b([] { return std::optional<Msg>(Custom{"b"}); });
  EXPECT_EQ(Batch(Cmd(), a).kind(), Cmd::Kind::kFunction) << "one command left is that command";
  // The nested batch stays a single child, which makes four with a, none and the tick. `none`
  // counts because it holds a function, though running it yields no message and leaves no gap in
  // the result.
  const Cmd batch = Batch(a, none, Tick(std::chrono::seconds(1), 7), Batch(b, Quit()));
  EXPECT_EQ(batch.kind(), Cmd::Kind::kBatch);
  EXPECT_EQ(batch.children().size(), 4u);
  EXPECT_EQ(Describe(RunNow(batch)), "a,tick7,b,quit");
}

TEST(TermCmd, TickCarriesItsTime) {
  // One hour is 3600 seconds and the delay adds one, so "3601" shows that the callback gets the
  // time the tick is due, not the time it was started.
  const auto t0 = std::chrono::system_clock::time_point{} + std::chrono::hours(1);
  const Cmd tick = Tick(std::chrono::seconds(1), [](std::chrono::system_clock::time_point at) {
    return Msg(Custom{std::to_string(std::chrono::duration_cast<std::chrono::seconds>(at.time_since_epoch()).count())});
  });
  EXPECT_EQ(tick.kind(), Cmd::Kind::kTick);
  EXPECT_EQ(tick.delay(), std::chrono::seconds(1));
  EXPECT_EQ(Describe(RunNow(tick, t0)), "3601");
  // A negative delay is raised to zero.
  EXPECT_EQ(Tick(-std::chrono::seconds(3)).delay(), Cmd::Duration::zero());
}

TEST(TermMsg, BuiltinAndCustomKinds) {
  const Msg key = Key("alt+x");
  ASSERT_TRUE(key.Is<KeyMsg>());
  EXPECT_EQ(key.As<KeyMsg>()->name, "alt+x");
  EXPECT_TRUE(key.As<KeyMsg>()->alt);
  EXPECT_EQ(key.As<Custom>(), nullptr);
  const Msg custom = Custom{"c"};
  EXPECT_FALSE(custom.Is<KeyMsg>());
  EXPECT_EQ(custom.As<Custom>()->text, "c");
  const Msg copy = custom;
  EXPECT_EQ(copy.As<Custom>()->text, "c");
  const Msg size = WindowSizeMsg{100, 30};
  EXPECT_EQ(size.As<WindowSizeMsg>()->width, 100);
}

TEST(TermMsg, KeyNames) {
  struct Case {
    const char* name;
    bool alt;
    const char* text;
  };
  // "alt+" has nothing after the prefix, so it does not count as alt, while "alt++" is alt with a
  // plus. Named keys such as "enter" have no text, with or without alt.
  const Case cases[] = {{"a", false, "a"},   {" ", false, " "},     {"é", false, "é"},    {"alt+c", true, "c"},
                        {"alt+", false, ""}, {"ctrl+c", false, ""}, {"enter", false, ""}, {"alt+enter", true, ""},
                        {"+", false, "+"},   {"alt++", true, "+"},  {"東", false, "東"}};
  for (const auto& c : cases) {
    const KeyMsg k = Key(c.name);
    EXPECT_EQ(k.name, c.name);
    EXPECT_EQ(k.alt, c.alt) << c.name;
    EXPECT_EQ(k.text, c.text) << c.name;
  }
}

}  // namespace
}  // namespace melko::term
