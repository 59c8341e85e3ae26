// Shell commands handed to a running melko, end to end: the built melko against the emulator,
// a follower as the resident, and every control case compared with its direct run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "cmd/hand_over.hpp"
#include "cmd/root.hpp"
#include "handoff/hand_over.hpp"
#include "handoff/socket_dir.hpp"
#include "handoff/wire.hpp"
#include "support/emulated_account.hpp"

namespace melko {
namespace {

using namespace std::chrono_literals;
using testing::EmulatedAccount;
using testing::ProcessResult;
using Clock = std::chrono::steady_clock;

// The emulator's clock stands still, so that the status JSON's timestamp is the same however
// often the world is set up again.
class FixedClock final : public melko::Clock {
 public:
  WallTime Now() const override { return now_; }

 private:
  WallTime now_ = WallTime::FromSystem(std::chrono::system_clock::now());
};

emulator::Options StillOptions() {
  emulator::Options o;
  o.clock = std::make_shared<FixedClock>();
  return o;
}

const std::string kDevice = "d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0";

emulator::WorldSetup Playing() {
  emulator::WorldSetup s;
  emulator::DeviceSetup d;
  d.id = kDevice;
  d.name = "Kitchen & <Den>";
  d.is_active = true;
  d.volume_percent = 98;
  s.devices = std::vector<emulator::DeviceSetup>{d};
  emulator::PlaybackSetup p;
  p.context_uri = "spotify:album:" + emulator::Catalogue::Standard().albums()[0].id;
  p.offset = 1;
  p.progress_ms = 30000;
  p.is_playing = false;  // paused, so that the position stands still
  s.playback = p;
  return s;
}

emulator::WorldSetup Idle() {
  emulator::WorldSetup s;
  s.devices = std::vector<emulator::DeviceSetup>{};
  s.clear_playback = true;
  return s;
}

// A melko left running in the background, with its standard error in a file.
class Background {
 public:
  Background(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
             const std::string& err_file)
      : err_file_(err_file) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> argv{MELKO_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    std::vector<std::string> env_strings;
    for (const auto& [k, v] : env) env_strings.push_back(k + "=" + v);
    std::vector<char*> cenv;
    for (auto& s : env_strings) cenv.push_back(s.data());
    cenv.push_back(nullptr);
    if (posix_spawn(&pid_, cargv[0], &actions, nullptr, cargv.data(), cenv.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Background() { Stop(); }
  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  void Signal(int sig) const {
    if (pid_ > 0) ::kill(pid_, sig);
  }
  bool Running() const {
    int status = 0;
    return pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == 0;
  }
  std::string Err() const {
    std::ifstream in(err_file_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // How many commands it ran for the shell so far.
  int Served() const {
    const std::string err = Err();
    int n = 0;
    for (auto at = err.find("handoff: ran a command for the shell"); at != std::string::npos;
         at = err.find("handoff: ran a command for the shell", at + 1)) {
      ++n;
    }
    return n;
  }

 private:
  pid_t pid_ = -1;
  std::string err_file_;
};

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds within = 10s) {
  const auto until = Clock::now() + within;
  while (Clock::now() < until) {
    if (done()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return done();
}

class HandoffEndToEnd : public ::testing::Test {
 protected:
  HandoffEndToEnd() : account_(StillOptions()) {
    std::filesystem::create_directories(Runtime());
    env_ = account_.MelkoEnv();
    env_["XDG_RUNTIME_DIR"] = Runtime();
    // A busy machine may take longer than the shell's usual 50 ms to schedule the resident.
    env_["MELKO_HANDOFF_WAIT_MS"] = "3000";
  }
  std::string Runtime() const { return account_.home().root() + "/run"; }
  std::string Socket() const { return handoff::SocketPath(Runtime() + "/melko"); }

  // A follower that serves, started with --verbose so that it logs each command it ran.
  std::unique_ptr<Background> StartResident(const std::string& name) {
    auto resident = std::make_unique<Background>(std::vector<std::string>{"--verbose", "nowplaying", "--follow"}, env_,
                                                 account_.home().root() + "/" + name + ".err");
    EXPECT_TRUE(WaitFor([&] { return std::filesystem::exists(Socket()); })) << resident->Err();
    return resident;
  }

  ProcessResult Melko(const std::vector<std::string>& args, bool direct) {
    std::vector<std::string> argv{MELKO_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    auto env = env_;
    if (direct) env["MELKO_NO_HANDOFF"] = "1";
    return testing::RunProcess(argv, env);
  }

  // The world as each case begins: set up again, nothing cached, the device file as given.
  void Reset(const emulator::WorldSetup& world, bool device_file) {
    ASSERT_TRUE(account_.emu().Apply(world).ok());
    std::filesystem::remove_all(account_.home().TmpDir());
    std::filesystem::create_directories(account_.home().TmpDir());
    const std::string device = account_.home().MelkoDir() + "/device.json";
    if (device_file) {
      std::ofstream(device) << "{\n \"id\": \"" << kDevice << "\",\n \"name\": \"Kitchen\"\n}";
    } else {
      std::filesystem::remove(device);
    }
  }

  EmulatedAccount account_;
  std::map<std::string, std::string> env_;
};

struct ControlCase {
  std::vector<std::string> args;
  bool idle = false;         // nothing plays and there are no devices
  bool device_file = true;   // a device is remembered
  std::string fault_method;  // a 503 for the first such request
  std::string fault_path;
};

TEST_F(HandoffEndToEnd, EveryControlCasePrintsTheSameHandedOverAsDirectly) {
  const std::string track = emulator::Catalogue::Standard().tracks()[2].id;
  const std::string album = emulator::Catalogue::Standard().albums()[1].id;
  const std::string artist = emulator::Catalogue::Standard().artists()[0].id;
  const std::vector<ControlCase> cases = {
      {{"play"}},
      {{"s"}},
      {{"pause"}},
      {{"toggleplay"}},
      {{"next"}},
      {{"n"}},
      {{"next", "2"}},
      {{"next", "0"}},
      {{"next", "x"}},
      {{"next", "1", "2"}},
      {{"next", "--help"}},
      {{"previous"}},
      {{"seek", "f"}},
      {{"seek", "b"}},
      {{"seek", "90"}},
      {{"seek", "x"}},
      {{"seek"}},
      {{"volume", "up"}},
      {{"volume", "down"}},
      {{"volume", "70"}},
      {{"volume", "loud"}},
      {{"mute"}},
      {{"unmute"}},
      {{"shuffle"}},
      {{"repeat"}},
      {{"like"}},
      {{"unlike"}},
      {{"playurl", "https://open.spotify.com/track/" + track + "?si=x"}},
      {{"playurl", "spotify:track:" + track}},
      {{"status"}},
      {{"status", "--format", "waybar"}},
      {{"status", "--format", "xml"}},
      {{"status", "--follow"}},
      {{"nowplaying"}},
      {{"now"}},
      {{"nowplaying", "--format", "{icon} {title:12} by {artist} [{progress}/{duration}] {volume}%"}},
      {{"nowplaying", "--format", "{title"}},
      {{"link"}},
      {{"yy"}},
      {{"linkcontext"}},
      {{"devices"}},
      {{"queue"}},
      {{"queue", "--json"}},
      {{"queue", "add", "https://open.spotify.com/track/" + track}},
      {{"queue", "add", "spotify:album:" + album}},
      {{"queue", "add", "spotify:artist:" + artist}},
      {{"queue", "add", "not a link"}},
      {{"queue", "remove", "x"}},
      {{"queue", "add"}},
      // Nothing plays and no device is there.
      {{"pause"}, true},
      {{"play"}, true, false},
      {{"next"}, true, false},
      {{"next"}, true, true},
      {{"mute"}, true},
      {{"like"}, true},
      {{"shuffle"}, true},
      {{"status"}, true},
      {{"nowplaying"}, true},
      {{"nowplaying", "--format", "{title}"}, true},
      {{"link"}, true},
      {{"linkcontext"}, true},
      {{"devices"}, true},
      {{"queue"}, true},
      {{"queue", "add", "spotify:track:" + track}, true, false},
      // The service fails.
      {{"next"}, false, true, "POST", "/v1/me/player/next"},
      {{"volume", "40"}, false, true, "PUT", "/v1/me/player/volume"},
      {{"devices"}, false, true, "GET", "/v1/me/player/devices"},
      {{"queue"}, false, true, "GET", "/v1/me/player/queue"},
      {{"queue", "add", "spotify:track:" + track}, false, true, "POST", "/v1/me/player/queue"},
      {{"queue", "add", "spotify:album:" + album}, false, true, "POST", "/v1/me/player/queue"},
  };
  auto resident = StartResident("resident");
  for (const auto& c : cases) {
    std::string name;
    for (const auto& a : c.args) name += a + " ";
    name += c.idle ? "(idle)" : "";
    name += c.fault_path.empty() ? "" : "(503)";
    const auto run = [&](bool direct) {
      Reset(c.idle ? Idle() : Playing(), c.device_file);
      if (!c.fault_path.empty())
        account_.emu().AddFault(c.fault_method, c.fault_path, emulator::Fault::ServerError(503));
      return Melko(c.args, direct);
    };
    const ProcessResult direct = run(true);
    const int served_before = resident->Served();
    const ProcessResult handed = run(false);
    EXPECT_EQ(handed.out, direct.out) << name;
    EXPECT_EQ(handed.err, direct.err) << name;
    EXPECT_EQ(handed.exit_code, direct.exit_code) << name;
    // A command line the parser refuses is answered without being run, and --follow stays here.
    const bool runs = c.args[0] != "status" || c.args.size() == 1 || (c.args.size() > 2 && c.args[2] == "waybar");
    if (runs && c.args.back() != "--help" && direct.err.rfind("Error: accepts", 0) != 0 &&
        direct.err.rfind("Error: requires", 0) != 0 && direct.err.rfind("Error: unknown format", 0) != 0 &&
        direct.err.find("--follow needs") == std::string::npos && direct.err.find("unclosed") == std::string::npos) {
      EXPECT_TRUE(WaitFor([&] { return resident->Served() == served_before + 1; }, 2s))
          << name << " was not handed over";
    }
  }
}

TEST_F(HandoffEndToEnd, VerboseSaysWhichWayItWentAndTheVariableTurnsItOff) {
  Reset(Playing(), true);
  ProcessResult r = Melko({"-v", "pause"}, false);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.err.find("\"handoff: running here: no resident (No such file or directory)\""), std::string::npos)
      << r.err;

  auto resident = StartResident("resident");
  r = Melko({"-v", "pause"}, false);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err.rfind("{\"level\":\"trace\",\"message\":\"handoff: handed over to the running melko\"}\n", 0), 0u)
      << r.err;
  r = Melko({"-v", "pause"}, true);
  EXPECT_EQ(r.err.rfind("{\"level\":\"trace\",\"message\":\"handoff: running here: MELKO_NO_HANDOFF=1\"}\n", 0), 0u)
      << r.err;

  // Another home is another environment: the resident declines and the command runs here.
  auto other = env_;
  other["TMPDIR"] = account_.home().root() + "/elsewhere";
  std::filesystem::create_directories(other["TMPDIR"]);
  r = testing::RunProcess({MELKO_BINARY, "-v", "pause"}, other);
  EXPECT_NE(r.err.find("handoff: running here: the resident declined: its environment differs"), std::string::npos)
      << r.err;
}

// What may be handed over is the command table's to say; the resident refuses every other
// command however the request names it, and runs nothing for it.
TEST_F(HandoffEndToEnd, TheResidentServesOnlyWhatTheCommandTableHandsOver) {
  std::set<std::string> handed;
  for (const auto& entry : cmd::CommandTable()) {
    if (entry.hands_over) handed.insert(std::string(entry.name()));
  }
  EXPECT_EQ(handed,
            (std::set<std::string>{"devices", "like",   "link",       "linkcontext", "mute",   "next",   "nowplaying",
                                   "pause",   "play",   "playurl",    "previous",    "queue",  "repeat", "seek",
                                   "shuffle", "status", "toggleplay", "unlike",      "unmute", "volume"}));

  Reset(Playing(), true);
  auto resident = StartResident("resident");
  const Environment env = [this](const std::string& name) -> std::optional<std::string> {
    const auto it = env_.find(name);
    return it == env_.end() ? std::nullopt : std::optional<std::string>(it->second);
  };
  handoff::HandOverOptions options;
  options.answer_deadline = 3000ms;
  const auto offer = [&](const std::vector<std::string>& args) {
    return handoff::HandOver(Socket(), {.cwd = cmd::CurrentDir(), .env = cmd::RunShapingEnvironment(env), .args = args},
                             options);
  };
  for (const auto& entry : cmd::CommandTable()) {
    if (entry.hands_over) continue;
    const std::string name(entry.name());
    const handoff::Attempt a = offer(std::vector<std::string>{name});
    EXPECT_EQ(a.way, handoff::Way::Direct) << name;
    EXPECT_NE(a.why.find("not a command that is handed over"), std::string::npos) << name << ": " << a.why;
    for (const auto& alias : entry.aliases) {
      EXPECT_EQ(offer({"-v", std::string(alias)}).way, handoff::Way::Direct) << alias;
    }
  }
  // A command handed over stays here in the form that runs on.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"status", "--follow", "--format", "waybar"},
                                               std::vector<std::string>{"nowplaying", "--follow"}}) {
    const handoff::Attempt a = offer(args);
    EXPECT_EQ(a.way, handoff::Way::Direct) << args[0];
    EXPECT_NE(a.why.find("the command runs on here"), std::string::npos) << a.why;
  }
  EXPECT_EQ(resident->Served(), 0);
  // The follower's own polling is all the emulator saw: nothing was run for these requests.
  for (const auto& r : account_.emu().Requests()) {
    EXPECT_EQ(r.method, "GET") << r.method << " " << r.path;
  }
  // And the resident still serves what it should.
  const handoff::Attempt next = offer({"pause"});
  EXPECT_EQ(next.way, handoff::Way::Served) << next.why;
}

TEST_F(HandoffEndToEnd, TheSocketMovesToTheSecondResidentWhenTheFirstEnds) {
  Reset(Playing(), true);
  auto first = StartResident("first");
  Background second({"--verbose", "nowplaying", "--follow"}, env_, account_.home().root() + "/second.err");
  std::this_thread::sleep_for(300ms);
  ASSERT_EQ(Melko({"pause"}, false).exit_code, 0);
  EXPECT_TRUE(WaitFor([&] { return first->Served() == 1; }, 2s));
  EXPECT_EQ(second.Served(), 0);

  first->Stop();  // killed: no clean-up of its own
  bool moved = WaitFor(
      [&] {
        const ProcessResult r = Melko({"-v", "pause"}, false);
        return r.err.find("handed over to the running melko") != std::string::npos;
      },
      5s);
  EXPECT_TRUE(moved);
  EXPECT_GE(second.Served(), 1);
}

// A socket that takes connections and never answers, as a hung resident's does; and the file a
// killed resident leaves behind.
TEST_F(HandoffEndToEnd, AHungResidentOrAStaleSocketFallsBackToTheDirectWay) {
  ASSERT_TRUE(handoff::PrepareDir(Runtime() + "/melko").ok());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, Socket().c_str(), sizeof addr.sun_path - 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(fd, 4), 0);

  Reset(Playing(), true);
  const ProcessResult direct = Melko({"nowplaying"}, true);
  Reset(Playing(), true);
  env_.erase("MELKO_HANDOFF_WAIT_MS");  // the shell's own deadline
  const auto began = Clock::now();
  ProcessResult hung = Melko({"-v", "nowplaying"}, false);
  EXPECT_LT(Clock::now() - began, 3s);
  EXPECT_EQ(hung.exit_code, 0);
  EXPECT_EQ(hung.out, direct.out);
  EXPECT_NE(hung.err.find("handoff: running here: no answer within 50 ms"), std::string::npos) << hung.err;

  ::close(fd);  // the file stays: now it is stale
  Reset(Playing(), true);
  ProcessResult stale = Melko({"-v", "nowplaying"}, false);
  EXPECT_EQ(stale.out, direct.out);
  EXPECT_NE(stale.err.find("handoff: running here: no resident (Connection refused)"), std::string::npos) << stale.err;
}

// Whatever the socket is sent, the melko that serves it answers it with a refusal, runs nothing
// for it and goes on with its own work and with the shell's next command.
TEST_F(HandoffEndToEnd, ARunningMelkoRefusesGarbledAndOversizedRequestsAndCarriesOn) {
  Reset(Playing(), true);
  auto resident = StartResident("resident");
  std::string oversized = "MLK2";
  handoff::PutU32(oversized, 1u << 24);
  oversized += std::string(64 * 1024, 'x');
  handoff::Request wrong_args{.cwd = cmd::CurrentDir(), .env = {}, .args = {}};
  std::string bad_count = handoff::EncodeRequest(wrong_args);
  bad_count[12] = '\xff';  // a string count far past the limit
  for (const std::string& sent :
       {oversized, std::string("GET / HTTP/1.1\r\nHost: x\r\n\r\n"), std::string(5000, '\0'), bad_count}) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, Socket().c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
    (void)!::send(fd, sent.data(), sent.size(), MSG_NOSIGNAL);
    char first = 0;
    EXPECT_EQ(::recv(fd, &first, 1, 0), 1);
    EXPECT_EQ(first, handoff::kDecline);
    ::close(fd);
  }
  EXPECT_TRUE(resident->Running());
  EXPECT_EQ(resident->Served(), 0);
  EXPECT_NE(resident->Err().find("handoff: dropped a garbled, oversized or late request"), std::string::npos)
      << resident->Err();
  const ProcessResult r = Melko({"-v", "pause"}, false);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("handed over to the running melko"), std::string::npos) << r.err;
  EXPECT_TRUE(WaitFor([&] { return resident->Served() == 1; }));
}

// A melko that serves the socket and then stops (here: SIGSTOP) takes the connection and never
// answers; the shell runs the command itself once its own deadline has passed.
TEST_F(HandoffEndToEnd, AStoppedResidentIsPassedByWithinTheShellsDeadline) {
  Reset(Playing(), true);
  const ProcessResult direct = Melko({"nowplaying"}, true);
  auto resident = StartResident("resident");
  resident->Signal(SIGSTOP);
  env_.erase("MELKO_HANDOFF_WAIT_MS");
  Reset(Playing(), true);
  const auto began = Clock::now();
  const ProcessResult r = Melko({"-v", "nowplaying"}, false);
  EXPECT_LT(Clock::now() - began, 3s);
  resident->Signal(SIGCONT);
  EXPECT_EQ(r.exit_code, direct.exit_code);
  EXPECT_EQ(r.out, direct.out);
  EXPECT_NE(r.err.find("handoff: running here: no answer within 50 ms"), std::string::npos) << r.err;
  EXPECT_EQ(resident->Served(), 0);
}

}  // namespace
}  // namespace melko
