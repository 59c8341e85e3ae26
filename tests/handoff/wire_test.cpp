// The wire between a shell command and a resident: round trips, and every garbled form refused.
#include "handoff/wire.hpp"

#include <gtest/gtest.h>

namespace melko::handoff {
namespace {

TEST(HandoffWire, RequestsAndRepliesRoundTrip) {
  // The explicit length of 6 keeps the NUL and the "b" after it, which a plain literal would drop.
  // "TMPDIR=" checks that a variable with an empty value survives too.
  const Request request{.cwd = "/home/u",
                        .env = {"HOME=/home/u", "TMPDIR="},
                        .args = {"nowplaying", "--format", std::string("{a}\n\0b", 6)}};
  const auto decoded = DecodeRequest(EncodeRequest(request));
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(*decoded, request);

  // The chunks go stream 2, then 1, then 2 again, the last one empty, so merging by stream,
  // reordering or dropping empty chunks would fail the comparison.
  const Reply reply{.status = 1, .chunks = {{2, "Error: x\n"}, {1, std::string("a\0b", 3)}, {2, ""}}};
  const std::string framed = EncodeReply(reply);
  // The frame opens with a four-byte length, which DecodeReply does not take: it wants the body
  // alone.
  const auto back = DecodeReply(framed.substr(4));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, reply);
}

TEST(HandoffWire, GarbledOrOversizedRequestsAreRefused) {
  const std::string good = EncodeRequest({.cwd = "/", .env = {}, .args = {"next"}});
  std::string wrong_magic = good;
  wrong_magic[0] = 'X';
  std::string first_wire = good;  // a shell of the wire before this one, which waited to send a go
  first_wire[3] = '1';
  std::string longer_claim = good;
  // Byte 4 is the first after the magic and belongs to the length field, so the frame now claims
  // more body than it carries.
  longer_claim[4] = static_cast<char>(longer_claim[4] + 1);
  std::string huge = good.substr(0, 4);
  PutU32(huge, 1u << 30);
  std::string many = good.substr(0, 4);
  {
    std::string body;
    PutU32(body, 0);
    PutU32(body, static_cast<std::uint32_t>(kMaxStrings + 1));
    PutString(body, "/");
    // The loop runs to kMaxStrings inclusive, so the strings present match the count declared
    // above and only their number is wrong.
    for (std::size_t i = 0; i <= kMaxStrings; ++i) PutString(body, "x");
    PutU32(many, static_cast<std::uint32_t>(body.size()));
    many += body;
  }
  std::string string_past_end = good.substr(0, 4);
  {
    std::string body;
    PutU32(body, 0);
    PutU32(body, 1);
    PutString(body, "/");
    PutU32(body, 1000);  // an argument said to be 1000 bytes long, with none after it
    // The frame's own length is true here; only the length inside the body overruns.
    PutU32(string_past_end, static_cast<std::uint32_t>(body.size()));
    string_past_end += body;
  }
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"head only", good.substr(0, 8)},
      {"wrong magic", wrong_magic},
      {"the first wire's", first_wire},
      {"cut short", good.substr(0, good.size() - 1)},
      {"a byte too many", good + "x"},
      {"length over the limit", huge},
      {"longer than it claims", longer_claim},
      {"too many strings", many},
      {"a string past the end", string_past_end},
  };
  for (const auto& [name, frame] : cases) EXPECT_FALSE(DecodeRequest(frame).has_value()) << name;
  // The eight-byte head is enough to refuse the claim of 1 << 30 bytes, before any body is read.
  EXPECT_FALSE(RequestFrameSize(huge.substr(0, 8)).has_value());

  // A reply body by hand: status 0, one chunk, its stream number 7, then its text.
  std::string bad_fd;
  PutU32(bad_fd, 0);
  PutU32(bad_fd, 1);
  PutU32(bad_fd, 7);
  PutString(bad_fd, "x");
  EXPECT_FALSE(DecodeReply(bad_fd).has_value()) << "a chunk for a stream other than 1 and 2";
  EXPECT_FALSE(DecodeReply("").has_value());
}

}  // namespace
}  // namespace melko::handoff
