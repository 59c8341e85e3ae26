// The login's callback server under load: idle connections held open by another local
// program must not keep the browser's redirect from being answered.
#include "auth/callback_server.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "support/melko_process.hpp"

namespace melko::auth {
namespace {

using melko::testing::FreePort;

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// A connection to the server from 127.0.0.1 that sends nothing; -1 when refused at once.
int OpenIdle(int port) {
  // Non-blocking, so connect returns before the handshake is done; EINPROGRESS below therefore
  // counts as an open attempt, and the caller owns the returned descriptor.
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 && errno != EINPROGRESS) {
    close(fd);
    return -1;
  }
  return fd;
}

// Sends one GET and returns what came back within `wait` ("" when nothing did).
std::string Get(int port, const std::string& target, milliseconds wait) {
  // One deadline covers all the reads together, so an answer arriving in pieces can't stretch the
  // wait. The connect and send below block and are not cut short by it.
  const auto deadline = steady_clock::now() + wait;
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    const std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    // MSG_NOSIGNAL turns a connection the server has already closed into a failed send; otherwise
    // SIGPIPE would end the whole test process.
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
      for (;;) {
        // Recomputed each round: with a wait of 3000 ms and 1200 ms gone, the next poll gets at
        // most 1800.
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - steady_clock::now()).count();
        if (left <= 0) break;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0) break;
        char buf[4096];
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        // Zero is the server closing after its answer, as the request's "Connection: close" asks;
        // on an error too, what has arrived so far is returned.
        if (n <= 0) break;
        answer.append(buf, static_cast<std::size_t>(n));
      }
    }
  }
  close(fd);
  return answer;
}

TEST(AuthCallbackServer, AThousandIdleLocalConnectionsDoNotBlockTheCallback) {
  std::mutex mu;
  std::string got_code;
  CallbackServer server([&](const std::string&, const std::string& code, const std::string&) -> Status {
    // The test body reads got_code while the server is still running, so both sides take the lock.
    const std::lock_guard lock(mu);
    got_code = code;
    return {};
  });
  const int port = FreePort();
  ASSERT_TRUE(server.Start(port).ok());

  if (CallbackServer::ConnectionLimits().per_address <= 1000) GTEST_SKIP() << "the descriptor limit is too low here";
  std::vector<int> idle;
  for (int i = 0; i < 1000; ++i) {
    const int fd = OpenIdle(port);
    if (fd >= 0) idle.push_back(fd);
  }
  // The idle connections are closed only after this returns, so the request competes with all of
  // them.
  const std::string answer = Get(port, "/callback?code=the-code&state=s", milliseconds(3000));
  for (const int fd : idle) close(fd);

  EXPECT_NE(answer.find("200"), std::string::npos) << answer;
  EXPECT_NE(answer.find("Login Completed!"), std::string::npos) << answer;
  const std::lock_guard lock(mu);
  EXPECT_EQ(got_code, "the-code");
}

TEST(AuthCallbackServer, StoppingGivesThePortBack) {
  CallbackServer server([](const std::string&, const std::string&, const std::string&) -> Status { return {}; });
  const int port = FreePort();
  ASSERT_TRUE(server.Start(port).ok());
  server.Stop();
  // SO_REUSEADDR is not set, so the bind below fails if the server's listening socket is still
  // open.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << "the port is still held";
  close(fd);
}

// True when the server closed the connection (or never kept it) within `wait`.
bool ClosedWithin(int fd, milliseconds wait) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, static_cast<int>(wait.count())) <= 0) return false;
  char c = 0;
  return recv(fd, &c, 1, 0) <= 0;
}

TEST(AuthCallbackServer, OneAddressCannotHoldMoreThanItsShareOfConnections) {
  const CallbackServer::Limits limits = CallbackServer::ConnectionLimits();
  ASSERT_LT(limits.per_address, limits.total);
  CallbackServer server([](const std::string&, const std::string&, const std::string&) -> Status { return {}; });
  const int port = FreePort();
  ASSERT_TRUE(server.Start(port).ok());
  const unsigned extra = 20;
  std::vector<int> idle;
  // Failed attempts stay in the vector as -1, so that an index still tells the order of
  // connecting.
  for (unsigned i = 0; i < limits.per_address + extra; ++i) idle.push_back(OpenIdle(port));
  // The server accepts in order: the last ones are over the limit and closed at once.
  unsigned closed = 0;
  // With a share of 1000, these are indexes 1000 to 1019.
  for (unsigned i = limits.per_address; i < idle.size(); ++i)
    closed += ClosedWithin(idle[i], milliseconds(2000)) ? 1 : 0;
  unsigned kept_open = 0;
  // A wait of zero asks for the state right now. Checking after the loop above means the server
  // has already dealt with the surplus, so these early connections have outlived it.
  for (unsigned i = 0; i < 10; ++i) kept_open += ClosedWithin(idle[i], milliseconds(0)) ? 0 : 1;
  for (const int fd : idle) close(fd);
  EXPECT_EQ(closed, extra);
  EXPECT_EQ(kept_open, 10u) << "connections within the limit stay until they time out";
}

}  // namespace
}  // namespace melko::auth
