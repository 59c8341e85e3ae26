// The system clipboard writer: which program it picks, and feeding it the text.
#include "tui/clipboard.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <map>

#include "base/process.hpp"
#include "support/melko_process.hpp"

namespace melko::tui {
namespace {

// A folder of stand-in clipboard programs.
class FakePrograms {
 public:
  // A script called `name` that runs `body` with /bin/sh.
  void Add(const std::string& dir, const std::string& name, const std::string& body) {
    dir_.Write(dir + "/" + name, "#!/bin/sh\n" + body + "\n");
    // The execute bit is needed for the script to be started as a program.
    chmod(Path(dir + "/" + name).c_str(), 0755);
  }
  std::string Path(const std::string& relative) const { return dir_.path() + "/" + relative; }
  std::string Read(const std::string& relative) const { return dir_.Read(relative); }
  bool Exists(const std::string& relative) const { return dir_.Exists(relative); }

 private:
  testing::TempDir dir_;
};

TEST(TuiClipboard, TheProgramsThatFitTheSession) {
  auto env = [](std::map<std::string, std::string> vars) -> Environment {
    // Captures vars by value, because the returned function outlives the call that received the
    // map.
    return [vars](const std::string& name) -> std::optional<std::string> {
      const auto it = vars.find(name);
      if (it == vars.end()) return std::nullopt;
      return it->second;
    };
  };
  using Programs = std::vector<std::vector<std::string>>;
  const Programs wayland = {{"wl-copy"}};
  const Programs x = {{"xclip", "-selection", "clipboard"}, {"xsel", "--clipboard", "--input"}};
  Programs both = wayland;
  // With both displays set, the Wayland program comes first and the two X programs follow, three
  // candidates in all.
  both.insert(both.end(), x.begin(), x.end());
  EXPECT_EQ(ClipboardPrograms(env({{"WAYLAND_DISPLAY", "wayland-0"}})), wayland);
  EXPECT_EQ(ClipboardPrograms(env({{"DISPLAY", ":0"}})), x);
  EXPECT_EQ(ClipboardPrograms(env({{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}})), both);
  EXPECT_EQ(ClipboardPrograms(env({{"DISPLAY", ""}})), Programs{}) << "empty counts as unset";
  EXPECT_EQ(ClipboardPrograms(env({})), Programs{}) << "outside a graphical session";
}

TEST(TuiClipboard, TriesEachProgramInTurn) {
  FakePrograms p;
  // Reads all its input before failing, so the failure comes from the exit status and not from a
  // closed pipe.
  p.Add("bin", "first", "cat > /dev/null; exit 1");
  p.Add("bin", "second", "cat > \"$1\"");
  p.Add("bin", "third", "cat > \"$1\"");
  const std::string out = p.Path("copied");
  const std::string link = "https://open.spotify.com/track/4uLU6hMCjMI75M1A2tKUQC";
  // Names are looked up in the given folder, and further words become arguments. Here "missing" is
  // not found, "first" exits with 1, and "second" writes the link to its $1, so "third" never runs
  // and copied2 is not created.
  EXPECT_TRUE(
      CopyWithPrograms({{"missing"}, {"first"}, {"second", out}, {"third", out + "2"}}, p.Path("bin"), link).ok());
  EXPECT_EQ(p.Read("copied"), link);
  EXPECT_FALSE(p.Exists("copied2")) << "the first that worked ends it";

  const Status none = CopyWithPrograms({{"missing"}, {"first"}}, p.Path("bin"), link);
  ASSERT_FALSE(none.ok());
  // When all fail, the error lists each program's reason in the order tried, joined by "; ". One
  // that ran is also named by its full path.
  EXPECT_EQ(none.error().message(), "missing: not installed; first: " + p.Path("bin/first") + ": exit status 1");
  // With no candidates nothing was copied, so an empty list is a failure too.
  EXPECT_FALSE(CopyWithPrograms({}, p.Path("bin"), link).ok());
}

TEST(TuiClipboard, FeedsTheTextOnStandardInput) {
  FakePrograms p;
  p.Add("bin", "copy", "cat > \"$1\"");
  const std::string out = p.Path("copied");
  const std::string link = "https://open.spotify.com/track/4uLU6hMCjMI75M1A2tKUQC";
  // The output path is passed as an argument and the link only through standard input, so the file
  // can hold the link only if the input was fed and then closed, which lets cat finish.
  EXPECT_TRUE(RunWithInput({p.Path("bin/copy"), out}, link, std::chrono::seconds(3)).ok());
  EXPECT_EQ(p.Read("copied"), link);
}

TEST(TuiClipboard, FailuresAreReportedNotRaised) {
  FakePrograms p;
  p.Add("bin", "fails", "cat > /dev/null; exit 3");
  p.Add("bin", "deaf", "exit 0");  // leaves without reading: no SIGPIPE for melko
  const auto wait = std::chrono::seconds(3);
  EXPECT_FALSE(RunWithInput({p.Path("bin/fails")}, "text", wait).ok());
  // 1 << 20 is 1,048,576 bytes, more than a Linux pipe holds by default (64 KiB). The write
  // therefore cannot finish unread and must meet the closed end, where an unhandled SIGPIPE would
  // kill the test itself.
  const Status deaf = RunWithInput({p.Path("bin/deaf")}, std::string(1 << 20, 'x'), wait);
  EXPECT_FALSE(deaf.ok());
  EXPECT_FALSE(RunWithInput({p.Path("bin/missing")}, "text", wait).ok());
  // An empty command has no program to start and must come back as an error as well.
  EXPECT_FALSE(RunWithInput({}, "text", wait).ok());
}

}  // namespace
}  // namespace melko::tui
