// `cmake --install` of this build: the programs, the manual page, the completions where each
// shell looks for packages' ones, the licence and the changelog, and a user unit that names the
// installed melko, whatever the prefix and wherever DESTDIR stages the files.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/melko_process.hpp"

namespace melko {
namespace {

using testing::MelkoHome;
using testing::ProcessResult;

ProcessResult Install(const MelkoHome& home, const std::string& prefix, const std::string& destdir = "") {
  std::map<std::string, std::string> env;
  if (!destdir.empty()) env["DESTDIR"] = destdir;
  return home.Run({"--install", MELKO_BUILD_DIR, "--prefix", prefix}, env, MELKO_CMAKE);
}

std::string UnitExecStart(const std::string& unit) {
  const auto at = unit.find("\nExecStart=");
  if (at == std::string::npos) return "";
  return unit.substr(at + 11, unit.find('\n', at + 1) - at - 11);
}

// Checks what an install under `root` (the prefix, or DESTDIR and the prefix) holds.
void ExpectInstalled(const MelkoHome& home, const std::string& root) {
  for (const char* file : {"bin/melko", "libexec/melko/melko-mpris"}) {
    EXPECT_TRUE(std::filesystem::is_regular_file(root + "/" + file)) << file;
  }
  const std::pair<const char*, const char*> completions[] = {
      {"share/bash-completion/completions/melko", "bash"},
      {"share/zsh/vendor-completions/_melko", "zsh"},
      {"share/fish/vendor_completions.d/melko.fish", "fish"},
  };
  for (const auto& [file, shell] : completions) {
    EXPECT_EQ(testing::FileText(root + "/" + file), home.Run({"completion", shell}).out) << file;
  }
  for (const char* file : {"share/man/man1/melko.1.gz", "share/doc/melko/copyright", "share/doc/melko/changelog.gz"}) {
    EXPECT_TRUE(std::filesystem::is_regular_file(root + "/" + file)) << file;
  }
  EXPECT_FALSE(std::filesystem::exists(root + "/bin/melko-emulator")) << "the emulator is installed only on request";
}

TEST(Install, UnderAnyPrefixTheUnitStartsThatMelko) {
  MelkoHome home;
  for (const std::string& prefix : {home.root() + "/local", home.root() + "/with blank"}) {
    const auto r = Install(home, prefix);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    ExpectInstalled(home, prefix);
    const std::string unit = testing::FileText(prefix + "/lib/systemd/user/melko-mpris.service");
    const std::string melko = prefix + "/bin/melko";
    EXPECT_EQ(UnitExecStart(unit),
              (prefix.find(' ') == std::string::npos ? melko : "\"" + melko + "\"") + " mpris $MELKO_MPRIS_ARGS")
        << unit;
    const auto version = home.Run({"--version"}, {}, melko);
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_EQ(version.out.rfind("melko " MELKO_PROJECT_VERSION, 0), 0u) << version.out;
  }
}

TEST(Install, DestdirStagesTheFilesAndStaysOutOfTheUnit) {
  MelkoHome home;
  const std::string stage = home.root() + "/stage";
  const auto r = Install(home, "/usr", stage);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  ExpectInstalled(home, stage + "/usr");
  const std::string unit = testing::FileText(stage + "/usr/lib/systemd/user/melko-mpris.service");
  // The bridge's options come from the unit's setting (empty: no notifications).
  EXPECT_EQ(UnitExecStart(unit), "/usr/bin/melko mpris $MELKO_MPRIS_ARGS") << unit;
  EXPECT_NE(unit.find("\nEnvironment=MELKO_MPRIS_ARGS=\n"), std::string::npos) << unit;
  EXPECT_NE(unit.find("\nBusName=org.mpris.MediaPlayer2.melko\n"), std::string::npos) << unit;
  if (std::system("command -v systemd-analyze >/dev/null 2>&1") == 0) {
    // systemd reads it as a user unit. It checks that the program it names is there, so the
    // stage's melko stands in for /usr/bin/melko.
    const std::string runtime = home.root() + "/run";
    std::filesystem::create_directory(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    const auto verify =
        home.Run({"-c",
                  "sed \"s|^ExecStart=/usr|ExecStart=$0/usr|\" \"$0/usr/lib/systemd/user/melko-mpris.service\" "
                  "> \"$0/melko-mpris.service\" && systemd-analyze --user verify \"$0/melko-mpris.service\"",
                  stage},
                 {{"XDG_RUNTIME_DIR", runtime}}, "/bin/sh");
    EXPECT_EQ(verify.exit_code, 0) << verify.out << verify.err;
  }
}

}  // namespace
}  // namespace melko
