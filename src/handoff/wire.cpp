/*
 * Turns requests and replies into length-prefixed bytes and back, and moves bytes over a socket
 * within a deadline. A request frame is four bytes of magic, four of body length and the body; a
 * reply body has only a length in front. The decoders walk the body with one Reader and accept it
 * only when each piece fits and nothing is left over. WriteAll and ReadExactly try the socket
 * first and poll only when it would block.
 */
#include "handoff/wire.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace melko::handoff {
namespace {

// The second form of the wire: the first had the shell answer the resident's ready with a go.
constexpr char kMagic[4] = {'M', 'L', 'K', '2'};

// Reads the pieces of a body front to back; any read past its end fails the whole decode.
class Reader {
 public:
  // `at` must not be past the end of `data`: the reads subtract it from the size, and an unsigned
  // difference would wrap. The reader keeps a reference, so `data` must outlive it.
  explicit Reader(const std::string& data, std::size_t at = 0) : data_(data), at_(at) {}
  std::optional<std::uint32_t> U32() {
    if (data_.size() - at_ < 4) return std::nullopt;
    std::uint32_t v = 0;
    // Goes from the highest byte down: the bytes 01 02 00 00 give 0, 0, 2 and then 2 * 256 + 1 =
    // 513.
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(data_[at_ + static_cast<std::size_t>(i)]);
    at_ += 4;
    return v;
  }
  std::optional<std::string> String() {
    auto size = U32();
    // Compares with what is left instead of adding the length to the position, so a huge length
    // cannot overflow.
    if (!size || data_.size() - at_ < *size) return std::nullopt;
    std::string s = data_.substr(at_, *size);
    at_ += *size;
    return s;
  }
  bool AtEnd() const { return at_ == data_.size(); }

 private:
  const std::string& data_;
  std::size_t at_;
};

int MillisLeft(std::chrono::steady_clock::time_point deadline) {
  // Rounded up, so that 0.4 ms left waits 1 ms instead of turning into a poll that returns at
  // once. A deadline already past gives 0, which still checks the socket once.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

bool WaitFor(int fd, short events, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    pollfd p{.fd = fd, .events = events, .revents = 0};
    const int ready = ::poll(&p, 1, MillisLeft(deadline));
    // An error or a hang-up also counts as ready; the caller's next send or recv then reports it.
    if (ready > 0) return true;
    if (ready == 0) return false;
    // After an interrupting signal the loop computes the time left anew, so signals do not extend
    // the wait.
    if (errno != EINTR) return false;
  }
}

}  // namespace

void PutU32(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

void PutString(std::string& out, const std::string& text) {
  PutU32(out, static_cast<std::uint32_t>(text.size()));
  out += text;
}

std::string EncodeRequest(const Request& request) {
  std::string body;
  PutU32(body, static_cast<std::uint32_t>(request.env.size()));
  PutU32(body, static_cast<std::uint32_t>(request.args.size()));
  PutString(body, request.cwd);
  for (const auto& e : request.env) PutString(body, e);
  for (const auto& a : request.args) PutString(body, a);
  std::string frame(kMagic, sizeof kMagic);
  PutU32(frame, static_cast<std::uint32_t>(body.size()));
  return frame + body;
}

std::optional<std::size_t> RequestFrameSize(const std::string& head) {
  if (head.size() < 8 || std::memcmp(head.data(), kMagic, sizeof kMagic) != 0) return std::nullopt;
  Reader r(head, 4);
  const auto size = r.U32();
  // The limit covers the whole frame: with 16384 allowed, the body may have up to 16376 bytes.
  if (!size || *size > kMaxRequest - 8) return std::nullopt;
  return 8 + static_cast<std::size_t>(*size);
}

std::optional<Request> DecodeRequest(const std::string& frame) {
  const auto size = RequestFrameSize(frame);
  if (!size || *size != frame.size()) return std::nullopt;
  Reader r(frame, 8);
  const auto env_count = r.U32();
  const auto arg_count = r.U32();
  // Both counts are checked before the loops that fill the vectors.
  if (!env_count || !arg_count || *env_count > kMaxStrings || *arg_count > kMaxStrings) return std::nullopt;
  Request request;
  auto cwd = r.String();
  if (!cwd) return std::nullopt;
  request.cwd = std::move(*cwd);
  for (std::uint32_t i = 0; i < *env_count; ++i) {
    auto e = r.String();
    if (!e) return std::nullopt;
    request.env.push_back(std::move(*e));
  }
  for (std::uint32_t i = 0; i < *arg_count; ++i) {
    auto a = r.String();
    if (!a) return std::nullopt;
    request.args.push_back(std::move(*a));
  }
  if (!r.AtEnd()) return std::nullopt;
  return request;
}

std::string EncodeReply(const Reply& reply) {
  std::string body;
  PutU32(body, static_cast<std::uint32_t>(reply.status));
  PutU32(body, static_cast<std::uint32_t>(reply.chunks.size()));
  for (const auto& c : reply.chunks) {
    PutU32(body, static_cast<std::uint32_t>(c.fd));
    PutString(body, c.bytes);
  }
  std::string framed;
  PutU32(framed, static_cast<std::uint32_t>(body.size()));
  return framed + body;
}

std::optional<Reply> DecodeReply(const std::string& body) {
  Reader r(body);
  const auto status = r.U32();
  const auto count = r.U32();
  if (!status || !count) return std::nullopt;
  Reply reply;
  reply.status = static_cast<int>(*status);
  // The count needs no limit of its own: each round uses at least 8 bytes, so one that is too
  // large fails when the body runs out.
  for (std::uint32_t i = 0; i < *count; ++i) {
    const auto fd = r.U32();
    auto bytes = r.String();
    if (!fd || !bytes || (*fd != 1 && *fd != 2)) return std::nullopt;
    reply.chunks.push_back({static_cast<int>(*fd), std::move(*bytes)});
  }
  if (!r.AtEnd()) return std::nullopt;
  return reply;
}

bool WriteAll(int fd, const std::string& bytes, std::chrono::steady_clock::time_point deadline) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // MSG_DONTWAIT keeps a blocking socket from waiting past the deadline, and MSG_NOSIGNAL turns
    // a closed peer into an error instead of a SIGPIPE.
    const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && WaitFor(fd, POLLOUT, deadline)) continue;
    return false;
  }
  return true;
}

bool ReadExactly(int fd, std::size_t size, std::string& into, std::chrono::steady_clock::time_point deadline) {
  const std::size_t start = into.size();
  into.resize(start + size);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::recv(fd, into.data() + start + done, size - done, MSG_DONTWAIT);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && WaitFor(fd, POLLIN, deadline)) continue;
    // Cuts off the unfilled tail, so `into` keeps what it held before plus the bytes that did
    // arrive. An end of stream (n == 0) comes here too.
    into.resize(start + done);
    return false;
  }
  return true;
}

}  // namespace melko::handoff
