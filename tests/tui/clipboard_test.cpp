// The system clipboard writer: which program it picks, and feeding it the text.
#include "tui/clipboard.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "support/melko_process.hpp"

namespace melko::tui {
namespace {

// A folder of stand-in clipboard programs.
class FakePrograms {
 public:
  // A script called `name` that runs `body` with /bin/sh.
  void Add(const std::string& dir, const std::string& name, const std::string& body) {
    dir_.Write(dir + "/" + name, "#!/bin/sh\n" + body + "\n");
    chmod(Path(dir + "/" + name).c_str(), 0755);
  }
  std::string Path(const std::string& relative) const { return dir_.path() + "/" + relative; }
  std::string Read(const std::string& relative) const { return dir_.Read(relative); }
  bool Exists(const std::string& relative) const { return dir_.Exists(relative); }

 private:
  testing::TempDir dir_;
};

TEST(TuiClipboard, PicksTheFirstProgramInItsOrder) {
  FakePrograms p;
  p.Add("a", "xsel", "exit 0");
  p.Add("b", "xclip", "exit 0");
  p.Add("c", "wl-copy", "exit 0");
  p.Add("d", "not-a-clipboard", "exit 0");
  // A file that is not executable does not count.
  p.Add("e", "wl-copy", "exit 0");
  chmod(p.Path("e/wl-copy").c_str(), 0644);
  struct Case {
    std::string path;
    std::vector<std::string> argv;  // empty: none found
  };
  const std::vector<Case> cases = {
      {p.Path("a") + ":" + p.Path("b") + ":" + p.Path("c"), {p.Path("c/wl-copy")}},
      {p.Path("a") + ":" + p.Path("b"), {p.Path("b/xclip"), "-selection", "clipboard"}},
      {p.Path("b") + ":" + p.Path("a"), {p.Path("b/xclip"), "-selection", "clipboard"}},
      {p.Path("a"), {p.Path("a/xsel"), "--clipboard", "--input"}},
      {p.Path("e") + ":" + p.Path("a"), {p.Path("a/xsel"), "--clipboard", "--input"}},
      {p.Path("d"), {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    const auto argv = ClipboardCommand(c.path);
    EXPECT_EQ(argv.value_or(std::vector<std::string>{}), c.argv) << c.path;
  }
}

TEST(TuiClipboard, FeedsTheTextOnStandardInput) {
  FakePrograms p;
  p.Add("bin", "copy", "cat > \"$1\"");
  const std::string out = p.Path("copied");
  const std::string link = "https://open.spotify.com/track/4uLU6hMCjMI75M1A2tKUQC";
  EXPECT_TRUE(RunWithInput({p.Path("bin/copy"), out}, link).ok());
  EXPECT_EQ(p.Read("copied"), link);
}

TEST(TuiClipboard, FailuresAreReportedNotRaised) {
  FakePrograms p;
  p.Add("bin", "fails", "cat > /dev/null; exit 3");
  p.Add("bin", "deaf", "exit 0");  // leaves without reading: no SIGPIPE for melko
  EXPECT_FALSE(RunWithInput({p.Path("bin/fails")}, "text").ok());
  const Status deaf = RunWithInput({p.Path("bin/deaf")}, std::string(1 << 20, 'x'));
  EXPECT_FALSE(deaf.ok());
  EXPECT_FALSE(RunWithInput({p.Path("bin/missing")}, "text").ok());
  EXPECT_FALSE(RunWithInput({}, "text").ok());
}

}  // namespace
}  // namespace melko::tui
