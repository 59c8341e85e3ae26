// melko's local files read with the built melko: only regular files, never blocking, never
// from the working folder.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "support/emulated_account.hpp"

namespace melko {
namespace {

using testing::EmulatedAccount;

// A second for the whole process; sanitizers make every start-up several times slower.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr double kProcessBound = 5.0;
#else
constexpr double kProcessBound = 1.0;
#endif

TEST(LocalFiles, AFifoOrALinkToDevZeroEndsAtOnceWithAClearError) {
  struct Case {
    std::string leaf;
    std::string command;
    int exit_code;
  };
  const Case cases[] = {
      {"client.yml", "pause", 2},
      {"auth.json", "pause", 2},
      {"device.json", "next", 1},
      {"radio.json", "refillradio", 1},
  };
  for (const auto& c : cases) {
    for (const std::string kind : {"fifo", "/dev/zero"}) {
      EmulatedAccount account;
      if (c.leaf == "radio.json") {
        // The refill reads the radio's file only while something plays.
        emulator::WorldSetup s;
        s.devices = std::vector<emulator::DeviceSetup>{{.name = "Laptop", .is_active = true}};
        s.playlists = {{.name = "Mix", .tracks = 10}};
        s.playback = emulator::PlaybackSetup{.context_uri = "setup:playlist:0", .is_playing = true};
        ASSERT_TRUE(account.emu().Apply(s).ok());
      }
      const std::string path = account.home().MelkoDir() + "/" + c.leaf;
      std::filesystem::remove(path);
      if (kind == "fifo") {
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
      } else {
        std::filesystem::create_symlink("/dev/zero", path);
      }
      const auto start = std::chrono::steady_clock::now();
      auto r = account.RunMelko({c.command});
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      EXPECT_LT(seconds, kProcessBound) << c.leaf << " as " << kind;
      EXPECT_EQ(r.exit_code, c.exit_code) << c.leaf << " as " << kind << ": " << r.err;
      EXPECT_NE(r.err.find(path + ": not a regular file"), std::string::npos)
          << c.leaf << " as " << kind << ": " << r.err;
    }
  }
}

TEST(LocalFiles, WithoutHomeTheWorkingFolderIsNeverRead) {
  EmulatedAccount account;
  // A configuration in the working folder whose secret command would leave a mark.
  const std::string work = account.home().root() + "/work";
  const std::string mark = account.home().root() + "/ran";
  account.home().dir().Write("work/melko/client.yml",
                             "client_id: id\nclient_secret_cmd: touch " + mark + "\nport: 8888\n");
  account.home().dir().Write("work/melko/auth.json", account.home().dir().Read("config/melko/auth.json"));
  auto env = account.MelkoEnv();
  env.erase("HOME");
  env.erase("XDG_CONFIG_HOME");
  auto r = testing::RunProcess({"/bin/sh", "-c", "cd " + work + " && exec " MELKO_BINARY " pause"}, env);
  EXPECT_FALSE(std::filesystem::exists(mark)) << r.out << r.err;
  EXPECT_EQ(r.out.find(work), std::string::npos) << r.out;
  EXPECT_EQ(r.err.find(work), std::string::npos) << r.err;
  // The password database's home is used instead.
  const passwd* me = getpwuid(geteuid());
  ASSERT_NE(me, nullptr);
  const std::string mentioned = r.out + r.err;
  if (r.exit_code == 2 && mentioned.find("PLEASE WRITE YOUR CONFIG FILE IN") != std::string::npos) {
    EXPECT_NE(mentioned.find(std::string(me->pw_dir) + "/.config/melko/client.yml"), std::string::npos) << mentioned;
  }
}

}  // namespace
}  // namespace melko
