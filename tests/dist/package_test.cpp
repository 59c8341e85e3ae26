// The Debian package as a packager makes it: a release build of the two shipped programs alone
// (no tests, no emulator) in a folder of its own, `cpack -G DEB`, and the package unpacked into
// a throwaway root, where the programs run, the manual page reads, the completions and the unit
// are in their places and lintian finds no error.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <regex>

#include "support/melko_process.hpp"
#include "support/tmux_session.hpp"

extern char** environ;

namespace melko {
namespace {

using testing::MelkoHome;

bool Have(const std::string& program) {
  int status = 0;
  testing::Shell("command -v " + program + " >/dev/null 2>&1", &status);
  return status == 0;
}

// This process's environment: the packaging build sees what a packager's shell would (PATH,
// a compiler cache's settings).
std::map<std::string, std::string> OwnEnvironment() {
  std::map<std::string, std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry(*e);
    const auto eq = entry.find('=');
    if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  return env;
}

std::string Field(const std::string& control, const std::string& name) {
  std::smatch m;
  if (std::regex_search(control, m, std::regex("(^|\n)" + name + ": ([^\n]*)"))) return m[2];
  return "";
}

class Package : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!Have("dpkg-deb")) return;
    // The README's packaging build: release, the two programs alone, the shared libraries of
    // the system (a package must not carry copies of them). Kept between runs, so a second run
    // rebuilds only what changed. Warnings are errors, as the compiler at -O3 sees more than
    // the -O2 of the other builds.
    const std::string build = MELKO_PACKAGE_BUILD_DIR;
    std::vector<std::string> configure = {MELKO_CMAKE,
                                          "-S",
                                          MELKO_SOURCE_DIR,
                                          "-B",
                                          build,
                                          "-G",
                                          MELKO_CMAKE_GENERATOR,
                                          "-DCMAKE_BUILD_TYPE=Release",
                                          "-DMELKO_BUILD_TESTS=OFF",
                                          "-DMELKO_STATIC_DEPS=OFF",
                                          "-DMELKO_WERROR=ON",
                                          "-DCMAKE_CXX_COMPILER=" MELKO_CXX_COMPILER,
                                          "-DCMAKE_C_COMPILER=" MELKO_C_COMPILER};
    if (std::string(MELKO_CXX_LAUNCHER).size() > 0) {
      configure.push_back("-DCMAKE_CXX_COMPILER_LAUNCHER=" MELKO_CXX_LAUNCHER);
    }
    log_ = "";
    for (const auto& argv : std::vector<std::vector<std::string>>{
             configure,
             // Four compilers at most: the suite's other tests run beside this one.
             {MELKO_CMAKE, "--build", build, "-j", "4"},
             {MELKO_CPACK, "-G", "DEB", "--config", build + "/CPackConfig.cmake", "-B", build + "/packages"}}) {
      const auto r = testing::RunProcess(argv, OwnEnvironment());
      log_ += r.out + r.err;
      if (r.exit_code != 0) {
        failed_ = argv[0] + " " + argv[1] + " failed:\n" + log_;
        return;
      }
    }
    for (const auto& entry : std::filesystem::directory_iterator(build + "/packages")) {
      if (entry.path().extension() == ".deb") deb_ = entry.path().string();
    }
    if (deb_.empty()) failed_ = "cpack wrote no .deb:\n" + log_;
  }

  void SetUp() override {
    if (!Have("dpkg-deb")) GTEST_SKIP() << "dpkg-deb is not installed";
    ASSERT_EQ(failed_, "");
    root_ = home_.root() + "/root";
    const auto x = testing::RunProcess({"dpkg-deb", "-x", deb_, root_}, home_.Environment());
    ASSERT_EQ(x.exit_code, 0) << x.err;
  }

  std::string Path(const std::string& inside) const { return root_ + inside; }

  static std::string deb_;
  static std::string failed_;
  static std::string log_;
  MelkoHome home_;
  std::string root_;
};
std::string Package::deb_;
std::string Package::failed_;
std::string Package::log_;

TEST_F(Package, NamesTheLibrariesLoadedLaterAndThoseLinked) {
  const auto control = testing::RunProcess({"dpkg-deb", "-f", deb_}, home_.Environment());
  ASSERT_EQ(control.exit_code, 0) << control.err;
  EXPECT_EQ(Field(control.out, "Package"), "melko");
  EXPECT_EQ(Field(control.out, "Version"), MELKO_PROJECT_VERSION);
  EXPECT_NE(Field(control.out, "Maintainer"), "");
  const std::string depends = Field(control.out, "Depends");
  // Opened with dlopen, so only this list names them.
  for (const char* library : {"libcurl4 (>= 7.85.0)", "libmicrohttpd12"}) {
    EXPECT_NE(depends.find(library), std::string::npos) << library << " missing in: " << depends;
  }
  // Found by dpkg-shlibdeps: libc for both programs, libsdbus-c++ for the MPRIS helper.
  for (const char* library : {"libc6 (>= ", "libsdbus-c++1 (>= "}) {
    EXPECT_NE(depends.find(library), std::string::npos) << library << " missing in: " << depends;
  }
}

TEST_F(Package, TheProgramsRunFromWhereThePackagePutsThem) {
  const auto version = home_.Run({"--version"}, {}, Path("/usr/bin/melko"));
  EXPECT_EQ(version.exit_code, 0) << version.err;
  EXPECT_TRUE(std::regex_match(version.out, std::regex("melko " MELKO_PROJECT_VERSION "( \\(git [^)]+\\))?\n")))
      << version.out;
  // melko mpris finds the helper beside bin/ and hands over to it; with no session bus the
  // helper itself reports that, so it ran and its libraries loaded.
  const auto mpris = home_.Run({"mpris"}, {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home_.root() + "/no-bus"}},
                               Path("/usr/bin/melko"));
  EXPECT_NE(mpris.exit_code, 0);
  EXPECT_EQ(mpris.err.find("not installed"), std::string::npos) << mpris.err;
  EXPECT_EQ(mpris.err.find("error while loading shared libraries"), std::string::npos) << mpris.err;
  if (Have("file")) {
    for (const char* program : {"/usr/bin/melko", "/usr/libexec/melko/melko-mpris"}) {
      const auto kind = testing::RunProcess({"file", "-b", Path(program)}, home_.Environment());
      EXPECT_NE(kind.out.find(", stripped"), std::string::npos) << program << ": " << kind.out;
      EXPECT_NE(kind.out.find("pie executable"), std::string::npos) << program << ": " << kind.out;
    }
  }
}

TEST_F(Package, TheManualPageReads) {
  if (!Have("man")) GTEST_SKIP() << "man is not installed";
  const std::string page = Path("/usr/share/man/man1/melko.1.gz");
  ASSERT_TRUE(std::filesystem::is_regular_file(page));
  const auto man = testing::RunProcess(
      {"man", "--warnings", "-l", page},
      {{"PATH", "/usr/bin:/bin"}, {"MANWIDTH", "80"}, {"LANG", "C.UTF-8"}, {"MAN_KEEP_FORMATTING", ""}});
  EXPECT_EQ(man.exit_code, 0) << man.err;
  EXPECT_EQ(man.err, "");
  EXPECT_NE(man.out.find("melko - "), std::string::npos) << man.out.substr(0, 400);
  EXPECT_NE(man.out.find(MELKO_PROJECT_VERSION), std::string::npos);
  for (const char* section : {"SYNOPSIS", "COMMANDS", "EXIT STATUS", "FILES", "ENVIRONMENT"}) {
    EXPECT_NE(man.out.find(std::string("\n") + section + "\n"), std::string::npos) << section;
  }
}

TEST_F(Package, CompletionsLicenceChangelogAndUnitAreInPlace) {
  const std::string melko = Path("/usr/bin/melko");
  const std::pair<const char*, const char*> completions[] = {
      {"/usr/share/bash-completion/completions/melko", "bash"},
      {"/usr/share/zsh/vendor-completions/_melko", "zsh"},
      {"/usr/share/fish/vendor_completions.d/melko.fish", "fish"},
  };
  for (const auto& [file, shell] : completions) {
    const std::string script = testing::FileText(Path(file));
    EXPECT_FALSE(script.empty()) << file;
    EXPECT_EQ(script, home_.Run({"completion", shell}, {}, melko).out) << file;
  }

  const std::string unit = testing::FileText(Path("/usr/lib/systemd/user/melko-mpris.service"));
  // The program the unit starts is the melko of the package.
  std::smatch exec;
  ASSERT_TRUE(std::regex_search(unit, exec, std::regex("\nExecStart=([^ \n]+) mpris[ \n]"))) << unit;
  EXPECT_EQ(exec[1], "/usr/bin/melko");
  EXPECT_TRUE(std::filesystem::is_regular_file(Path(exec[1])));

  const std::string copyright = testing::FileText(Path("/usr/share/doc/melko/copyright"));
  const std::string licence = testing::FileText(MELKO_SOURCE_DIR "/LICENSE");
  EXPECT_EQ(copyright.rfind("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0), 0u);
  EXPECT_NE(copyright.find("\nLicense: Expat\n"), std::string::npos) << copyright;
  // Every line of the licence's terms is there, indented.
  const auto terms = licence.find("Permission is hereby granted");
  ASSERT_NE(terms, std::string::npos);
  for (const auto& line : testing::Lines(licence.substr(terms))) {
    if (!line.empty()) {
      EXPECT_NE(copyright.find("\n " + line + "\n"), std::string::npos) << line;
    }
  }
  // The newest changelog entry is this version's.
  const auto changelog =
      testing::RunProcess({"gzip", "-dc", Path("/usr/share/doc/melko/changelog.gz")}, {{"PATH", "/usr/bin:/bin"}});
  EXPECT_EQ(changelog.out.rfind("melko (" MELKO_PROJECT_VERSION ") ", 0), 0u) << changelog.out;
}

TEST_F(Package, LintianFindsNoError) {
  if (!Have("lintian")) GTEST_SKIP() << "lintian is not installed";
  const auto lintian = testing::RunProcess({"lintian", "--info", "--display-info", deb_}, OwnEnvironment());
  // Printed whatever the outcome, for the record.
  std::cout << "lintian " << deb_ << ":\n" << lintian.out << lintian.err;
  for (const auto& line : testing::Lines(lintian.out)) {
    EXPECT_NE(line.rfind("E: ", 0), 0u) << line;
  }
  // 1 when it found an error, 2 when it could not check the package at all.
  EXPECT_EQ(lintian.exit_code, 0) << lintian.err;
}

TEST_F(Package, TheProgramsAreHardenedAsDebiansOwn) {
  if (!Have("hardening-check")) GTEST_SKIP() << "hardening-check (devscripts) is not installed";
  for (const char* program : {"/usr/bin/melko", "/usr/libexec/melko/melko-mpris"}) {
    // Control-flow protection is compiled in where the compiler has it, but a program is marked
    // as protected only when every object linked into it is: Debian 12's own C start files
    // (Scrt1.o, crti.o) are not, so no program linked there is.
    const auto check = testing::RunProcess({"hardening-check", "--nocfprotection", Path(program)}, OwnEnvironment());
    std::cout << check.out;
    EXPECT_EQ(check.exit_code, 0) << check.out << check.err;
  }
}

}  // namespace
}  // namespace melko
