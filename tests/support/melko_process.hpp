// Runs the built melko executable in a throwaway home and captures what it printed.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace melko::testing {

struct ProcessResult {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// The whole content of the file at `path` ("" when it cannot be read).
std::string FileText(const std::string& path);

// A temporary folder removed (with its contents) when the object goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // Writes `content` to `relative` below the folder, creating parent folders.
  void Write(const std::string& relative, const std::string& content) const;
  std::string Read(const std::string& relative) const;
  bool Exists(const std::string& relative) const;

 private:
  std::string path_;
};

// A home for one test: HOME, XDG_CONFIG_HOME (with a melko folder) and TMPDIR inside it.
class MelkoHome {
 public:
  MelkoHome();
  const std::string& root() const { return dir_.path(); }
  std::string ConfigDir() const { return dir_.path() + "/config"; }
  std::string MelkoDir() const { return ConfigDir() + "/melko"; }
  std::string TmpDir() const { return dir_.path() + "/tmp"; }
  void WriteConfig(const std::string& yaml) const;
  const TempDir& dir() const { return dir_; }

  // The environment melko runs with: only PATH plus the home's variables and `extra`.
  std::map<std::string, std::string> Environment() const;

  // Runs `program` (melko by default) with `args`; extra variables override the home's
  // (an empty value is set as empty). Standard input is empty.
  ProcessResult Run(const std::vector<std::string>& args, const std::map<std::string, std::string>& extra = {},
                    const std::string& program = MELKO_BINARY) const;

 private:
  TempDir dir_;
};

// Runs any program with exactly the given environment.
ProcessResult RunProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                         const std::string& input = "");

// Runs a program with exactly the given environment on a new pseudo-terminal, as a person at a
// terminal starts it: standard input, output and error are the terminal, whose output comes
// back in `out` (`err` stays empty). Ends it after `timeout`.
ProcessResult RunInTerminal(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                            std::chrono::seconds timeout = std::chrono::seconds(60));

// The commands a status bar runs every second: `status`, `status --format waybar`,
// `nowplaying --format {title}` and `--help`.
const std::vector<std::vector<std::string>>& QuickCommands();

// Runs melko with `args` in `env`, with the dynamic loader tracing the libraries it loads
// (LD_DEBUG=libs): the trace comes on standard error.
ProcessResult RunTracingLibraries(const std::vector<std::string>& args, std::map<std::string, std::string> env);

// A loopback port that was free a moment ago, for a server a test starts itself.
int FreePort();

}  // namespace melko::testing
