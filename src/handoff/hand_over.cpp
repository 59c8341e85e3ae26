#include "handoff/hand_over.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace melko::handoff {
namespace {

using Clock = std::chrono::steady_clock;

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

Attempt Direct(std::string why) { return {.way = Way::Direct, .why = std::move(why), .reply = {}}; }

// The answer's body after kAnswer, or nullopt.
std::optional<Reply> ReadAnswer(int fd, Clock::time_point deadline) {
  std::string head;
  if (!ReadExactly(fd, 4, head, deadline)) return std::nullopt;
  std::uint32_t size = 0;
  for (int i = 3; i >= 0; --i) size = (size << 8) | static_cast<unsigned char>(head[static_cast<std::size_t>(i)]);
  if (size > kMaxReply) return std::nullopt;
  std::string body;
  if (!ReadExactly(fd, size, body, deadline)) return std::nullopt;
  return DecodeReply(body);
}

std::string ReadReason(int fd, Clock::time_point deadline) {
  std::string head;
  if (!ReadExactly(fd, 4, head, deadline)) return "declined";
  std::uint32_t size = 0;
  for (int i = 3; i >= 0; --i) size = (size << 8) | static_cast<unsigned char>(head[static_cast<std::size_t>(i)]);
  std::string reason;
  if (size > 1024 || !ReadExactly(fd, size, reason, deadline)) return "declined";
  return reason;
}

}  // namespace

Attempt HandOver(const std::string& socket_path, const Request& request, const HandOverOptions& options) {
  return HandOver(
      socket_path, [&request] { return request; }, options);
}

Attempt HandOver(const std::string& socket_path, const std::function<Request()>& make_request,
                 const HandOverOptions& options) {
  const auto deadline = Clock::now() + options.answer_deadline;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (socket_path.size() >= sizeof addr.sun_path) return Direct("the socket path is too long");
  std::memcpy(addr.sun_path, socket_path.c_str(), socket_path.size() + 1);
  // Where no resident ever ran there is no file: one look costs less than making a socket.
  if (struct stat st{}; ::stat(socket_path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
    return Direct(std::string("no resident (") + std::strerror(errno) + ")");
  }
  Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (fd.get() < 0) return Direct(std::string("no socket: ") + std::strerror(errno));
  // A Unix socket connects at once or not at all: a missing or stale socket file fails here.
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    return Direct(std::string("no resident (") + std::strerror(errno) + ")");
  }
  if (!WriteAll(fd.get(), EncodeRequest(make_request()), deadline)) return Direct("the resident took no request");
  std::string first;
  if (!ReadExactly(fd.get(), 1, first, deadline)) {
    // Giving up: a resident that begins from now on finds this side shut and does nothing; one
    // that began a moment ago has said so already.
    ::shutdown(fd.get(), SHUT_RD);
    std::string late;
    if (ReadExactly(fd.get(), 1, late, Clock::now()) && late[0] == kReady) {
      return {.way = Way::Broken, .why = "the running melko began the command too late to answer it", .reply = {}};
    }
    return Direct("no answer within " + std::to_string(options.answer_deadline.count()) + " ms");
  }
  if (first[0] == kDecline) return Direct("the resident declined: " + ReadReason(fd.get(), deadline));
  if (first[0] == kAnswer) {
    // Answered at once: nothing was done (help, a wrong command line), so a failure here is safe
    // to run again.
    auto reply = ReadAnswer(fd.get(), Clock::now() + options.run_deadline);
    if (!reply) return Direct("the resident's answer was garbled");
    return {.way = Way::Served, .why = "answered by the resident", .reply = std::move(*reply)};
  }
  if (first[0] != kReady) return Direct("the resident answered garbage");
  // It has begun: the answer comes when the run ends.
  const auto run_deadline = Clock::now() + options.run_deadline;
  std::string second;
  if (!ReadExactly(fd.get(), 1, second, run_deadline) || second[0] != kAnswer) {
    return {.way = Way::Broken, .why = "the running melko took the command and gave no answer", .reply = {}};
  }
  auto reply = ReadAnswer(fd.get(), run_deadline);
  if (!reply) return {.way = Way::Broken, .why = "the running melko's answer was garbled", .reply = {}};
  return {.way = Way::Served, .why = "handed over to the running melko", .reply = std::move(*reply)};
}

}  // namespace melko::handoff
