// The resident's socket server and the shell's side, in process, with a stand-in run.
#include "handoff/resident.hpp"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "handoff/hand_over.hpp"
#include "handoff/socket_dir.hpp"
#include "support/melko_process.hpp"

namespace melko::handoff {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const Request kNext{.cwd = "/", .env = {"HOME=/h"}, .args = {"next"}};

// A runtime folder and the resident's options for it, with the log kept for assertions.
struct Place {
  testing::TempDir runtime;
  std::string dir = runtime.path() + "/melko";
  std::shared_ptr<std::vector<std::string>> logged = std::make_shared<std::vector<std::string>>();
  std::shared_ptr<std::mutex> log_mu = std::make_shared<std::mutex>();

  ResidentOptions Options() const {
    ResidentOptions o;
    o.dir = dir;
    o.request_deadline = 300ms;
    o.standby_poll = 20ms;
    o.log = [logged = logged, mu = log_mu](const std::string& m) {
      std::lock_guard lock(*mu);
      logged->push_back(m);
    };
    return o;
  }
  std::vector<std::string> Logged() const {
    std::lock_guard lock(*log_mu);
    return *logged;
  }
  std::string Socket() const { return SocketPath(dir); }
};

// A stand-in run: counts its runs and answers with the command line it was given.
struct CountingRun {
  std::shared_ptr<std::atomic<int>> runs = std::make_shared<std::atomic<int>>(0);
  std::string name = "first";

  ServeFunction Function() const {
    return [runs = runs, name = name](const Request& r, const std::function<bool()>& confirm) {
      if (!confirm()) return Outcome{.served = false, .reason = "the shell gave up", .reply = {}};
      ++*runs;
      return Outcome{.served = true,
                     .reason = "",
                     .reply = {.status = 3, .chunks = {{1, name + ":" + r.args[0] + "\n"}, {2, "note\n"}}}};
    };
  }
};

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds within = 3s) {
  const auto until = Clock::now() + within;
  while (Clock::now() < until) {
    if (done()) return true;
    std::this_thread::sleep_for(5ms);
  }
  return done();
}

int ConnectRaw(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// A socket bound at `path`: listening but never accepting (a hung resident), or closed at once
// (the file a resident that was killed leaves behind).
int BindAt(const std::string& path, bool listen) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0) << std::strerror(errno);
  if (listen) {
    EXPECT_EQ(::listen(fd, 4), 0);
  }
  return fd;
}

TEST(HandoffResident, ServesTheOwnersUserInAPrivateFolder) {
  Place place;
  CountingRun run;
  Resident resident(place.Options(), run.Function());
  ASSERT_TRUE(WaitFor([&] { return resident.Owner(); }));

  const Attempt a = HandOver(place.Socket(), kNext);
  ASSERT_EQ(a.way, Way::Served) << a.why;
  EXPECT_EQ(a.reply.status, 3);
  EXPECT_EQ(a.reply.chunks, (std::vector<Chunk>{{1, "first:next\n"}, {2, "note\n"}}));
  EXPECT_EQ(*run.runs, 1);

  struct stat dir {
  }, sock{};
  ASSERT_EQ(::lstat(place.dir.c_str(), &dir), 0);
  ASSERT_EQ(::lstat(place.Socket().c_str(), &sock), 0);
  EXPECT_EQ(dir.st_mode & 0777, 0700u);
  EXPECT_TRUE(S_ISSOCK(sock.st_mode));
  EXPECT_EQ(sock.st_mode & 0777, 0600u);
}

TEST(HandoffResident, NarrowsAWideFolderAndLeavesAForeignFileAlone) {
  Place place;
  ASSERT_EQ(::mkdir(place.dir.c_str(), 0755), 0);
  { std::ofstream(place.Socket()) << "not melko's"; }
  CountingRun run;
  {
    Resident resident(place.Options(), run.Function());
    ASSERT_TRUE(WaitFor([&] { return !place.Logged().empty(); }));
    EXPECT_FALSE(resident.Owner());
  }
  struct stat dir {};
  ASSERT_EQ(::lstat(place.dir.c_str(), &dir), 0);
  EXPECT_EQ(dir.st_mode & 0777, 0700u);
  std::ifstream kept(place.Socket());
  std::string text;
  std::getline(kept, text);
  EXPECT_EQ(text, "not melko's") << "a file melko did not make is never deleted";
  EXPECT_NE(place.Logged()[0].find("is not a socket"), std::string::npos);
}

TEST(HandoffResident, DeclinedRequestsRunDirectly) {
  Place place;
  Resident resident(place.Options(), [](const Request&, const std::function<bool()>&) {
    return Outcome{.served = false, .reason = "its environment differs", .reply = {}};
  });
  ASSERT_TRUE(WaitFor([&] { return resident.Owner(); }));
  const Attempt a = HandOver(place.Socket(), kNext);
  EXPECT_EQ(a.way, Way::Direct);
  EXPECT_NE(a.why.find("its environment differs"), std::string::npos) << a.why;
}

// The peer check, with a stand-in for the other user: the resident serves only `peer_uid`, and
// this test's own connection is then the other user's.
TEST(HandoffResident, AnotherUsersConnectionIsRefusedAndLogged) {
  Place place;
  CountingRun run;
  ResidentOptions options = place.Options();
  options.peer_uid = ::getuid() + 1;
  Resident resident(options, run.Function());
  ASSERT_TRUE(WaitFor([&] { return resident.Owner(); }));
  const Attempt a = HandOver(place.Socket(), kNext);
  EXPECT_EQ(a.way, Way::Direct) << a.why;
  EXPECT_EQ(*run.runs, 0);
  ASSERT_TRUE(WaitFor([&] { return !place.Logged().empty(); }));
  EXPECT_NE(place.Logged()[0].find("refused a connection from uid " + std::to_string(::getuid())), std::string::npos)
      << place.Logged()[0];
}

// A user made for this test and removed after it: only root can make one.
class ThrowawayUser {
 public:
  ThrowawayUser() : name_("melkoho" + std::to_string(::getpid())) {
    const std::string add = "useradd -M -N -r -s /usr/sbin/nologin " + name_ + " 2>/dev/null";
    // Another useradd on the machine may hold the password file's lock for a moment.
    for (int i = 0; i < 20 && !made_; ++i) {
      made_ = std::system(add.c_str()) == 0;
      if (!made_) std::this_thread::sleep_for(100ms);
    }
    if (made_) {
      if (const passwd* pw = ::getpwnam(name_.c_str())) uid_ = pw->pw_uid;
    }
  }
  ~ThrowawayUser() {
    if (made_) (void)!std::system(("userdel " + name_ + " 2>/dev/null").c_str());
  }
  ThrowawayUser(const ThrowawayUser&) = delete;
  ThrowawayUser& operator=(const ThrowawayUser&) = delete;
  bool made() const { return made_ && uid_ != 0; }
  uid_t uid() const { return uid_; }

 private:
  std::string name_;
  bool made_ = false;
  uid_t uid_ = 0;
};

// A real other user: the folder and the socket are opened up to everyone, so that only the
// peer check stands between that user and the resident.
TEST(HandoffResident, AConnectionFromAThrowawayUserIsRefusedAndLogged) {
  if (::getuid() != 0) GTEST_SKIP() << "making a user needs root; the stand-in check above covers the rest";
  ThrowawayUser other;
  if (!other.made()) GTEST_SKIP() << "useradd is not available here";
  Place place;
  CountingRun run;
  Resident resident(place.Options(), run.Function());
  ASSERT_TRUE(WaitFor([&] { return resident.Owner(); }));
  ASSERT_EQ(::chmod(place.runtime.path().c_str(), 0711), 0);
  ASSERT_EQ(::chmod(place.dir.c_str(), 0711), 0);
  ASSERT_EQ(::chmod(place.Socket().c_str(), 0666), 0);

  // The child only makes system calls: it is a fork of a process with threads.
  const std::string request = EncodeRequest(kNext);
  const std::string path = place.Socket();
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(other.uid()) != 0) ::_exit(11);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) ::_exit(12);
    (void)!::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    char first = 0;
    const ssize_t n = ::recv(fd, &first, 1, 0);
    ::_exit(n <= 0 ? 0 : 13);  // 0: closed (or reset) without a word
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "11: could not become the user, 12: could not connect, 13: was answered";
  EXPECT_EQ(*run.runs, 0);
  ASSERT_TRUE(WaitFor([&] { return !place.Logged().empty(); }));
  EXPECT_NE(place.Logged()[0].find("refused a connection from uid " + std::to_string(other.uid())), std::string::npos)
      << place.Logged()[0];
  // This user is still served.
  EXPECT_EQ(HandOver(place.Socket(), kNext).way, Way::Served);
}

TEST(HandoffResident, GarbledOversizedAndStalledRequestsAreDroppedAndServingGoesOn) {
  Place place;
  CountingRun run;
  Resident resident(place.Options(), run.Function());
  ASSERT_TRUE(WaitFor([&] { return resident.Owner(); }));

  std::string oversized = "MLK2";
  PutU32(oversized, 1u << 24);
  oversized += std::string(64 * 1024, 'x');
  const std::string garbage = "GET / HTTP/1.1\r\nHost: x\r\n\r\n";
  const std::string stalled = EncodeRequest(kNext).substr(0, 10);  // and then nothing
  for (const std::string& sent : {oversized, garbage, stalled}) {
    const int fd = ConnectRaw(place.Socket());
    ASSERT_GE(fd, 0);
    (void)!::send(fd, sent.data(), sent.size(), MSG_NOSIGNAL);
    char first = 0;
    const auto began = Clock::now();
    const ssize_t n = ::recv(fd, &first, 1, 0);
    EXPECT_LT(Clock::now() - began, 2s) << "the resident drops it within its deadline";
    EXPECT_EQ(n, 1);
    EXPECT_EQ(first, kDecline);
    ::close(fd);
  }
  EXPECT_EQ(*run.runs, 0);
  const Attempt a = HandOver(place.Socket(), kNext);
  EXPECT_EQ(a.way, Way::Served) << "the resident carries on: " << a.why;
  EXPECT_GE(place.Logged().size(), 3u);
}

// A resident slow to begin (here: 300 ms before it would act) past the shell's deadline does
// nothing, and the shell runs the command itself; a shell that waits long enough is served.
TEST(HandoffResident, AResidentTooLateToBeginDoesNothingAndTheShellRunsItItself) {
  Place place;
  auto runs = std::make_shared<std::atomic<int>>(0);
  auto refused = std::make_shared<std::atomic<int>>(0);
  Resident resident(place.Options(), [runs, refused](const Request&, const std::function<bool()>& confirm) {
    std::this_thread::sleep_for(300ms);
    if (!confirm()) {
      ++*refused;
      return Outcome{.served = false, .reason = "the shell gave up", .reply = {}};
    }
    ++*runs;
    return Outcome{.served = true, .reason = "", .reply = {.status = 0, .chunks = {{1, "done\n"}}}};
  });
  ASSERT_TRUE(WaitFor([&] { return resident.Owner(); }));
  const Attempt gave_up = HandOver(place.Socket(), kNext);  // the shell's 50 ms
  EXPECT_EQ(gave_up.way, Way::Direct) << gave_up.why;
  EXPECT_NE(gave_up.why.find("no answer within 50 ms"), std::string::npos) << gave_up.why;
  ASSERT_TRUE(WaitFor([&] { return *refused == 1; }));
  EXPECT_EQ(*runs, 0);

  HandOverOptions patient;
  patient.answer_deadline = 5s;
  const Attempt served = HandOver(place.Socket(), kNext, patient);
  ASSERT_EQ(served.way, Way::Served) << served.why;
  EXPECT_EQ(served.reply.chunks, (std::vector<Chunk>{{1, "done\n"}}));
  EXPECT_EQ(*runs, 1);
}

TEST(HandoffClient, AStaleSocketFileAndAHungResidentFallBackWithinTheDeadline) {
  Place place;
  ASSERT_TRUE(PrepareDir(place.dir).ok());
  const HandOverOptions options;  // the shell's defaults

  ::close(BindAt(place.Socket(), false));  // left behind by a resident that was killed
  auto began = Clock::now();
  Attempt a = HandOver(place.Socket(), kNext, options);
  EXPECT_EQ(a.way, Way::Direct);
  EXPECT_NE(a.why.find("Connection refused"), std::string::npos) << a.why;
  // Refused at the connect: the deadline is not waited for (the bound leaves room for a busy machine).
  EXPECT_LT(Clock::now() - began, options.answer_deadline);
  ::unlink(place.Socket().c_str());

  const int hung = BindAt(place.Socket(), true);  // takes connections, never answers
  began = Clock::now();
  a = HandOver(place.Socket(), kNext, options);
  const auto took = Clock::now() - began;
  EXPECT_EQ(a.way, Way::Direct);
  EXPECT_NE(a.why.find("no answer within 50 ms"), std::string::npos) << a.why;
  EXPECT_GE(took, options.answer_deadline);
  EXPECT_LT(took, options.answer_deadline + 1s);
  ::close(hung);

  began = Clock::now();
  a = HandOver(place.dir + "/nothing.sock", kNext, options);
  EXPECT_EQ(a.way, Way::Direct);
  EXPECT_NE(a.why.find("No such file"), std::string::npos) << a.why;
  EXPECT_LT(Clock::now() - began, options.answer_deadline);
}

TEST(HandoffResident, TakesOverAStaleSocketFile) {
  Place place;
  ASSERT_TRUE(PrepareDir(place.dir).ok());
  ::close(BindAt(place.Socket(), false));
  CountingRun run;
  Resident resident(place.Options(), run.Function());
  ASSERT_TRUE(WaitFor([&] { return resident.Owner(); }));
  EXPECT_EQ(HandOver(place.Socket(), kNext).way, Way::Served);
}

TEST(HandoffResident, TheSocketMovesToTheNextResidentWhenTheFirstEnds) {
  Place place;
  CountingRun first;
  CountingRun second;
  second.name = "second";
  auto a = std::make_unique<Resident>(place.Options(), first.Function());
  ASSERT_TRUE(WaitFor([&] { return a->Owner(); }));
  Resident b(place.Options(), second.Function());
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(b.Owner()) << "the socket belongs to the first";
  Attempt served = HandOver(place.Socket(), kNext);
  ASSERT_EQ(served.way, Way::Served);
  EXPECT_EQ(served.reply.chunks[0].bytes, "first:next\n");

  a.reset();
  ASSERT_TRUE(WaitFor([&] { return b.Owner(); }, 2s));
  served = HandOver(place.Socket(), kNext);
  ASSERT_EQ(served.way, Way::Served) << served.why;
  EXPECT_EQ(served.reply.chunks[0].bytes, "second:next\n");
}

// A control costs the resident no thread of its own: one after another they are run by the few
// workers that take turns on the socket (never more than the connections allowed at once), and
// one that stalls has another worker run the next.
TEST(HandoffResident, ControlsOneAfterAnotherShareTheWorkersAndAStalledOneHoldsUpNoOther) {
  Place place;
  auto threads = std::make_shared<std::set<pid_t>>();
  auto mu = std::make_shared<std::mutex>();
  Resident resident(place.Options(), [threads, mu](const Request&, const std::function<bool()>& confirm) {
    if (!confirm()) return Outcome{};
    std::lock_guard lock(*mu);
    threads->insert(::gettid());
    return Outcome{.served = true, .reason = "", .reply = {}};
  });
  ASSERT_TRUE(WaitFor([&] { return resident.Owner(); }));
  HandOverOptions options;
  options.answer_deadline = 2s;  // a busy machine may be slow to schedule the worker
  for (int i = 0; i < 20; ++i) ASSERT_EQ(HandOver(place.Socket(), kNext, options).way, Way::Served) << i;
  {
    std::lock_guard lock(*mu);
    EXPECT_LE(threads->size(), ResidentOptions{}.max_connections);
  }
  // Holds its worker until the request deadline (300 ms here) passes.
  const int stalled = ConnectRaw(place.Socket());
  ASSERT_GE(stalled, 0);
  std::this_thread::sleep_for(50ms);
  options.answer_deadline = 250ms;
  const Attempt a = HandOver(place.Socket(), kNext, options);
  EXPECT_EQ(a.way, Way::Served) << a.why;
  ::close(stalled);
}

TEST(HandoffResident, ConnectionsPastTheLimitRunDirectly) {
  Place place;
  std::atomic<bool> release{false};
  ResidentOptions options = place.Options();
  options.max_connections = 1;
  Resident resident(options, [&](const Request&, const std::function<bool()>& confirm) {
    if (!confirm()) return Outcome{};
    while (!release) std::this_thread::sleep_for(5ms);
    return Outcome{.served = true, .reason = "", .reply = {}};
  });
  ASSERT_TRUE(WaitFor([&] { return resident.Owner(); }));
  std::thread busy([&] { EXPECT_EQ(HandOver(place.Socket(), kNext).way, Way::Served); });
  std::this_thread::sleep_for(100ms);
  const Attempt second = HandOver(place.Socket(), kNext);
  EXPECT_EQ(second.way, Way::Direct) << second.why;
  release = true;
  busy.join();
}

}  // namespace
}  // namespace melko::handoff
