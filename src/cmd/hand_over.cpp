/*
 * Decides whether a command line can go to a melko that is already running, and replays that
 * process's answer when it does. The words are matched to a command table row first; the row, one
 * variable and the socket directory can each end the attempt before HandOver is called. Those
 * exits return nullopt, which leaves the run to the caller, while an attempt that broke or was
 * served returns an exit status.
 */
#include "cmd/hand_over.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>

#include "cmd/root.hpp"
#include "config/values.hpp"
#include "gctx/log.hpp"
#include "handoff/hand_over.hpp"
#include "handoff/socket_dir.hpp"

namespace melko::cmd {
namespace {

// What a command's run reads from the environment beyond its command line: where the files
// are, the configuration's overrides, the services and the certificates.
constexpr std::array<const char*, 11> kRunShaping = {
    "HOME",         "XDG_CONFIG_HOME", "TMPDIR",
    "CLIENT_ID",    "CLIENT_SECRET",   "CLIENT_SECRET_CMD",
    "PORT",         "MELKO_API_URL",   "MELKO_ACCOUNTS_URL",
    "SSL_CERT_DIR", "SSL_CERT_FILE",
};

bool IsVerbose(const std::vector<std::string>& args) {
  return std::any_of(args.begin(), args.end(), [](const std::string& a) { return a == "-v" || a == "--verbose"; });
}

}  // namespace

// The first word without a leading dash decides, so {"-v", "n"} looks up "n": if no row has that
// name, the second pass can find next through its alias. An empty word also counts as the command
// word.
const CommandEntry* NamedCommand(const std::vector<std::string>& args) {
  const auto first =
      std::find_if(args.begin(), args.end(), [](const std::string& a) { return a.empty() || a[0] != '-'; });
  if (first == args.end()) return nullptr;
  const auto& table = CommandTable();
  for (const auto& entry : table) {
    if (entry.name() == *first) return &entry;
  }
  // An alias belongs to the first command that claims it (the parser's rule: names first).
  for (const auto& entry : table) {
    if (std::find(entry.aliases.begin(), entry.aliases.end(), *first) != entry.aliases.end()) return &entry;
  }
  return nullptr;
}

std::vector<std::string> RunShapingEnvironment(const Environment& env) {
  std::vector<std::string> list;
  for (const char* name : kRunShaping) {
    // An empty value still gives an entry such as "PORT=", while a variable without a value gives
    // none, so the two cases produce different lists.
    if (auto value = env(name)) list.push_back(std::string(name) + "=" + *value);
  }
  return list;
}

std::string CurrentDir() {
  char cwd[PATH_MAX];
  return ::getcwd(cwd, sizeof cwd) != nullptr ? std::string(cwd) : std::string();
}

std::optional<int> HandOverToResident(const std::vector<std::string>& args, const Environment& env, std::ostream& out,
                                      std::ostream& err) {
  const CommandEntry* entry = NamedCommand(args);
  // This exit writes no trace record, even with --verbose; the later ones do.
  if (entry == nullptr || !entry->hands_over) return std::nullopt;
  const bool verbose = IsVerbose(args);
  const auto note = [&](const std::string& text) {
    if (verbose) err << gctx::FormatJsonRecord(gctx::Level::Trace, "handoff: " + text, {}) << "\n" << std::flush;
  };
  if (env(kNoHandOffVariable) == "1") {
    note(std::string("running here: ") + kNoHandOffVariable + "=1");
    return std::nullopt;
  }
  const auto dir = handoff::SocketDir(env);
  if (!dir) {
    note("running here: XDG_RUNTIME_DIR is not set");
    return std::nullopt;
  }
  handoff::HandOverOptions options;
  if (const auto wait = env(kHandOffWaitVariable)) {
    // A wait that does not parse, or is zero or negative, leaves the deadline that HandOverOptions
    // starts with.
    if (auto ms = ParseDecimal(*wait); ms && *ms > 0) options.answer_deadline = std::chrono::milliseconds(*ms);
  }
  // The request is passed as a function, so the directory and the variables are read only if
  // HandOver calls it.
  const handoff::Attempt attempt = handoff::HandOver(
      handoff::SocketPath(*dir),
      [&] { return handoff::Request{.cwd = CurrentDir(), .env = RunShapingEnvironment(env), .args = args}; }, options);
  switch (attempt.way) {
    case handoff::Way::Direct:
      note("running here: " + attempt.why);
      return std::nullopt;
    case handoff::Way::Broken:
      err << "Error: " << attempt.why << "\n" << std::flush;
      // Returning a status instead of nullopt keeps the caller from running the command here after
      // all.
      return 1;
    case handoff::Way::Served:
      break;
  }
  note(attempt.why);
  for (const auto& chunk : attempt.reply.chunks) {
    std::ostream& to = chunk.fd == 2 ? err : out;
    to.write(chunk.bytes.data(), static_cast<std::streamsize>(chunk.bytes.size()));
    // Flushing after each chunk keeps the order of output and errors when both streams end in the
    // same terminal.
    to.flush();
  }
  return attempt.reply.status;
}

}  // namespace melko::cmd
