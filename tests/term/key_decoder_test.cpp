/*
 * Checks how raw terminal bytes become key and mouse messages. Feed takes bytes with their arrival
 * time and returns what is complete; an unfinished sequence stays pending until more bytes come or
 * Expire is called at or after the deadline. Time is passed in as a value, so no test has to
 * sleep. A table covers single sequences, separate tests cover timing and split reads, and two
 * seeded random tests cover mixtures. Describe turns messages into text for the comparisons.
 */
#include "term/key_decoder.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace melko::term {
namespace {

using namespace std::chrono_literals;
using Clock = KeyDecoder::Clock;

// Renders decoded messages as text so whole sequences compare in one assertion.
std::string Describe(const std::vector<Msg>& msgs) {
  std::string out;
  for (const Msg& m : msgs) {
    if (!out.empty()) out += "|";
    if (const auto* k = m.As<KeyMsg>()) {
      out += k->name;
    } else if (const auto* mouse = m.As<MouseMsg>()) {
      // Both tables are indexed by the enum's numeric value, so their order has to follow the
      // enums.
      static const char* kButtons[] = {"none",    "left",      "middle",    "right",
                                       "wheelup", "wheeldown", "wheelleft", "wheelright"};
      static const char* kActions[] = {"press", "release", "motion"};
      out += std::string("mouse:") + kButtons[static_cast<int>(mouse->button)] + ":" +
             kActions[static_cast<int>(mouse->action)] + "@" + std::to_string(mouse->x) + "," +
             std::to_string(mouse->y);
    } else {
      // Any other kind shows as "?", so an unexpected message makes the comparison fail instead of
      // vanishing.
      out += "?";
    }
  }
  return out;
}

// Decodes `bytes` arriving all at once, then lets the escape timeout pass.
std::string DecodeAll(const std::string& bytes) {
  KeyDecoder d(50ms);
  const Clock::time_point t0{};
  std::vector<Msg> msgs = d.Feed(bytes, t0);
  // One second is well past the 50 ms timeout, so whatever Feed held back is settled here. For a
  // lone "\x1b" Feed returns nothing and this call returns "esc". Its messages go last because
  // their bytes came last.
  std::vector<Msg> rest = d.Expire(t0 + 1s);
  msgs.insert(msgs.end(), rest.begin(), rest.end());
  return Describe(msgs);
}

// `bytes` is a std::string so that it can hold a zero byte, as the ctrl+@ case needs.
struct Case {
  const char* label;
  std::string bytes;
  std::string expected;
};

class KeySequences : public ::testing::TestWithParam<Case> {};

TEST_P(KeySequences, DecodeToKeyNames) {
  const Case& c = GetParam();
  EXPECT_EQ(DecodeAll(c.bytes), c.expected) << c.label;
}

// The modifier parameter is 1 plus shift 1, alt 2 and ctrl 4, so 6 means ctrl+shift. Mouse
// positions count from 1 on the wire and from 0 in the message: 10;5 becomes 9,4. In SGR reports a
// final M is a press and m a release. The older form adds 32 to each value, so 'a' (97) is button
// 65, wheel down, and '!' (33) is position 1. Some literals are split because "\x1bc" would be one
// hex escape.
INSTANTIATE_TEST_SUITE_P(
    Term, KeySequences,
    ::testing::Values(
        // Cursor keys in normal and application mode.
        Case{"csi up", "\x1b[A", "up"}, Case{"csi down", "\x1b[B", "down"}, Case{"csi right", "\x1b[C", "right"},
        Case{"csi left", "\x1b[D", "left"}, Case{"ss3 up", "\x1bOA", "up"}, Case{"ss3 down", "\x1bOB", "down"},
        Case{"ss3 right", "\x1bOC", "right"}, Case{"ss3 left", "\x1bOD", "left"},
        // Page keys, home/end in their several spellings, insert/delete.
        Case{"pgup", "\x1b[5~", "pgup"}, Case{"pgdown", "\x1b[6~", "pgdown"}, Case{"home H", "\x1b[H", "home"},
        Case{"end F", "\x1b[F", "end"}, Case{"home 1~", "\x1b[1~", "home"}, Case{"end 4~", "\x1b[4~", "end"},
        Case{"home 7~", "\x1b[7~", "home"}, Case{"end 8~", "\x1b[8~", "end"}, Case{"home ss3", "\x1bOH", "home"},
        Case{"end ss3", "\x1bOF", "end"}, Case{"delete", "\x1b[3~", "delete"}, Case{"insert", "\x1b[2~", "insert"},
        // Modified cursor and page keys.
        Case{"ctrl+up", "\x1b[1;5A", "ctrl+up"}, Case{"shift+down", "\x1b[1;2B", "shift+down"},
        Case{"alt+right", "\x1b[1;3C", "alt+right"}, Case{"ctrl+shift+left", "\x1b[1;6D", "ctrl+shift+left"},
        Case{"alt+ctrl+up", "\x1b[1;7A", "alt+ctrl+up"}, Case{"ctrl+pgdown", "\x1b[6;5~", "ctrl+pgdown"},
        Case{"shift+delete", "\x1b[3;2~", "shift+delete"}, Case{"esc-prefixed up", "\x1b\x1b[A", "alt+up"},
        Case{"shift+tab", "\x1b[Z", "shift+tab"},
        // Function keys.
        Case{"f1 ss3", "\x1bOP", "f1"}, Case{"f4 ss3", "\x1bOS", "f4"}, Case{"f5", "\x1b[15~", "f5"},
        Case{"f12", "\x1b[24~", "f12"},
        // Control bytes.
        Case{"enter", "\r", "enter"}, Case{"tab", "\t", "tab"}, Case{"backspace", "\x7f", "backspace"},
        Case{"ctrl+a", "\x01", "ctrl+a"}, Case{"ctrl+c", "\x03", "ctrl+c"}, Case{"ctrl+h", "\x08", "ctrl+h"},
        Case{"ctrl+j", "\n", "ctrl+j"}, Case{"ctrl+r", "\x12", "ctrl+r"}, Case{"ctrl+z", "\x1a", "ctrl+z"},
        Case{"ctrl+@", std::string(1, '\0'), "ctrl+@"},
        // Typed characters, ASCII and not.
        Case{"space", " ", " "}, Case{"letters", "kjG", "k|j|G"}, Case{"punctuation", "/?<>+-", "/|?|<|>|+|-"},
        Case{"latin", "é", "é"}, Case{"cjk", "東京", "東|京"}, Case{"emoji", "\xf0\x9f\x8e\xb5", "\xf0\x9f\x8e\xb5"},
        // Alt prefix and the lone Esc.
        Case{"alt+c",
             "\x1b"
             "c",
             "alt+c"},
        Case{"alt+é", "\x1bé", "alt+é"}, Case{"alt+enter", "\x1b\r", "alt+enter"},
        Case{"alt+backspace", "\x1b\x7f", "alt+backspace"}, Case{"alt+ctrl+a", "\x1b\x01", "alt+ctrl+a"},
        Case{"alt+space", "\x1b ", "alt+ "}, Case{"lone esc", "\x1b", "esc"}, Case{"esc esc", "\x1b\x1b", "alt+esc"},
        Case{"alt+[ alone", "\x1b[", "alt+["}, Case{"alt+O alone", "\x1bO", "alt+O"},
        // Mouse reports, which terminals may send without being asked.
        Case{"sgr wheel up", "\x1b[<64;10;5M", "mouse:wheelup:press@9,4"},
        Case{"sgr wheel down", "\x1b[<65;1;1M", "mouse:wheeldown:press@0,0"},
        Case{"sgr left release", "\x1b[<0;3;4m", "mouse:left:release@2,3"},
        Case{"x10 wheel down", "\x1b[Ma!!", "mouse:wheeldown:press@0,0"},
        // Sequences without a key: dropped, the keys around them kept.
        Case{"focus in", "a\x1b[Ib", "a|b"}, Case{"paste markers", "\x1b[200~x\x1b[201~", "x"},
        Case{"private csi", "\x1b[?1;2cq", "q"},
        Case{"invalid utf8",
             "a\xff\xfe"
             "b",
             "a|b"},
        Case{"truncated utf8 at end", "a\xe6\x9d", "a"}, Case{"c1 control", "\xc2\x85z", "z"},
        Case{"mixed run", "a\x1b[Bb\rc", "a|down|b|enter|c"}));

TEST(TermKeyDecoder, TypedCharactersCarryTheirText) {
  KeyDecoder d;
  const auto msgs = d.Feed("é \x1bx\x1b[A", Clock::time_point{});
  // Stops the test here on a wrong count, since the indexing below needs all four messages: é,
  // space, alt+x and up.
  ASSERT_EQ(msgs.size(), 4u);
  const auto* e = msgs[0].As<KeyMsg>();
  EXPECT_EQ(e->text, "é");
  EXPECT_TRUE(e->IsTyped());
  EXPECT_EQ(msgs[1].As<KeyMsg>()->text, " ");
  const auto* alt_x = msgs[2].As<KeyMsg>();
  EXPECT_TRUE(alt_x->alt);
  EXPECT_EQ(alt_x->text, "x");
  // An alt key keeps its letter in `text` but is not typed input, so a non-empty `text` alone does
  // not tell that a character should be inserted.
  EXPECT_FALSE(alt_x->IsTyped());
  EXPECT_EQ(msgs[3].As<KeyMsg>()->text, "");
}

TEST(TermKeyDecoder, EscThenLetterWithinTimeoutIsAlt) {
  KeyDecoder d(50ms);
  const Clock::time_point t0{};
  EXPECT_TRUE(d.Feed("\x1b", t0).empty());
  // Must hold before the next line dereferences the optional.
  ASSERT_TRUE(d.Deadline().has_value());
  EXPECT_EQ(*d.Deadline(), t0 + 50ms);
  // An early Expire leaves the pending Esc untouched, which is why the Feed below can still join
  // it with "c". That Feed carries a time of 20 ms, counted from t0 like the others.
  EXPECT_TRUE(d.Expire(t0 + 49ms).empty()) << "not yet due";
  EXPECT_EQ(Describe(d.Feed("c", t0 + 20ms)), "alt+c");
  // The finished key leaves nothing to wait for, so the deadline is gone too.
  EXPECT_FALSE(d.Deadline().has_value());
}

TEST(TermKeyDecoder, EscThenLetterAfterTimeoutIsEscAndLetter) {
  KeyDecoder d(50ms);
  const Clock::time_point t0{};
  EXPECT_TRUE(d.Feed("\x1b", t0).empty());
  // The loop normally expires the Esc when the deadline passes; a late byte decides it just the same.
  EXPECT_EQ(Describe(d.Feed("c", t0 + 80ms)), "esc|c");
}

TEST(TermKeyDecoder, ExpireTurnsLoneEscIntoEsc) {
  KeyDecoder d(25ms);
  const Clock::time_point t0{};
  EXPECT_TRUE(d.Feed("\x1b", t0).empty());
  // The deadline itself already counts as due: exactly 25 ms is enough.
  EXPECT_EQ(Describe(d.Expire(t0 + 25ms)), "esc");
  EXPECT_FALSE(d.pending());
}

TEST(TermKeyDecoder, SequenceSplitAcrossReadsWithinTimeout) {
  KeyDecoder d(50ms);
  const Clock::time_point t0{};
  EXPECT_TRUE(d.Feed("\x1b[1;", t0).empty());
  // On its own "5" would be a typed character; here it continues the pending sequence and yields
  // nothing yet.
  EXPECT_TRUE(d.Feed("5", t0 + 5ms).empty());
  EXPECT_EQ(*d.Deadline(), t0 + 50ms) << "the sequence's clock started with its first byte";
  // The three reads together are "\x1b[1;5A". Had the second read restarted the clock, the
  // deadline above would have been 55 ms.
  EXPECT_EQ(Describe(d.Feed("A", t0 + 10ms)), "ctrl+up");
}

TEST(TermKeyDecoder, PendingTailRestartsClockAfterDecodedKeys) {
  KeyDecoder d(50ms);
  const Clock::time_point t0{};
  EXPECT_TRUE(d.Feed("\x1b", t0).empty());
  // "x" completes the first Esc, and the second Esc starts a wait of its own at 40 ms, so its
  // deadline is 40 + 50 = 90 ms.
  EXPECT_EQ(Describe(d.Feed("x\x1b", t0 + 40ms)), "alt+x");
  EXPECT_EQ(*d.Deadline(), t0 + 90ms);
}

TEST(TermKeyDecoder, Utf8SplitAcrossReads) {
  KeyDecoder d;
  const Clock::time_point t0{};
  // The character is the three bytes e6 9d b1. The first two reads return nothing, and since they
  // share one time, the timeout plays no part.
  EXPECT_TRUE(d.Feed("\xe6", t0).empty());
  EXPECT_TRUE(d.Feed("\x9d", t0).empty());
  EXPECT_EQ(Describe(d.Feed("\xb1", t0)), "東");
}

// Tests can build messages with Key instead of feeding bytes, so both ways have to agree on name,
// text and alt.
TEST(TermKeyDecoder, KeyFromNameMatchesDecodedKey) {
  struct NameCase {
    std::string bytes;
    std::string name;
  };
  const std::vector<NameCase> cases = {{"a", "a"},
                                       {" ", " "},
                                       {"é", "é"},
                                       {"\x1b"
                                        "c",
                                        "alt+c"},
                                       {"\x03", "ctrl+c"},
                                       {"\x1b[A", "up"},
                                       {"\r", "enter"}};
  for (const auto& c : cases) {
    KeyDecoder d;
    const auto msgs = d.Feed(c.bytes, Clock::time_point{});
    // Guards the access to the first message below, and shows that no sequence splits into several
    // keys.
    ASSERT_EQ(msgs.size(), 1u) << c.name;
    const KeyMsg& got = *msgs[0].As<KeyMsg>();
    const KeyMsg want = Key(c.name);
    EXPECT_EQ(got.name, want.name);
    EXPECT_EQ(got.text, want.text) << c.name;
    EXPECT_EQ(got.alt, want.alt) << c.name;
  }
}

// However the bytes are split into reads (all within the timeout), the keys come out the same.
TEST(TermKeyDecoder, ChunkingDoesNotChangeTheResult) {
  // The pieces mix plain keys, escape sequences, characters of several bytes, both mouse forms and
  // an invalid byte, so a cut can fall inside many kinds of input.
  const std::vector<std::string> pieces = {"a",
                                           "\x1b[A",
                                           "\x1b"
                                           "c",
                                           "é",
                                           "東",
                                           "\x1b[1;5B",
                                           "\x1bOH",
                                           "\x1b[6~",
                                           "\r",
                                           "\x7f",
                                           " ",
                                           "\x1b[<65;2;3M",
                                           "\x03",
                                           "\x1b\x1b[C",
                                           "\xff",
                                           "\x1b[Ma!!"};
  // The fixed seed makes a failing round come out the same on the next run.
  std::mt19937 rng(12345);
  for (int round = 0; round < 300; ++round) {
    std::string input;
    // Gives 1 to 12 pieces, so the input is never empty.
    const int count = 1 + static_cast<int>(rng() % 12);
    for (int i = 0; i < count; ++i) input += pieces[rng() % pieces.size()];
    // The reference result: the same bytes given to a decoder of its own in a single read.
    const std::string whole = DecodeAll(input);

    KeyDecoder d(50ms);
    const Clock::time_point t0{};
    std::vector<Msg> msgs;
    std::size_t pos = 0;
    while (pos < input.size()) {
      // Reads of 1 to 4 bytes can end in the middle of a sequence or a character. At the end of
      // the input substr shortens the last one, and `pos` may then run past the size, which ends
      // the loop.
      const std::size_t n = 1 + rng() % 4;
      // The same time for each read keeps the timeout from splitting a sequence between reads.
      auto got = d.Feed(std::string_view(input).substr(pos, n), t0);
      msgs.insert(msgs.end(), got.begin(), got.end());
      pos += n;
    }
    // Settles what is still pending in the same way as DecodeAll, so that the two results can be
    // compared.
    auto rest = d.Expire(t0 + 1s);
    msgs.insert(msgs.end(), rest.begin(), rest.end());
    ASSERT_EQ(Describe(msgs), whole) << "round " << round;
  }
}

// Random bytes never crash the decoder nor leave it waiting once the timeout has passed.
TEST(TermKeyDecoder, RandomBytesAlwaysDrain) {
  std::mt19937 rng(777);
  for (int round = 0; round < 2000; ++round) {
    std::string input;
    // Between 0 and 39 bytes, so empty input is covered too.
    const int n = static_cast<int>(rng() % 40);
    for (int i = 0; i < n; ++i) {
      // A quarter of the bytes are forced to Esc. Evenly spread bytes would seldom start a
      // sequence, and unfinished sequences are what could stay pending.
      const unsigned v = rng() % 4 == 0 ? 0x1b : rng() % 256;
      input.push_back(static_cast<char>(v));
    }
    KeyDecoder d(50ms);
    const Clock::time_point t0{};
    (void)d.Feed(input, t0);
    (void)d.Expire(t0 + 1s);
    // A single Expire has to clear everything, even when settling one Esc leaves further bytes
    // behind it to decode.
    ASSERT_FALSE(d.pending()) << "round " << round;
  }
}

}  // namespace
}  // namespace melko::term
