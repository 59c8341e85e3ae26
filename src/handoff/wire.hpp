// What a shell command and a resident melko say to each other over the socket, and the reads
// and writes with a deadline that carry it. Every length is checked before it is trusted.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace melko::handoff {

// The largest request taken: a command line is a few words.
inline constexpr std::size_t kMaxRequest = 16 * 1024;
inline constexpr std::size_t kMaxStrings = 64;
// The largest answer taken: a device list or a status JSON is a few kilobytes.
inline constexpr std::size_t kMaxReply = 4 * 1024 * 1024;

// What the shell asks a resident to run.
struct Request {
  std::string cwd;
  std::vector<std::string> env;   // NAME=VALUE of the variables that shape a run, those set only
  std::vector<std::string> args;  // the command line without the program name

  bool operator==(const Request&) const = default;
};

// One piece of output, in the order it was written.
struct Chunk {
  int fd = 1;  // 1 standard output, 2 standard error
  std::string bytes;

  bool operator==(const Chunk&) const = default;
};

// What the run printed and how it ended.
struct Reply {
  int status = 0;
  std::vector<Chunk> chunks;

  bool operator==(const Reply&) const = default;
};

// The one-byte messages after the request: the resident declines (the shell runs the command
// itself), begins (the shell then waits for its answer), or answers.
//
// A resident begins only when its "begin" reaches the shell: a shell that gives up first shuts
// its side for reading before it looks for a last message, and a "begin" sent after that fails,
// so the command never runs in both places. A resident too slow to begin does nothing.
inline constexpr char kDecline = 'D';
inline constexpr char kReady = 'R';
inline constexpr char kAnswer = 'A';

// A request as sent: the magic, the body's length and the body.
std::string EncodeRequest(const Request& request);
// The request in `frame` (the whole frame); nullopt when it is garbled or too large.
std::optional<Request> DecodeRequest(const std::string& frame);
// The length of the frame that starts with `head` (at least 8 bytes), or nullopt when the head
// is not a request's or announces one over kMaxRequest.
std::optional<std::size_t> RequestFrameSize(const std::string& head);

// An answer's body (after kAnswer): the status and the chunks.
std::string EncodeReply(const Reply& reply);
std::optional<Reply> DecodeReply(const std::string& body);

// Writes all of `bytes` before `deadline`; false on a failure or when time ran out.
bool WriteAll(int fd, const std::string& bytes, std::chrono::steady_clock::time_point deadline);
// Reads exactly `size` bytes before `deadline`; false on a failure, an early end or time out.
bool ReadExactly(int fd, std::size_t size, std::string& into, std::chrono::steady_clock::time_point deadline);

// A length-prefixed text: four bytes of length (little-endian), then the bytes.
void PutString(std::string& out, const std::string& text);
void PutU32(std::string& out, std::uint32_t value);

}  // namespace melko::handoff
