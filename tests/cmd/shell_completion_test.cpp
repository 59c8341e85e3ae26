// The README's lines that install the completion for one user, followed in a fresh home in each
// shell as a new user would, then a TAB in that shell (in tmux) completes a command and a flag's
// value.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/melko_process.hpp"
#include "support/tmux_session.hpp"

namespace melko {
namespace {

using testing::MelkoHome;

// The lines under "# <shell>" in the README's block of per-user completion lines.
std::string ReadmeLines(const std::string& shell) {
  const std::string readme = testing::FileText(MELKO_SOURCE_DIR "/README.md");
  const auto block = readme.find("```sh\n# bash");
  if (block == std::string::npos) return "";
  std::string lines;
  bool mine = false;
  for (const auto& line : testing::Lines(readme.substr(block + 6, readme.find("```", block + 6) - block - 6))) {
    if (line.rfind("# ", 0) == 0) {
      mine = line.rfind("# " + shell, 0) == 0;
    } else if (mine) {
      lines += line + "\n";
    }
  }
  return lines;
}

struct ShellCase {
  std::string shell;
  std::vector<std::string> run_lines;  // how the README's lines are run, before the script
};

class PerUserCompletion : public ::testing::TestWithParam<ShellCase> {};

TEST_P(PerUserCompletion, TheReadmeLinesMakeTabComplete) {
  const ShellCase& c = GetParam();
  if (!testing::HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  int status = 0;
  testing::Shell("command -v " + c.shell, &status);
  if (status != 0) GTEST_SKIP() << c.shell << " is not installed";
  if (c.shell == "bash" && !std::filesystem::exists("/usr/share/bash-completion/bash_completion")) {
    GTEST_SKIP() << "bash-completion is not installed";
  }
  MelkoHome home;
  const std::string user_home = home.root() + "/user";
  std::filesystem::create_directories(user_home);
  // What a new account gets (adduser copies /etc/skel): Debian's ~/.bashrc loads bash-completion.
  if (std::filesystem::exists("/etc/skel/.bashrc")) {
    std::filesystem::copy_file("/etc/skel/.bashrc", user_home + "/.bashrc");
  }
  const std::string bin = home.root() + "/bin";
  std::filesystem::create_directories(bin);
  std::filesystem::create_symlink(MELKO_BINARY, bin + "/melko");
  // Only what a login gives: no XDG_CONFIG_HOME, so ~/.config is where fish looks.
  const std::map<std::string, std::string> env = {
      {"HOME", user_home}, {"PATH", bin + ":/usr/bin:/bin"}, {"LANG", "C.UTF-8"}};

  const std::string lines = ReadmeLines(c.shell);
  ASSERT_FALSE(lines.empty()) << "no README lines for " << c.shell;
  std::vector<std::string> argv = c.run_lines;
  argv.push_back(lines);
  const auto installed = testing::RunProcess(argv, env);
  ASSERT_EQ(installed.exit_code, 0) << lines << installed.err;

  testing::TmuxSession tmux("completion-" + c.shell,
                            "env -i HOME=" + testing::ShellQuote(user_home) +
                                " PATH=" + testing::ShellQuote(bin + ":/usr/bin:/bin") +
                                " LANG=C.UTF-8 TERM=tmux-256color " + c.shell,
                            100, 30);
  ASSERT_TRUE(tmux.started());
  std::string screen;
  ASSERT_TRUE(
      tmux.WaitFor([](const std::string& s) { return s.find_first_not_of(" \n") != std::string::npos; }, &screen))
      << "no prompt";
  tmux.Literal("melko stat");
  tmux.Keys("Tab");
  ASSERT_TRUE(tmux.WaitForText("melko status", &screen)) << screen;
  tmux.Literal("--format ");
  tmux.Keys("Tab");
  ASSERT_TRUE(tmux.WaitForText("melko status --format waybar", &screen)) << screen;
  // What the shell's line holds, not what it only suggests: echo it.
  tmux.Keys("C-a");
  tmux.Literal("echo ");
  tmux.Keys("Enter");
  EXPECT_TRUE(tmux.WaitFor(
      [](const std::string& s) {
        for (auto line : testing::Lines(s)) {
          while (!line.empty() && line.back() == ' ') line.pop_back();
          if (line == "melko status --format waybar") return true;
        }
        return false;
      },
      &screen))
      << screen;
}

INSTANTIATE_TEST_SUITE_P(Shells, PerUserCompletion,
                         ::testing::Values(ShellCase{"bash", {"bash", "--norc", "--noprofile", "-e", "-c"}},
                                           ShellCase{"zsh", {"zsh", "-f", "-e", "-c"}},
                                           ShellCase{"fish", {"fish", "--no-config", "-c"}}),
                         [](const auto& shell_case) { return shell_case.param.shell; });

}  // namespace
}  // namespace melko
